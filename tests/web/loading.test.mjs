// How the page gets its program and its frames: served, under the content security
// policy the dev server sends with it; opened from a file, where the browser will not
// give it; and Image1 taken as soon as it has come.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {join} from 'node:path';
import {test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {siteDir} from './harness.mjs';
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

test('Image1 shows while the rest of the frames are still on their way', async () => {
  // The site behind a server that sends the frames file's first record, then holds the
  // rest back until Image1 is on the screen.
  const file = readFileSync(join(siteDir, 'frames.bin'));
  const firstEnd = 8 + file.readUInt32LE(4);
  let release;
  const released = new Promise(resolve => {
    release = resolve;
  });
  const front = createServer(async (request, response) => {
    if (request.url.startsWith('/frames.bin')) {
      response.writeHead(200, {
        'Content-Type': 'application/octet-stream',
        'Content-Length': file.length,
      });
      response.write(file.subarray(0, firstEnd));
      await released;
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
        const deadline = Date.now() + 20000;
        while ((await viewer.shown()) !== 0) {
          assert.ok(Date.now() < deadline, 'Image1 waited for the whole frames file');
        }
        release();
        await viewer.expectRun(+1, 4);
      },
      {running: false},
    );
  } finally {
    release();
    front.closeAllConnections();
    await new Promise(resolve => front.close(resolve));
  }
});
