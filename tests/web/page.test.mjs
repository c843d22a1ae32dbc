// The page as a whole: what it shows, how the viewer starts and ends, and what it says
// when it cannot start.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {
  framesDir,
  kBackground,
  kClientHeight,
  kClientWidth,
  kTitle,
  kUnknown,
  siteDir,
} from './harness.mjs';
import {siteAndBrowser, withViewer as withSharedViewer} from './suite.mjs';

const shared = siteAndBrowser();

const withViewer = (options, body) => withSharedViewer(shared, options, body, {running: false});

const kEnded = 'The viewer has ended. Reload the page to start it again.';

test('the page has the title, a 516 x 386 canvas that has the keyboard, and the keys under it', () =>
  withViewer({}, async viewer => {
    await viewer.waitForLoop();
    // The DOM collapses runs of spaces in a page's title; nothing else may differ.
    assert.equal(await viewer.page.title(), kTitle.replace(/ +/g, ' '));
    const layout = await viewer.page.evaluate(() => {
      const canvas = document.getElementById('picture');
      const keys = document.getElementById('keys').getBoundingClientRect();
      return {
        backing: [canvas.width, canvas.height],
        focused: document.activeElement === canvas,
        keysBelow: keys.top >= canvas.getBoundingClientRect().bottom,
      };
    });
    const box = await viewer.canvasBox();
    assert.deepEqual([box.width, box.height], [kClientWidth, kClientHeight]);
    assert.deepEqual(layout.backing, [kClientWidth, kClientHeight]);
    assert.ok(layout.focused, 'the canvas has the keyboard');
    assert.ok(layout.keysBelow, 'the keys line is under the canvas');
    assert.match(await viewer.text(), /Use: SpaceBar \+ - \/ \* mouse , \.\s+ESC to Quit/);
  }));

test('a sunken border around the picture, as on the desktop', () =>
  withViewer({}, async viewer => {
    await viewer.waitForLoop();
    const png = await viewer.grab(0, 0, kClientWidth, kClientHeight);
    const at = (x, y) => {
      const i = (y * png.width + x) * 4;
      return (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
    };
    const right = kClientWidth - 1;
    const wrong = [];
    const expect = (x, y, colour, line) => {
      if (at(x, y) !== colour) wrong.push(`${line} at ${x},${y}: ${at(x, y).toString(16)}`);
    };
    for (let x = 0; x < right; ++x) expect(x, 0, 0x808080, 'top outer');
    for (let x = 1; x < right - 1; ++x) expect(x, 1, 0x404040, 'top inner');
    for (let y = 0; y < kClientHeight; ++y) {
      expect(0, y, 0x808080, 'left outer');
      expect(right, y, 0xffffff, 'right outer');
      if (y >= 1) {
        expect(1, y, 0x404040, 'left inner');
        expect(right - 1, y, 0xd4d0c8, 'right inner');
      }
    }
    assert.deepEqual(wrong.slice(0, 5), []);
  }));

test("only built-in frames show, each within 1 of libjpeg-turbo's pixels: Image1, then in order", () =>
  withViewer({record: true}, async viewer => {
    // Recorded without screenshots meanwhile, until the run has made a few passes.
    await viewer.page.waitForFunction(() => window.sfRefreshTimes.length >= 3, {polling: 50});
    // What the screen showed from the start: the page before its style, a blank
    // canvas, then Image1 for as long as the other frames take to load, then the run.
    const seen = await viewer.recorded();
    const shown = seen.slice(seen.findIndex(frame => frame !== kUnknown));
    const frames = shown.filter(frame => frame !== kBackground);
    assert.ok(!shown.includes(kUnknown), `seen: ${seen}`);
    assert.equal(frames[0], 0, `Image1 first: ${seen}`);
    assert.ok(frames.length > 1, `then the run: ${seen}`);
    // One whole turn and more: every frame is checked against the desktop's.
    await viewer.expectRun(+1, 2 * 18);
  }));

test('the start-up run shows each frame in turn, one a pass, and sleeps between passes', () =>
  withViewer({}, async viewer => {
    await viewer.waitForLoop();
    const refreshes = await viewer.refreshes();
    const wakeUps = await viewer.wakeUps();
    // A whole turn, each frame after the one before; how many a second is the
    // benchmark's to report (web_bench).
    await viewer.expectRun(+1, 18);
    const passes = (await viewer.refreshes()) - refreshes;
    const woken = (await viewer.wakeUps()) - wakeUps;
    assert.ok(passes >= 18, `${passes} frames put up for a turn`);
    // A pass wakes the page for its wait and for the refresh that shows its frame, now
    // and then once more for a timer that came a little early; a loop that polled its
    // clock would wake it dozens of times.
    assert.ok(woken <= 4 * passes, `${woken} wake-ups in ${passes} passes`);
  }));

test('a hidden page draws nothing, and shown again the viewer carries on', () =>
  withViewer({}, async viewer => {
    await viewer.waitForLoop();
    const other = await viewer.context.newPage();
    await other.bringToFront();
    await viewer.page.waitForFunction(() => document.visibilityState === 'hidden');
    const refreshes = await viewer.refreshes();
    const wakeUps = await viewer.wakeUps();
    // The loop goes on, slowed as the browser slows a hidden page, but draws nothing.
    await viewer.page.waitForFunction(n => window.sfWakeUps() >= n + 4, {polling: 100}, wakeUps);
    assert.equal(await viewer.refreshes(), refreshes, 'no frame drawn while hidden');
    await viewer.page.bringToFront();
    await viewer.expectRun(+1, 8);
  }));

for (const [how, end, touch] of [
  ['Escape', viewer => viewer.type('Escape')],
  ['a double-click on the picture', viewer => viewer.doubleClick(200, 200)],
  ['a double tap on the picture', viewer => viewer.doubleTap(200, 200), true],
]) {
  test(`${how} ends the viewer, and the page says so where the picture was`, () =>
    withViewer({touch}, async viewer => {
      await viewer.waitForLoop();
      await end(viewer);
      const text = await viewer.waitForText(/has ended/);
      assert.ok(text.includes(kEnded), text);
      const canvas = await viewer.page.evaluate(() => {
        const box = document.getElementById('picture').getBoundingClientRect();
        return [box.width, box.height];
      });
      assert.deepEqual(canvas, [0, 0], 'no picture left on the page');
    }));
}

for (const [query, line] of [
  ['?scale=9', 'straight-four: --scale takes a whole number from 1 to 8, not "9"'],
  [
    '?stereo=sideways',
    'straight-four: --stereo takes cross, parallel, anaglyph, anaglyph-gray, green-magenta, ' +
      'amber-blue, left, right, wiggle, rows, columns, checkerboard, side-by-side-half or ' +
      'top-bottom-half, not "sideways"',
  ],
  ['?scale', 'straight-four: --scale takes a whole number from 1 to 8; none given'],
  ['?zoom=2', 'straight-four: unknown option "--zoom=2"'],
]) {
  test(`${query} shows its one-line message and the usage, and no viewer starts`, () =>
    withViewer({query}, async viewer => {
      const text = await viewer.waitForText(/straight-four:/);
      const lines = text.split('\n').filter(l => l.trim() !== '');
      assert.equal(lines[0], line);
      assert.equal(lines[1], "Try 'straight-four --help'.");
      assert.match(lines[2], /\?scale=2&stereo=anaglyph/);
      assert.equal(await viewer.refreshes(), 0, 'no frame loop ran');
    }));
}

test('?help shows the help, and ?version the version', async () => {
  await withViewer({query: '?help'}, async viewer => {
    const text = await viewer.waitForText(/Usage:/);
    assert.match(text, /Usage: straight-four \[--scale N\] \[--stereo MODE\]/);
    assert.match(text, /--stereo MODE +how each stereo pair is shown:/);
  });
  await withViewer({query: '?version'}, async viewer => {
    assert.match(await viewer.waitForText(/straight-four \d/), /^straight-four \d+\.\d+/m);
  });
});

// The site's program with one byte of the picture record of Image5 changed, as a
// damaged download would have it.
function damagedProgram(damage) {
  const wasm = Buffer.from(readFileSync(join(siteDir, 'straight-four.wasm')));
  const jpeg = readFileSync(join(framesDir, 'Image5.jpg'));
  const at = wasm.indexOf(jpeg);
  assert.ok(at >= 8, 'Image5 is in the program');
  damage(wasm, at);
  return wasm;
}

for (const [what, damage, line] of [
  [
    'a record with the wrong tag',
    (wasm, at) => {
      wasm[at - 8] = 0x6d;
    },
    'straight-four: Image5: record tag is 0x0000746D, expected 0x0000746C',
  ],
  [
    'a JPEG stream the browser cannot decode',
    (wasm, at) => {
      wasm.fill(0, at + 2, at + 600);
    },
    /^straight-four: Image5: not a readable JPEG image: /,
  ],
]) {
  test(`${what} stops the viewer with one line in place of the picture`, async () => {
    const program = damagedProgram(damage);
    const before = async page => {
      await page.setRequestInterception(true);
      page.on('request', request => {
        if (request.url().endsWith('.wasm')) {
          request.respond({status: 200, contentType: 'application/wasm', body: program});
        } else {
          request.continue();
        }
      });
    };
    await withViewer({before}, async viewer => {
      const text = await viewer.waitForText(/straight-four:/);
      const lines = text.split('\n').filter(l => l.startsWith('straight-four'));
      assert.equal(lines.length, 1, text);
      if (typeof line === 'string') {
        assert.equal(lines[0], line);
      } else {
        assert.match(lines[0], line);
      }
      const box = await viewer.page.evaluate(
        () => document.getElementById('picture').getBoundingClientRect().height,
      );
      assert.equal(box, 0, 'no canvas left blank');
    });
  });
}

test('a browser without WebAssembly gets one line instead of a blank canvas', async () => {
  const before = page =>
    page.evaluateOnNewDocument(() => {
      delete window.WebAssembly;
    });
  await withViewer({before}, async viewer => {
    const text = await viewer.waitForText(/straight-four:/);
    assert.match(text, /^straight-four: this browser cannot run WebAssembly/m);
  });
});
