// Depth on the page: every stereo mode from the address and the selector, the keys and
// buttons that move the views in depth and swap the eyes, and the woven modes drawn in
// the screen's own pixels, their rows counted from the picture's top-left.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {
  catalog,
  kFrameHeight,
  kFrames,
  kFrameWidth,
  kStereoModes,
  stereoFrames,
} from './harness.mjs';
import {siteAndBrowser, withViewer as withSharedViewer} from './suite.mjs';

const shared = siteAndBrowser();

// Runs `body` with a viewer opened with `options`, once the frame loop shows `frames`
// (a cross-eyed pair's unless given), read as ViewerPage's `scale` and `devicePixels`
// say.
async function withViewer({frames, scale, devicePixels = false, ...options}, body) {
  await withSharedViewer(
    shared,
    options,
    async viewer => {
      viewer.frames = frames ?? viewer.frames;
      viewer.scale = scale ?? null;
      viewer.devicePixels = devicePixels;
      await viewer.waitForLoop();
      await body(viewer);
    },
    {running: false},
  );
}

// Waits until the picture is one of `frames`, and says which: a key's change shows at
// the next frame, and its line on the picture goes a moment later.
async function awaitFrames(viewer, frames, what) {
  viewer.frames = frames;
  const deadline = Date.now() + 30000;
  for (;;) {
    const frame = await viewer.shown();
    if (frame >= 0) return frame;
    assert.ok(Date.now() < deadline, `never ${what}`);
  }
}

async function withShift(viewer, give) {
  await viewer.page.keyboard.down('Shift');
  try {
    await give();
  } finally {
    await viewer.page.keyboard.up('Shift');
  }
}

// The modes stereo_scale.test.mjs does not open from the address.
for (const mode of kStereoModes.filter(
  m => !['cross', 'parallel', 'anaglyph', 'left', 'right'].includes(m),
)) {
  test(`?stereo=${mode} shows that mode's frames, and the selector says so`, () =>
    withViewer({query: `?stereo=${mode}`, frames: stereoFrames(mode)}, async viewer => {
      await viewer.expectRun(+1, 4);
      assert.equal(await viewer.page.$eval('#stereo', s => s.value), mode);
    }));
}

test('each mode chosen on the selector shows its frames', () =>
  withViewer({}, async viewer => {
    for (const mode of [...kStereoModes.slice(1), 'cross']) {
      await viewer.page.select('#stereo', mode);
      viewer.frames = stereoFrames(mode);
      await viewer.expectRun(+1, 2);
    }
  }));

test('wiggle shows the two eyes in turn while the engine stands still', () =>
  withViewer({query: '?stereo=wiggle', frames: stereoFrames('wiggle')}, async viewer => {
    await viewer.type('*');
    // Both eyes' pictures of one frame, and nothing else once the engine stops: frame f's
    // left eye is f, its right eye f + 18.
    viewer.frames = [...catalog('wiggle'), ...catalog('wiggle-swap')];
    const seen = [];
    const deadline = Date.now() + 30000;
    for (;;) {
      assert.ok(Date.now() < deadline, `seen: ${seen.join(', ')}`);
      const now = await viewer.shown();
      if (now !== seen.at(-1)) seen.push(now);
      const last = seen.slice(-4);
      if (
        last.length === 4 &&
        last[0] >= 0 &&
        last.every((picture, i) => picture === last[i % 2]) &&
        Math.abs(last[0] - last[1]) === kFrames
      ) {
        break;
      }
    }
  }));

// Each step from a stopped engine in cross mode: how it is given, and what shows after.
// Each shows something other than the step before, so a step that does nothing fails.
const kKeySteps = [
  ['ArrowRight', v => v.type('ArrowRight'), 'cross+1'],
  ['Shift+ArrowRight', v => withShift(v, () => v.type('ArrowRight')), 'cross+6'],
  ['Shift+ArrowLeft', v => withShift(v, () => v.type('ArrowLeft')), 'cross+1'],
  ['Home', v => v.type('Home'), 'cross'],
  [
    'ArrowRight held',
    async v => {
      for (let i = 0; i < 6; ++i) await v.page.keyboard.down('ArrowRight'); // 5 repeats
      await v.page.keyboard.up('ArrowRight');
    },
    'cross+6',
  ],
  [
    'ArrowLeft five times',
    async v => {
      for (let i = 0; i < 5; ++i) await v.type('ArrowLeft');
    },
    'cross+1',
  ],
  ['Home', v => v.type('Home'), 'cross'],
  ['F3', v => v.type('F3'), 'parallel'], // the eyes swapped: parallel's arrangement
  ['F3', v => v.type('F3'), 'cross'],
  ['Shift+F2', v => withShift(v, () => v.type('F2')), 'top-bottom-half'], // round the end
  ['F2', v => v.type('F2'), 'cross'],
];

test('the arrows, Home, F3 and Shift+F2 reach the viewer, each repeat too, and scroll nothing', () =>
  withViewer({screen: [800, 440]}, async viewer => {
    await viewer.type('*');
    const stopped = await viewer.waitStill();
    for (const [what, give, expected] of kKeySteps) {
      await give(viewer);
      assert.equal(
        await awaitFrames(viewer, catalog(expected), `${expected} after ${what}`),
        stopped,
      );
    }
    // The page is taller than the view: scrolled a little, the keys leave it there.
    await viewer.page.evaluate(() => window.scrollTo(0, 40));
    for (const key of ['Home', 'ArrowLeft', 'ArrowRight']) await viewer.type(key);
    assert.deepEqual(await viewer.page.evaluate(() => [window.scrollX, window.scrollY]), [0, 40]);
  }));

// The depth buttons' steps, as kKeySteps: the button, with Shift held or not.
const kButtonSteps = [
  ['Nearer', false, 'cross+1'],
  ['Nearer', true, 'cross+6'],
  ['Farther', true, 'cross+1'],
  ['Reset depth', false, 'cross'],
  ['Swap eyes', false, 'parallel'],
  ['Swap eyes', false, 'cross'],
];

// The depth buttons, each named by its text and with its keys for screen readers.
const kDepthButtons = {
  Farther: 'ArrowLeft Shift+ArrowLeft',
  Nearer: 'ArrowRight Shift+ArrowRight',
  'Reset depth': 'Home',
  'Swap eyes': 'F3',
};

for (const how of ['clicked', 'tapped', 'pressed with Enter']) {
  test(`the depth buttons do what their keys do, ${how}`, () =>
    withViewer({touch: how === 'tapped'}, async viewer => {
      const group = '#controls [role=group][aria-label=Depth] button';
      const buttons = {};
      for (const button of await viewer.page.$$(group)) {
        // Its name as a screen reader has it: the text, less the arrows it hides.
        const [name, keys] = await button.evaluate(b => {
          const named = b.cloneNode(true);
          for (const hidden of named.querySelectorAll('[aria-hidden=true]')) hidden.remove();
          return [named.textContent.trim(), b.getAttribute('aria-keyshortcuts')];
        });
        assert.equal(keys, kDepthButtons[name], name);
        buttons[name] = button;
      }
      assert.deepEqual(Object.keys(buttons).sort(), Object.keys(kDepthButtons).sort());
      await viewer.type('*');
      const stopped = await viewer.waitStill();
      for (const [name, shift, expected] of kButtonSteps) {
        if (shift && how === 'tapped') continue; // a tap has no Shift to hold
        const give = async () => {
          if (how === 'clicked') {
            await buttons[name].click();
          } else if (how === 'tapped') {
            await buttons[name].tap();
          } else {
            await buttons[name].focus();
            await viewer.type('Enter');
          }
        };
        await (shift ? withShift(viewer, give) : give());
        const label = `${expected} after ${name}${shift ? ' with Shift' : ''}`;
        assert.equal(await awaitFrames(viewer, catalog(expected), label), stopped);
      }
    }));
}

// The pictures of rows mode at `scale`, device pixel for device pixel: screen row r shows
// frame row r / scale of the eye its parity gives, counted from the picture's top-left,
// the left eye's on the even rows unless `swapped`.
const wovenFrames = new Map();
function woven(scale, swapped) {
  const key = `${scale} ${swapped}`;
  if (!wovenFrames.has(key)) wovenFrames.set(key, weave(scale, swapped));
  return wovenFrames.get(key);
}

function weave(scale, swapped) {
  const [even, odd] = swapped
    ? [catalog('wiggle-swap'), catalog('wiggle')]
    : [catalog('wiggle'), catalog('wiggle-swap')];
  const width = kFrameWidth * scale;
  return even.map((_, f) => {
    const out = new Uint8Array(width * kFrameHeight * scale * 3);
    for (let r = 0; r < kFrameHeight * scale; ++r) {
      const eye = r % 2 === 0 ? even[f] : odd[f];
      const from = Math.floor(r / scale) * kFrameWidth * 3;
      for (let c = 0; c < width; ++c) {
        const at = from + Math.floor(c / scale) * 3;
        out.set(eye.subarray(at, at + 3), (r * width + c) * 3);
      }
    }
    return out;
  });
}

// At scale 2 a woven picture is twice the frame's size and drawn pixel for pixel, so each
// eye still sees every row of its view.
for (const [query, scale] of [
  ['?stereo=rows', 1],
  ['?stereo=rows&scale=2', 2],
]) {
  test(`${query}: the left eye's view on the picture's even rows, the right eye's after F3`, () =>
    withViewer({query, frames: woven(scale, false), scale, devicePixels: true}, async viewer => {
      await viewer.type('*');
      const stopped = await viewer.waitStill();
      await viewer.type('F3');
      assert.equal(await awaitFrames(viewer, woven(scale, true), 'swapped'), stopped);
      await viewer.type('F3');
      assert.equal(await awaitFrames(viewer, woven(scale, false), 'as built'), stopped);
    }));
}
