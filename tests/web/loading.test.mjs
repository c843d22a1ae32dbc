// How the page gets its program: served, under the content security policy the dev
// server sends with it, and opened from a file, where the browser will not give it.
import assert from 'node:assert/strict';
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
