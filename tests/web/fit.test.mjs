// The picture as large as the page lets it be beside its own controls: the largest whole
// scale, each frame pixel a block of device pixels, taken again as the view changes.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {kClientHeight, kClientWidth} from './harness.mjs';
import {siteAndBrowser, withViewer as withSharedViewer} from './suite.mjs';

const shared = siteAndBrowser();

const withViewer = (options, body) => withSharedViewer(shared, options, body);

// The canvas's backing store, its box on the page, and the view's size.
const layout = viewer =>
  viewer.page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const box = canvas.getBoundingClientRect();
    return {
      backing: [canvas.width, canvas.height],
      box: [box.left, box.top, box.right, box.bottom],
      view: [document.documentElement.clientWidth, document.documentElement.clientHeight],
    };
  });

// The canvas holds the window at `scale` (and at most a few CSS pixels of the page's
// background past it, so that its box is whole device pixels too).
async function expectScale(viewer, scale, what) {
  await viewer.page.waitForFunction(
    (w, h) => {
      const canvas = document.getElementById('picture');
      return canvas.width >= w && canvas.width < w + 516 && canvas.height >= h;
    },
    {polling: 50, timeout: 30000},
    kClientWidth * scale,
    kClientHeight * scale,
  );
  const {backing, box, view} = await layout(viewer);
  const spare = [backing[0] - kClientWidth * scale, backing[1] - kClientHeight * scale];
  assert.ok(
    spare.every(p => p >= 0 && p < 8 * viewer.ratio),
    `${what}: ${backing}`,
  );
  assert.deepEqual(
    [(box[2] - box[0]) * viewer.ratio, (box[3] - box[1]) * viewer.ratio],
    backing,
    `${what}: one canvas pixel on each device pixel`,
  );
  assert.ok(box[0] >= 0 && box[1] >= 0, `${what}: from ${box}`);
  assert.ok(box[2] <= view[0] && box[3] <= view[1], `${what}: ${box} within ${view}`);
  viewer.box = null;
  viewer.scale = scale;
  assert.ok((await viewer.shown()) >= 0, `${what}: every frame pixel a whole block`);
}

// Everything in the column beside the picture on the screen as the page opens: no
// control or line of text cut by the window's edge, or scrolled out of it.
async function expectWholeColumn(viewer) {
  const {view, scrolled, cut} = await viewer.page.evaluate(() => {
    const page = document.documentElement;
    const cut = [];
    for (const element of document.querySelectorAll('#heading *, #controls *, #more *')) {
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue; // folded away or hidden
      if (
        box.left < 0 ||
        box.top < 0 ||
        box.right > page.clientWidth ||
        box.bottom > page.clientHeight
      ) {
        cut.push(
          `${element.localName} "${element.textContent.trim().slice(0, 30)}" to ${box.bottom}`,
        );
      }
    }
    return {
      view: [page.clientWidth, page.clientHeight],
      scrolled: [page.scrollWidth, page.scrollHeight],
      cut,
    };
  });
  assert.deepEqual(cut, [], `cut at ${view}`);
  assert.deepEqual(scrolled, view, 'the page has nothing to scroll');
}

// [width, height] CSS pixels at `ratio` device pixels each, the scale expected, and
// whether the column beside the picture is whole on the screen too (a desktop's window;
// on a phone, and at 200% on a small screen, the page scrolls to its end).
for (const [screen, ratio, scale, wholeColumn] of [
  [[390, 844], 3, 2, false], // a phone upright: the width decides
  [[844, 390], 3, 2, false], // turned: the height does, the controls beside the picture
  [[1024, 768], 2, 3, false],
  [[1280, 800], 1, 2, true],
  [[1920, 1080], 1.5, 4, true],
]) {
  test(`${screen.join(' x ')} at ${ratio}: the whole picture at scale ${scale}${wholeColumn ? ', the whole column beside it' : ''}`, () =>
    withViewer({screen, ratio}, async viewer => {
      await expectScale(viewer, scale, 'as it opens');
      if (wholeColumn) await expectWholeColumn(viewer);
    }));
}

test('resized and zoomed, the page takes the scale that now fits', () =>
  withViewer({screen: [1280, 800]}, async viewer => {
    await expectScale(viewer, 2, '1280 x 800');
    await viewer.setScreen(800, 600);
    await expectScale(viewer, 1, 'made smaller');
    await viewer.setScreen(1280, 800);
    await expectScale(viewer, 2, 'larger again');
    // Zoomed to 300%: the same screen in a third as many CSS pixels, three device pixels
    // each; the controls beside the picture take three times the room.
    viewer.ratio = 3;
    await viewer.setScreen(427, 267);
    await expectScale(viewer, 1, 'zoomed in');
    await viewer.type('+'); // and the viewer goes on as before
    await viewer.expectRun(+1, 4);
  }));

test('?scale=N still fixes the scale, whatever the view', () =>
  withViewer({screen: [1280, 800], query: '?scale=1'}, async viewer => {
    await expectScale(viewer, 1, 'asked for');
    await viewer.setScreen(1900, 1000);
    await viewer.expectRun(+1, 2);
    assert.deepEqual((await layout(viewer)).backing, [kClientWidth, kClientHeight]);
  }));
