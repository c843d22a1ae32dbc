// The page's own controls and its keyboard: buttons that do what the keys do, the
// stereo selector, full screen, the help, and the keys wherever the page has them.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {catalog, kFrames, kStereoModes} from './harness.mjs';
import {ahead, siteAndBrowser, withViewer as withSharedViewer} from './suite.mjs';

const shared = siteAndBrowser();

const withViewer = (options, body) => withSharedViewer(shared, options, body);

// The button that types `key`.
const button = key => `#controls [data-key="${key}"]`;

// From a stopped engine, each way of giving a command: the frames it leaves, and runs.
async function drive(viewer, give) {
  await give('*'); // stops the start-up run
  let frame = await viewer.waitStill();
  const seen = [];
  for (const key of ['*', '*', '/']) {
    await give(key);
    frame = await viewer.waitStill();
    seen.push(frame);
  }
  for (const [key, direction] of [
    ['+', +1],
    ['-', -1],
  ]) {
    await give(key);
    await viewer.expectRun(direction, 4);
    await give('*');
    seen.push(await viewer.waitStill());
  }
  return seen;
}

// Frames as steps from the first: where two ways started from does not matter.
const steps = seen => seen.map(frame => (frame - seen[0] + kFrames) % kFrames);

test('the buttons do what their keys do, clicked, tapped or pressed with Enter', async () => {
  let byKeys;
  await withViewer({}, async viewer => {
    byKeys = await drive(viewer, key => viewer.type(key));
    assert.deepEqual(steps(byKeys).slice(0, 3), [0, 1, 0], 'ahead, ahead, back');
  });
  for (const [how, give] of [
    ['clicked', viewer => key => viewer.page.click(button(key))],
    ['tapped', viewer => key => viewer.page.tap(button(key))],
    [
      'pressed with Enter',
      viewer => async key => {
        await viewer.page.focus(button(key));
        await viewer.type('Enter');
      },
    ],
  ]) {
    await withViewer({touch: how === 'tapped'}, async viewer => {
      const seen = await drive(viewer, give(viewer));
      assert.deepEqual(steps(seen).slice(0, 3), steps(byKeys).slice(0, 3), how);
    });
  }
});

test('the selector lists the modes and shows the one chosen, as F2 does, and follows F2', () =>
  withViewer({}, async viewer => {
    const options = await viewer.page.$$eval('#stereo option', all => all.map(o => o.value));
    assert.deepEqual(options, kStereoModes);
    await viewer.page.select('#stereo', 'anaglyph');
    viewer.frames = catalog('anaglyph');
    await viewer.expectRun(+1, 4);
    await viewer.type('F2'); // on from the chosen one
    viewer.frames = catalog('anaglyph-gray');
    await viewer.expectRun(+1, 4);
    assert.equal(await viewer.page.$eval('#stereo', s => s.value), 'anaglyph-gray');
  }));

test("with the focus on the page's white space the keys still drive the viewer, and the ring shows where they go", () =>
  withViewer({screen: [800, 500]}, async viewer => {
    // A click where nothing is: the body has the focus.
    await viewer.page.mouse.click(795, 495);
    assert.equal(await viewer.page.evaluate(() => document.activeElement.tagName), 'BODY');
    const ring = await viewer.page.$eval('#picture', c => getComputedStyle(c).outlineStyle);
    assert.equal(ring, 'solid', 'the canvas shows the focus ring');
    await viewer.type('*');
    const stopped = await viewer.waitStill();
    await viewer.type('*');
    assert.equal(await viewer.waitStill(), ahead(stopped));
    // Keys that would scroll leave the page where it is.
    for (const key of ['ArrowDown', 'PageDown', 'End', ' ']) await viewer.type(key);
    assert.equal(await viewer.page.evaluate(() => window.scrollY), 0);
  }));

test('the help opens and closes by keyboard, with the keys from the program', () =>
  withViewer({}, async viewer => {
    await viewer.page.focus('#help-button');
    await viewer.type('Enter');
    const shown = await viewer.page.$eval('#help', h => [!h.hidden, h.innerText]);
    assert.ok(shown[0], 'open');
    for (const term of ['+ or ,', '* space .', 'Escape', 'F1', 'F2', 'F11', 'tap'])
      assert.ok(shown[1].includes(term), `${term} in ${shown[1]}`);
    assert.equal(await viewer.page.$eval('#help-button', b => b.ariaExpanded), 'true');
    await viewer.type(' '); // the button's own space, not the viewer's stop
    assert.ok(await viewer.page.$eval('#help', h => h.hidden), 'closed');
    await viewer.expectRun(+1, 4);
  }));

test('the full-screen button takes the screen, and F11 gives it back', () =>
  withViewer({}, async viewer => {
    await viewer.page.click('#full-screen');
    await viewer.page.waitForFunction(
      () => document.fullscreenElement === document.getElementById('picture'),
      {polling: 50, timeout: 30000},
    );
    await viewer.type('F11');
    await viewer.page.waitForFunction(() => !document.fullscreenElement, {
      polling: 50,
      timeout: 30000,
    });
  }));

test('once ended, "Start again" starts the viewer again', () =>
  withViewer({}, async viewer => {
    await viewer.type('Escape');
    await viewer.waitForText(/has ended/);
    assert.equal(
      await viewer.page.evaluate(() => document.activeElement.textContent),
      'Start again',
    );
    await Promise.all([viewer.page.waitForNavigation(), viewer.type('Enter')]);
    viewer.box = null;
    await viewer.waitForLoop();
    await viewer.expectRun(+1, 4);
  }));
