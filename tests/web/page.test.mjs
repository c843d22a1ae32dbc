// The page as a whole: what it shows, how the viewer starts and ends, and what it says
// when it cannot start.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';

import {catalog, framesDir, kClientHeight, kClientWidth, kTitle, siteDir} from './harness.mjs';
import {siteAndBrowser, withViewer as withSharedViewer} from './suite.mjs';

const shared = siteAndBrowser();

const withViewer = (options, body) => withSharedViewer(shared, options, body, {running: false});

const kEnded = 'The viewer has ended.';

test('the page has the title, names what it shows, describes its canvas, which has the keyboard', () =>
  withViewer({}, async viewer => {
    await viewer.waitForLoop();
    // The DOM collapses runs of spaces in a page's title; nothing else may differ.
    assert.equal(await viewer.page.title(), kTitle.replace(/ +/g, ' '));
    const page = await viewer.page.evaluate(() => {
      const canvas = document.getElementById('picture');
      return {
        heading: document.querySelector('h1').textContent,
        role: canvas.getAttribute('role'),
        label: canvas.getAttribute('aria-label'),
        focused: document.activeElement === canvas,
      };
    });
    assert.equal(page.heading, 'straight-four');
    assert.equal(page.role, 'img');
    assert.match(page.label, /engine/);
    assert.ok(page.focused, 'the canvas has the keyboard');
    assert.match(await viewer.text(), /stereo pair/);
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
    // What the screen showed from the start: the page before its style, then Image1 as
    // the page shows it, which may be drawn as its bytes come; once it is whole, nothing
    // but frames: Image1, the program's from when it can, for as long as the other
    // frames take to load, then the run.
    const seen = await viewer.recorded();
    const shown = seen.slice(seen.indexOf(0));
    assert.ok(seen.includes(0), `Image1 first: ${seen}`);
    assert.ok(
      shown.every(frame => frame >= 0),
      `nothing but frames once Image1 is up: ${seen}`,
    );
    assert.ok(shown.length > 1, `then the run: ${seen}`);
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

test('a browser whose canvas cannot draw offscreen shows the run on the canvas itself', () => {
  const before = page =>
    page.evaluateOnNewDocument(() => {
      delete HTMLCanvasElement.prototype.transferControlToOffscreen;
    });
  return withViewer({before}, async viewer => {
    await viewer.waitForLoop();
    await viewer.expectRun(+1, 18);
    // Stopped and stepped, as the run's frames go up another way there.
    await viewer.type('*');
    const frame = await viewer.waitStill();
    await viewer.type('.');
    assert.equal(await viewer.waitStill(), (frame + 1) % 18);
  });
});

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
  ['?scale=9', 'The address asks for scale=9; scale takes a whole number from 1 to 8.'],
  [
    '?utm_source=x&stereo=sideways',
    'The address asks for stereo=sideways; stereo takes cross, parallel, anaglyph, anaglyph-gray, ' +
      'green-magenta, amber-blue, left, right, wiggle, rows, columns, checkerboard, ' +
      'side-by-side-half or top-bottom-half.',
  ],
  ['?scale', 'The address gives scale no value; scale takes a whole number from 1 to 8.'],
]) {
  test(`${query} is refused in one line, alone where the picture would be`, () =>
    withViewer({query}, async viewer => {
      const text = await viewer.waitForText(/The address/);
      assert.ok(text.includes(line), text);
      assert.doesNotMatch(text, /--|straight-four --help|Try /, 'no command line');
      const shown = await viewer.page.evaluate(() =>
        ['picture', 'controls'].map(
          id => document.getElementById(id).getBoundingClientRect().height,
        ),
      );
      assert.deepEqual(shown, [0, 0], 'no canvas or controls left above it');
      assert.equal(await viewer.refreshes(), 0, 'no frame loop ran');
    }));
}

test('parameters that are not ours, a tracking tag say, are passed over', () =>
  withViewer({query: '?utm_source=x&fbclid=1&stereo=left'}, async viewer => {
    viewer.frames = catalog('left');
    await viewer.waitForLoop();
  }));

test('?help shows the help, and ?version the version', async () => {
  await withViewer({query: '?help'}, async viewer => {
    const text = await viewer.waitForText(/Usage:/);
    assert.match(text, /Usage: the page's address, ending \?scale=N&stereo=MODE/);
    assert.match(text, /stereo=MODE +how each stereo pair is shown:/);
    assert.doesNotMatch(text, /--/);
  });
  await withViewer({query: '?version'}, async viewer => {
    assert.match(await viewer.waitForText(/straight-four \d/), /^straight-four \d+\.\d+/m);
  });
});

// The site's frames file damaged in the picture record of Image`holder`, as a damaged
// download would have it: `damage` is given the file and where that JPEG starts, and
// answers what is served in its place.
function damagedFrames(holder, damage) {
  const file = Buffer.from(readFileSync(join(siteDir, 'frames.bin')));
  const jpeg = readFileSync(join(framesDir, `Image${holder}.jpg`));
  const at = file.indexOf(jpeg);
  assert.ok(at >= 8, `Image${holder} is in the frames file`);
  return damage(file, at);
}

for (const [what, holder, damage, line, query = ''] of [
  [
    'a record with the wrong tag',
    5,
    (file, at) => {
      file[at - 8] = 0x6d;
      return file;
    },
    'straight-four: Image5: record tag is 0x0000746D, expected 0x0000746C',
  ],
  // Image1 is decoded by the page as soon as it arrives; the others when the program
  // asks.
  ...[1, 5].map(n => [
    `Image${n}'s JPEG stream, which the browser cannot decode,`,
    n,
    (file, at) => file.fill(0, at + 2, at + 600),
    new RegExp(`^straight-four: Image${n}: not a readable JPEG image: `),
  ]),
  // A frame shown as it is built in goes from the decoder to the screen; in a mode the
  // program composes, through the program: each way is judged alike.
  [
    'in a mode the program composes, a JPEG stream the browser cannot decode',
    5,
    (file, at) => file.fill(0, at + 2, at + 600),
    /^straight-four: Image5: not a readable JPEG image: /,
    '?stereo=anaglyph',
  ],
  ...['', '?stereo=anaglyph'].map(query => [
    `${query ? 'in a mode the program composes, ' : ''}a JPEG stream cut short in a whole record`,
    5,
    (file, at) => {
      const size = file.readUInt32LE(at - 4);
      const kept = size - 200; // the end-of-image marker with the rest
      file.writeUInt32LE(kept, at - 4);
      return Buffer.concat([file.subarray(0, at + kept), file.subarray(at + size)]);
    },
    'straight-four: Image5: damaged JPEG image: the stream is cut short',
    query,
  ]),
  [
    'a frames file cut short',
    5,
    (file, at) => file.subarray(0, at + 600),
    /^straight-four: Image5: record byte count is \d+ but 600 bytes follow its header$/,
  ],
  [
    'no frames file',
    1,
    () => null,
    'straight-four: cannot load frames.bin from the site: HTTP 404',
  ],
]) {
  test(`${what} stops the viewer with one line in place of the picture`, async () => {
    const frames = damagedFrames(holder, damage);
    const before = async page => {
      await page.setRequestInterception(true);
      page.on('request', request => {
        if (!request.url().endsWith('/frames.bin')) {
          request.continue();
        } else if (frames) {
          request.respond({status: 200, contentType: 'application/octet-stream', body: frames});
        } else {
          request.respond({status: 404, contentType: 'text/plain', body: '404 Not Found\n'});
        }
      });
    };
    await withViewer({before, query}, async viewer => {
      const text = await viewer.waitForText(/straight-four:/);
      const lines = text.split('\n').filter(l => l.startsWith('straight-four:'));
      assert.equal(lines.length, 1, text);
      if (typeof line === 'string') {
        assert.equal(lines[0], line);
      } else {
        assert.match(lines[0], line);
      }
      const boxes = await viewer.page.evaluate(() =>
        ['picture', 'poster'].map(id => document.getElementById(id).getBoundingClientRect().height),
      );
      assert.deepEqual(boxes, [0, 0], 'no canvas left blank, nor Image1 as the page showed it');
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
