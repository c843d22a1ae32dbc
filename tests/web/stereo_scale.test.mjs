// The stereo modes and the scale: the same frames in another form, the same input.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {catalog, kClientHeight, kClientWidth, ViewerPage} from './harness.mjs';
import {ahead, siteAndBrowser} from './suite.mjs';

const shared = siteAndBrowser();

for (const mode of ['cross', 'parallel', 'anaglyph', 'left', 'right']) {
  test(`?stereo=${mode} shows that mode's frames and steps as ever`, async () => {
    const viewer = await ViewerPage.open(shared.browser, shared.site, {query: `?stereo=${mode}`});
    try {
      viewer.frames = catalog(mode); // anything but this mode's frames is unknown
      await viewer.expectRun(+1, 4);
      await viewer.type('*');
      const stopped = await viewer.waitStill();
      await viewer.type('*');
      assert.equal(await viewer.waitStill(), ahead(stopped));
      await viewer.type('/');
      assert.equal(await viewer.waitStill(), stopped);
      await viewer.click(100, 100); // hand-crank mode
      await viewer.moveTo(100, 140);
      assert.equal(await viewer.waitStill(), ahead(stopped), 'down: one ahead');
      assert.deepEqual(viewer.errors, []);
    } finally {
      await viewer.close();
    }
  });
}

// `ratio` device pixels per CSS pixel of a 1200 x 900 view; `scale` what the viewer
// should draw at (by default the largest that fits beside the page's controls).
for (const [ratio, query, scale] of [
  [2, '', 3],
  [1, '?scale=2', 2],
  [2, '?scale=1', 1],
]) {
  test(
    `at ${ratio} device pixels a CSS pixel${query ? ' and ' + query : ''}, each frame pixel ` +
      `is ${scale} x ${scale} device pixels, and the pointer acts where it did`,
    async () => {
      const viewer = await ViewerPage.open(shared.browser, shared.site, {query, ratio});
      try {
        viewer.scale = scale;
        // A client pixel of the 96-dpi window, as CSS pixels: its last device pixel.
        const css = v => (v * scale + scale - 1) / ratio;
        const box = await viewer.canvasBox();
        const backing = await viewer.page.evaluate(() => {
          const canvas = document.getElementById('picture');
          return [canvas.width, canvas.height];
        });
        assert.deepEqual(backing, [kClientWidth * scale, kClientHeight * scale]);
        assert.deepEqual(
          [box.width * ratio, box.height * ratio],
          backing,
          'one canvas pixel on each device pixel',
        );

        // The border, drawn with the first frame (the canvas is plain until then): its
        // outer lines are `scale` device pixels wide.
        await viewer.waitForLoop(); // picture() checks every block
        const png = await viewer.grab(0, 0, 8 / ratio, 8 / ratio);
        const grey = (x, y) => png.data[(y * png.width + x) * 4];
        for (let i = 0; i < scale; ++i) assert.equal(grey(4, i), 0x80, `top line, row ${i}`);
        assert.equal(grey(4, scale), 0x40, 'then the inner line');

        await viewer.expectRun(+1, 4);
        // The border is not the picture: these clicks change nothing.
        for (const [x, y] of [
          [1, 100],
          [100, 1],
        ]) {
          await viewer.mouse('mousePressed', css(x), css(y), {buttons: 1});
          await viewer.mouse('mouseReleased', css(x), css(y));
        }
        await viewer.click(css(100), css(100)); // the picture: hand-crank mode
        await viewer.moveTo(css(100), css(140));
        const cranked = await viewer.waitStill();
        await viewer.moveTo(css(100), css(141)); // one client pixel down: one ahead
        assert.equal(await viewer.waitStill(), ahead(cranked));
        assert.deepEqual(viewer.errors, []);
      } finally {
        await viewer.close();
      }
    },
  );
}

test('moved to a screen of another density, the canvas takes that scale at once', async () => {
  const viewer = await ViewerPage.open(shared.browser, shared.site, {ratio: 2});
  try {
    await viewer.waitForLoop();
    // Back to the screen's own density, 1: what a move to another monitor does.
    await viewer.cdp.send('Emulation.clearDeviceMetricsOverride');
    viewer.ratio = viewer.scale = 1;
    await viewer.page.waitForFunction(() => document.getElementById('picture').width === 516, {
      polling: 50,
      timeout: 30000,
    });
    viewer.box = null;
    const box = await viewer.canvasBox();
    assert.deepEqual(
      [box.width, box.height],
      [kClientWidth, kClientHeight],
      'the same size in CSS pixels',
    );
    await viewer.expectRun(+1, 4); // drawn whole again, at the new scale
    assert.deepEqual(viewer.errors, []);
  } finally {
    await viewer.close();
  }
});
