// How the page gets its program and its frames: served, under the content security
// policy the dev server sends with it; opened from a file, where the browser will not
// give it; Image1 shown by the page itself until the program shows it; and Image1 taken
// by the program as soon as it has come.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {join} from 'node:path';
import {test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {kClientHeight, kClientWidth, kPatience, siteDir, stereoFrames} from './harness.mjs';
import {siteAndBrowser, withViewer} from './suite.mjs';

const shared = siteAndBrowser();

test('the viewer runs under the policy it is served with, which keeps out a script put into the page', async () => {
  const policy = (await fetch(shared.site.url)).headers.get('content-security-policy');
  assert.match(policy ?? '', /script-src [^;]*'wasm-unsafe-eval'/);
  const before = page =>
    page.evaluateOnNewDocument(() => {
      window.sfViolations = [];
      document.addEventListener('securitypolicyviolation', e =>
        window.sfViolations.push(`${e.effectiveDirective} ${e.blockedURI}`),
      );
    });
  await withViewer(shared, {before}, async viewer => {
    await viewer.expectRun(+1, 4);
    assert.deepEqual(await viewer.page.evaluate(() => window.sfViolations), []);
    const ran = await viewer.page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.sfInjected = true;';
      document.body.append(script);
      return window.sfInjected === true;
    });
    assert.equal(ran, false, 'an injected script ran');
    await viewer.page.waitForFunction(() => window.sfViolations.length > 0, {polling: 50});
    assert.deepEqual(await viewer.page.evaluate(() => window.sfViolations), [
      'script-src-elem inline',
    ]);
  });
});

test('opened from a file, the page says in one line that it must be served, and why', async () => {
  const fromFile = {
    browser: shared.browser,
    site: {url: pathToFileURL(join(siteDir, 'index.html')).href},
  };
  await withViewer(
    fromFile,
    {},
    async viewer => {
      await viewer.waitForText(/straight-four:/);
      const said = await viewer.page.evaluate(() => document.getElementById('said').innerText);
      assert.equal(
        said,
        'straight-four: stopped: cannot load straight-four.wasm: browsers do not let a ' +
          'page opened from a file read its program; serve the site over http ' +
          '(./dev web serve) and open it there',
      );
    },
    {running: false},
  );
});

test("the page shows Image1 itself from its first frame, and it gives way to the program's own with no pixel changed", async () => {
  // The site behind a server that holds the frames file back, then sends its first
  // record, then the rest, each once the test has seen what it waits for.
  const file = readFileSync(join(siteDir, 'frames.bin'));
  const firstEnd = 8 + file.readUInt32LE(4);
  const gates = [];
  const gate = () => {
    let open;
    const opened = new Promise(resolve => {
      open = resolve;
    });
    gates.push(open);
    return {open, opened};
  };
  const [first, rest] = [gate(), gate()];
  const front = createServer(async (request, response) => {
    if (request.url.startsWith('/frames.bin')) {
      await first.opened;
      response.writeHead(200, {
        'Content-Type': 'application/octet-stream',
        'Content-Length': file.length,
      });
      response.write(file.subarray(0, firstEnd));
      await rest.opened;
      response.end(file.subarray(firstEnd));
      return;
    }
    const answer = await fetch(new URL(request.url, shared.site.url));
    response.writeHead(answer.status, Object.fromEntries(answer.headers));
    response.end(Buffer.from(await answer.arrayBuffer()));
  });
  await new Promise(resolve => front.listen(0, '127.0.0.1', resolve));
  const site = {url: `http://127.0.0.1:${front.address().port}/`};
  try {
    await withViewer(
      {browser: shared.browser, site},
      {},
      async viewer => {
        // No frame has come, so the program has not even started: what shows is the
        // page's own.
        const {page} = viewer;
        viewer.box = await page.evaluate(() => {
          const {x, y, width, height} = document.getElementById('picture').getBoundingClientRect();
          return {x, y, width, height};
        });
        viewer.scale = 1;
        const deadline = Date.now() + kPatience;
        while ((await viewer.shown()) !== 0) {
          assert.ok(Date.now() < deadline, "Image1, the page's own");
        }
        assert.equal(await page.evaluate(() => typeof SFPage), 'undefined', 'no program yet');
        const pages = await viewer.grab(0, 0, kClientWidth, kClientHeight);

        // Image1's record alone: the program shows it, and the rest of the frames still
        // on their way.
        first.open();
        await page.waitForFunction(() => document.getElementById('poster').hidden, {
          timeout: kPatience,
        });
        assert.equal(await viewer.shown(), 0, "Image1, the program's");
        const programs = await viewer.grab(0, 0, kClientWidth, kClientHeight);
        assert.ok(pages.data.equals(programs.data), 'the same pixels, border and all');

        rest.open();
        await viewer.expectRun(+1, 4);
      },
      {running: false},
    );
  } finally {
    for (const open of gates) open();
    front.closeAllConnections();
    await new Promise(resolve => front.close(resolve));
  }
});

test('an address that asks for anything gets no picture of the page, as its first frame may be another', async () => {
  // The frames held back, so that the program cannot have shown its own meanwhile.
  let release;
  const held = new Promise(resolve => {
    release = resolve;
  });
  const before = async page => {
    await page.setRequestInterception(true);
    page.on('request', async request => {
      if (request.url().endsWith('/frames.bin')) await held;
      request.continue();
    });
  };
  try {
    await withViewer(
      shared,
      {query: '?stereo=rows', before},
      async viewer => {
        const display = await viewer.page.evaluate(
          () => getComputedStyle(document.getElementById('poster')).display,
        );
        assert.equal(display, 'none');
        viewer.frames = stereoFrames('rows');
        release();
        await viewer.waitForLoop();
      },
      {running: false},
    );
  } finally {
    release();
  }
});

// The decoder held until the test lets it go: the program has opened its canvas, and
// not yet drawn on it.
const holdDecodes = page =>
  page.evaluateOnNewDocument(() => {
    const decode = window.createImageBitmap;
    const held = [];
    window.createImageBitmap = (...args) =>
      new Promise(resolve => held.push(() => resolve(decode(...args))));
    window.releaseDecodes = () => {
      window.createImageBitmap = decode;
      for (const go of held.splice(0)) go();
    };
  });

// [width, height] CSS pixels at `ratio`, and whether the canvas the program opens is the
// picture the page showed: the same backing at one device pixel per CSS pixel.
for (const [screen, ratio, kept] of [
  [[800, 600], 1, true], // scale 1, as the page began
  [[1280, 800], 1, false], // scale 2
  [[375, 667], 2, false], // scale 1 in device pixels: the same backing in half the box
]) {
  test(`${screen.join(' x ')} at ${ratio}: the page's Image1 ${kept ? 'stays until the program has drawn' : 'goes as the program opens its canvas'}`, () =>
    withViewer(
      shared,
      {screen, ratio, before: holdDecodes},
      async viewer => {
        await viewer.page.waitForFunction(() => document.title.startsWith('ZAV'), {
          timeout: kPatience,
        });
        const hidden = await viewer.page.evaluate(() => document.getElementById('poster').hidden);
        assert.equal(hidden, !kept);
        await viewer.page.evaluate(() => window.releaseDecodes());
        await viewer.waitForLoop();
      },
      {running: false},
    ));
}
