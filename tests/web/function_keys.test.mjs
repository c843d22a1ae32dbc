// The function keys on the page: the keys panel (F1), the next stereo mode (F2) and full
// screen through the browser's Fullscreen API (F11), also when F11 comes quicker than
// the browser follows.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
  catalog,
  kClientHeight,
  kClientWidth,
  kFrameHeight,
  kFrames,
  kFrameWidth,
  kInterior,
  kStereoModes,
  stereoFrames,
} from './harness.mjs';
import {ahead, siteAndBrowser, withViewer as withSharedViewer} from './suite.mjs';

const shared = siteAndBrowser();

const withViewer = (options, body) => withSharedViewer(shared, options, body);

// Waits until the picture is one of the frames the viewer is expected to show now.
async function awaitShown(viewer) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const frame = await viewer.shown();
    if (frame >= 0) return frame;
    assert.ok(Date.now() < deadline, 'the picture never became one of the expected frames');
  }
}

test('F1 shows the keys panel over the running picture until F1 or a command key', () =>
  withViewer({}, async viewer => {
    await viewer.type('F1');
    viewer.frames = catalog('cross-panel');
    await viewer.expectRun(+1, 4); // the engine runs on beneath the panel
    await viewer.type('F1');
    viewer.frames = catalog('cross');
    await viewer.expectRun(+1, 4);

    await viewer.type('F1');
    viewer.frames = catalog('cross-panel');
    await awaitShown(viewer);
    await viewer.type('*'); // takes the panel away, and still stops the run
    viewer.frames = catalog('cross');
    const stopped = await viewer.waitStill();
    await viewer.type('*');
    assert.equal(await viewer.waitStill(), ahead(stopped));
    assert.equal(await viewer.page.evaluate(() => window.scrollY), 0, 'no help page');
  }));

test('F2 steps through every stereo mode, each shown as that mode shows it', () =>
  withViewer({}, async viewer => {
    for (const mode of [...kStereoModes.slice(1), 'cross']) {
      await viewer.type('F2');
      viewer.frames = stereoFrames(mode);
      // A whole turn in the first: every frame is made again, none kept from before.
      await viewer.expectRun(+1, mode === 'parallel' ? kFrames : 4);
    }
    // Stopped: the same frame in the next mode, and the panel names the mode.
    await viewer.type('*');
    const stopped = await viewer.waitStill();
    await viewer.type('F2');
    viewer.frames = catalog('parallel');
    assert.equal(await awaitShown(viewer), stopped);
    await viewer.type('F1');
    viewer.frames = catalog('parallel-panel');
    assert.equal(await awaitShown(viewer), stopped);
  }));

// The whole screen as one grab, in device pixels.
async function screen(viewer) {
  const box = await viewer.canvasBox();
  return viewer.grab(0, 0, box.width, box.height);
}

// Every device pixel of `png` outside the rectangle is black.
function blackOutside(png, left, top, width, height) {
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      if (x >= left && x < left + width && y >= top && y < top + height) continue;
      const at = (y * png.width + x) * 4;
      const rgb = png.data.subarray(at, at + 3);
      if (rgb.some(v => v !== 0)) return `(${x}, ${y}) is ${[...rgb]}`;
    }
  }
  return '';
}

// `ratio` device pixels per CSS pixel of a 1200 x 900 screen; `scale` the largest whole
// scale at which the picture fits it, `pageScale` the one at which it fits beside the
// page's controls.
for (const [ratio, scale, pageScale] of [
  [1, 2, 1],
  [2, 4, 3],
]) {
  test(
    `F11 at ${ratio} device pixels a CSS pixel: the canvas takes the screen, the picture ` +
      `${scale} times on black, the pointer where it shows; F11 and the browser's own ` +
      `way out give the page back`,
    () =>
      withViewer({ratio}, async viewer => {
        const width = 1200 * ratio;
        const height = 900 * ratio;
        const left = (width - kFrameWidth * scale) / 2;
        const top = (height - kFrameHeight * scale) / 2;
        const border = kInterior * scale;
        for (const leave of ['F11', 'the browser']) {
          await viewer.type('F11');
          await viewer.page.waitForFunction(
            w => document.fullscreenElement && document.getElementById('picture').width === w,
            {polling: 50, timeout: 30000},
            width,
          );
          viewer.box = null;
          viewer.scale = scale;
          viewer.origin = [left, top];
          await viewer.expectRun(+1, 4); // every block whole, every frame a built-in one
          let why;
          for (const deadline = Date.now() + 30000; Date.now() < deadline;) {
            why = blackOutside(
              await screen(viewer),
              left - border,
              top - border,
              kFrameWidth * scale + 2 * border,
              kFrameHeight * scale + 2 * border,
            );
            if (!why) break;
          }
          assert.equal(why, '', 'black around the picture and its border');

          // The pointer acts where the picture is: hand-crank mode, then one down.
          const css = (from, v) => (from + v * scale + scale - 1) / ratio;
          await viewer.click(css(left, 100), css(top, 100));
          await viewer.moveTo(css(left, 100), css(top, 140));
          const cranked = await viewer.waitStill();
          await viewer.moveTo(css(left, 100), css(top, 141));
          assert.equal(await viewer.waitStill(), ahead(cranked), 'one frame pixel down');
          await viewer.click(css(left, 100), css(top, 141)); // the run again

          if (leave === 'F11') {
            await viewer.type('F11');
          } else {
            await viewer.page.evaluate(() => document.exitFullscreen()); // its Escape key
          }
          await viewer.page.waitForFunction(
            w => !document.fullscreenElement && document.getElementById('picture').width === w,
            {polling: 50, timeout: 30000},
            kClientWidth * pageScale,
          );
          viewer.box = null;
          viewer.scale = pageScale;
          viewer.origin = null;
          const box = await viewer.canvasBox();
          assert.deepEqual(
            [box.width * ratio, box.height * ratio],
            [kClientWidth * pageScale, kClientHeight * pageScale],
            leave,
          );
          await viewer.expectRun(+1, 4);
        }
      }),
  );
}

// `count` presses of F11 sent together, each as the keyboard sends it, so that the page
// takes them all before the viewer's next pass.
async function burst(viewer, count) {
  const key = {key: 'F11', code: 'F11', windowsVirtualKeyCode: 122};
  const sent = [];
  for (let i = 0; i < count; ++i) {
    sent.push(viewer.cdp.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', ...key}));
    sent.push(viewer.cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key}));
  }
  await Promise.all(sent);
}

// A quick run of F11 presses: each asks for the opposite of the one before it, whatever
// the browser has done of them yet, so the count says where the page ends.
for (const presses of [2, 3, 4, 5]) {
  const full = presses % 2 === 1;
  test(
    `${presses} quick presses of F11 end ${full ? 'in full screen' : 'on the page'}, and ` +
      'the next goes the other way',
    () =>
      withViewer({}, async viewer => {
        const state = () =>
          viewer.page.evaluate(() => ({
            full: !!document.fullscreenElement,
            width: document.getElementById('picture').width,
            unread: window.SFPage.events.length,
            pending: window.SFPage.fullScreenPending,
          }));
        await burst(viewer, presses);
        for (const expected of [full, !full]) {
          // Every press taken by the viewer and every ask it made of the browser done,
          // and the page as the last one asked.
          const width = expected ? 1200 : kClientWidth;
          let now;
          for (const deadline = Date.now() + 30000; ;) {
            now = await state();
            if (
              now.unread === 0 &&
              now.pending === null &&
              now.full === expected &&
              now.width === width
            ) {
              break;
            }
            assert.ok(
              Date.now() < deadline,
              `never ${expected ? 'full screen' : 'the page'}: ` + JSON.stringify(now),
            );
          }
          viewer.box = null;
          viewer.scale = expected ? 2 : 1;
          viewer.origin = expected
            ? [(1200 - kFrameWidth * 2) / 2, (900 - kFrameHeight * 2) / 2]
            : null;
          await viewer.expectRun(+1, 4);
          if (expected === full) await viewer.type('F11');
        }
      }),
  );
}
