// The site kept by its service worker: a second visit with the network cut, a rebuilt
// site picked up on the next visit in place of the old, and a page the browser can
// install. Each test serves its own copy of the site on a server of its own, which it
// stops to cut the network; an origin of its own keeps each test's worker and cache
// apart from the others'.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {siteDir, ViewerPage} from './harness.mjs';
import {siteAndBrowser} from './suite.mjs';
import {serve} from '../../window/web/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = join(here, '../../window/web');
const kPatience = 30000;

const shared = siteAndBrowser();

// A copy of the site served on its own server until `stop`.
async function ownSite(t) {
  const dir = mkdtempSync(join(tmpdir(), 'sf-offline-'));
  cpSync(siteDir, dir, {recursive: true});
  const {server, listening} = serve(dir);
  const site = {dir, url: await listening};
  site.stop = () => {
    server.closeAllConnections();
    return new Promise(resolve => server.close(resolve));
  };
  t.after(async () => {
    if (server.listening) await site.stop();
    rmSync(dir, {recursive: true, force: true});
  });
  return site;
}

// The caches of the page's origin once its service worker is in charge and nothing is
// installing: every file kept.
async function keptOnce(page) {
  const deadline = Date.now() + kPatience;
  for (;;) {
    const state = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      const settled =
        registration?.active?.state === 'activated' &&
        !registration.installing &&
        !registration.waiting;
      return {settled, caches: await caches.keys()};
    });
    if (state.settled) return state.caches;
    assert.ok(Date.now() < deadline, 'the service worker never took charge');
    await new Promise(resolve => setTimeout(resolve, 100));
  }
}

// A visit to `site` in `context`, its frame loop running, with the network cut first
// when `offline`.
async function visit(context, site, {offline = false, query = ''} = {}) {
  const before = offline ? page => page.setOfflineMode(true) : undefined;
  const viewer = await ViewerPage.open(shared.browser, site, {context, before, query});
  await viewer.waitForLoop();
  return viewer;
}

test('after one visit, the page loads and runs with the network cut', async t => {
  const site = await ownSite(t);
  const context = await shared.browser.createBrowserContext();
  t.after(() => context.close());
  const first = await visit(context, site);
  assert.equal((await keptOnce(first.page)).length, 1);
  await first.close();
  await site.stop();
  // With the options in the address, which the stored page is found by all the same.
  const again = await visit(context, site, {offline: true, query: '?stereo=cross'});
  await again.expectRun(+1, 4);
  assert.deepEqual(again.errors, []);
});

test('a rebuilt site is what the next visit shows, and what is kept in place of the old', async t => {
  const site = await ownSite(t);
  const context = await shared.browser.createBrowserContext();
  t.after(() => context.close());
  const first = await visit(context, site);
  const [before] = await keptOnce(first.page);
  await first.close();

  // The site built again with one file changed: the worker stamped as the build does.
  const page = join(site.dir, 'index.html');
  writeFileSync(
    page,
    readFileSync(page, 'utf8').replace('</head>', '<meta name="sf-rebuilt" content="1">\n</head>'),
  );
  execFileSync(process.execPath, [
    join(webDir, 'stamp_worker.mjs'),
    site.dir,
    join(webDir, 'service_worker.js'),
  ]);
  const rebuilt = () => document.querySelector('meta[name="sf-rebuilt"]') !== null;

  const second = await visit(context, site);
  assert.ok(await second.page.evaluate(rebuilt), 'the second visit shows the new site');
  const deadline = Date.now() + kPatience;
  let kept = await keptOnce(second.page);
  while (kept.includes(before)) {
    assert.ok(Date.now() < deadline, `the old version is still kept: ${kept}`);
    await new Promise(resolve => setTimeout(resolve, 100));
    kept = await keptOnce(second.page);
  }
  assert.equal(kept.length, 1, `one version kept: ${kept}`);
  await second.close();

  await site.stop();
  const third = await visit(context, site, {offline: true});
  assert.ok(await third.page.evaluate(rebuilt), 'the new site is kept');
  assert.deepEqual(third.errors, []);
});

test('the browser finds nothing that stops the page being installed', async t => {
  const site = await ownSite(t);
  // Not in a private context of its own, where nothing can be installed.
  const viewer = await visit(shared.browser.defaultBrowserContext(), site);
  t.after(() => viewer.close());
  await keptOnce(viewer.page);
  const {installabilityErrors} = await viewer.cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const {errors} = await viewer.cdp.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
});
