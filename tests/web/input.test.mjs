// The keys, the pointer and touch on the page, through the shared input rules.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {kFrames, ViewerPage} from './harness.mjs';
import {ahead, back, siteAndBrowser, withViewer as withSharedViewer} from './suite.mjs';

const shared = siteAndBrowser();

const withViewer = (options, body) => withSharedViewer(shared, options, body);

// Passes a second over a stretch of at least `milliseconds` of the page's own time.
async function pace(viewer, milliseconds) {
  const from = await viewer.refreshes();
  await viewer.page.evaluate(ms => new Promise(resolve => setTimeout(resolve, ms)), milliseconds);
  const times = (await viewer.refreshTimes()).slice(from);
  return times.length < 2 ? 0 : (1000 * (times.length - 1)) / (times.at(-1) - times[0]);
}

test('each key stops, steps and runs the engine; other keys do nothing', () =>
  withViewer({}, async viewer => {
    await viewer.type('*'); // stops the start-up run
    let frame = await viewer.waitStill();
    // Stopped, each of these steps one frame.
    for (const [key, step] of [
      ['*', ahead],
      [' ', ahead],
      ['.', ahead],
      ['/', back],
    ]) {
      await viewer.type(key);
      frame = step(frame);
      assert.equal(await viewer.waitStill(), frame, `"${key}" while stopped`);
    }
    await viewer.type('=');
    await viewer.type('a');
    await viewer.type('*'); // still listening, and still stopped
    frame = ahead(frame);
    assert.equal(await viewer.waitStill(), frame, '"=" and a letter change nothing');

    for (const [key, direction, stop] of [
      ['+', +1, '*'],
      [',', +1, ' '],
      ['-', -1, '.'],
      ['+', +1, '/'],
    ]) {
      await viewer.type(key);
      await viewer.expectRun(direction, 6);
      await viewer.type(stop); // a run stops on any of them
      await viewer.waitStill();
    }
  }));

test('space and "/" stay with the viewer: the page does not scroll', async () => {
  const viewer = await ViewerPage.open(shared.browser, shared.site, {});
  try {
    await viewer.setScreen(800, 440); // the page is taller than that
    await viewer.waitForLoop();
    for (let i = 0; i < 3; ++i) {
      await viewer.type(' ');
      await viewer.type('/');
    }
    // Scrolling is immediate here (no smooth scrolling) and done by the time the
    // browser has handled the key.
    assert.equal(await viewer.page.evaluate(() => window.scrollY), 0);
    await viewer.type('+');
    await viewer.expectRun(+1, 2); // and the keys went to the viewer
  } finally {
    await viewer.close();
  }
});

test('a held key acts on every repeat', () =>
  withViewer({}, async viewer => {
    await viewer.type('/'); // stops the start-up run
    const stopped = await viewer.waitStill();
    // Repeats spread over several passes; one press alone would move a single frame.
    await viewer.page.keyboard.down('/');
    for (let i = 0; i < 6; ++i) {
      const wakeUps = await viewer.wakeUps();
      await viewer.page.waitForFunction(n => window.sfWakeUps() > n + 2, {polling: 20}, wakeUps);
      await viewer.page.keyboard.down('/'); // sent as an auto-repeat
    }
    await viewer.page.keyboard.up('/');
    const after = await viewer.waitStill();
    assert.ok((stopped - after + kFrames) % kFrames >= 3, `from ${stopped} to ${after}`);
  }));

test('the pointer over the picture runs it far faster than the start-up pace', () =>
  withViewer({}, async viewer => {
    const startUp = await pace(viewer, 1500);
    await viewer.moveTo(22, 22); // near the top-left: the shortest waits
    await viewer.expectRun(+1, 4);
    const fast = await pace(viewer, 1500);
    assert.ok(startUp > 0 && fast > 2 * startUp, `${startUp} then ${fast} passes a second`);
  }));

test('a click turns it by hand: down ahead, up back; a second click resumes the run', () =>
  withViewer({}, async viewer => {
    await viewer.moveTo(100, 100);
    await viewer.click(100, 100); // hand-crank mode; the run goes on until a move
    await viewer.moveTo(100, 140);
    const cranked = await viewer.waitStill();
    await viewer.moveTo(100, 180);
    assert.equal(await viewer.waitStill(), ahead(cranked), 'down: one ahead');
    await viewer.moveTo(100, 150);
    assert.equal(await viewer.waitStill(), cranked, 'up: one back');
    await viewer.moveTo(140, 150);
    assert.equal(await viewer.waitStill(), ahead(cranked), 'sideways: one ahead');
    await viewer.click(140, 150); // speed mode again, with the start-up run restored
    await viewer.expectRun(+1, 8);
  }));

test("a drag keeps turning the crank beyond the canvas and beyond the browser's window", () =>
  withViewer({}, async viewer => {
    await viewer.click(100, 100); // hand-crank mode
    await viewer.moveTo(100, 140);
    let frame = await viewer.waitStill();
    const box = await viewer.canvasBox();
    await viewer.mouse('mousePressed', 100, 140, {buttons: 1});
    // Above the window (negative page positions), each further up: one back each.
    for (const y of [-box.y - 20, -box.y - 60]) {
      await viewer.moveTo(100, y, 1);
      frame = back(frame);
      assert.equal(await viewer.waitStill(), frame, `at ${y} above the canvas`);
    }
    // Past the window's right edge and lower: one ahead.
    await viewer.moveTo(2000, 10, 1);
    frame = ahead(frame);
    assert.equal(await viewer.waitStill(), frame, 'beyond the right edge');
    // Let go out there: no click, so still turning by hand.
    await viewer.mouse('mouseReleased', 2000, 10);
    await viewer.moveTo(100, 200);
    assert.equal(await viewer.waitStill(), ahead(frame), 'still in hand-crank mode');
  }));

test("clicks and moves on the border are not the picture's", () =>
  withViewer({}, async viewer => {
    // On the picture, the click would start hand-crank mode, where the two moves after it
    // would leave the engine standing; on the border, they only set the pace.
    for (const [x, y] of [
      [1, 100],
      [100, 1],
      [514, 100],
    ])
      await viewer.click(x, y);
    await viewer.moveTo(100, 100);
    await viewer.moveTo(100, 140);
    await viewer.expectRun(+1, 8);
  }));

test('on a touch screen a tap is a click and a drag turns the crank', () =>
  withViewer({touch: true}, async viewer => {
    await viewer.tap(100, 100); // hand-crank mode
    await viewer.touch('touchStart', 100, 100);
    await viewer.touch('touchMove', 100, 140);
    let frame = await viewer.waitStill();
    await viewer.touch('touchMove', 100, 180);
    frame = ahead(frame);
    assert.equal(await viewer.waitStill(), frame, 'down: one ahead');
    await viewer.touch('touchMove', 100, 120);
    assert.equal(await viewer.waitStill(), back(frame), 'up: one back');
    await viewer.touch('touchEnd');
    const scrolled = await viewer.page.evaluate(() => [window.scrollX, window.scrollY]);
    assert.deepEqual(scrolled, [0, 0], 'the page did not scroll');
  }));

test('every drag turns the crank, wherever it is lifted, and a tap leaves hand-crank mode', () =>
  withViewer({touch: true}, async viewer => {
    await viewer.tap(100, 100); // hand-crank mode
    await viewer.drag([100, 100], [100, 140]); // the first move stops the start-up run
    let frame = await viewer.waitStill();
    // Each lifted on the picture, on its border, left of the canvas, below the page
    // (sideways counts as down).
    for (const end of [
      [180, 200],
      [1, 200],
      [-40, 200],
      [100, 2000],
    ]) {
      await viewer.drag([100, 200], [140, 200], end);
      frame = ahead(ahead(frame));
      assert.equal(await viewer.waitStill(), frame, `a drag lifted at ${end}: two ahead`);
    }
    // A tap's wobble is no movement, and the tap is a click: the run comes back.
    await viewer.touch('touchStart', 100, 100);
    await viewer.touch('touchMove', 104, 106);
    await viewer.touch('touchEnd', 104, 106);
    await viewer.expectRun(+1, 4);
  }));
