// What every browser test file shares: the site and the browser started once for the
// file's tests, and a viewer opened for one test and closed after it.
import assert from 'node:assert/strict';
import {after, before} from 'node:test';

import {kFrames, launchBrowser, startSite, ViewerPage} from './harness.mjs';

// The site on a fresh local server and a headless browser, from before the file's
// first test until after its last; `site` and `browser` are set once they run.
export function siteAndBrowser() {
  const shared = {site: null, browser: null};
  let chromium;
  before(async () => {
    shared.site = await startSite();
    chromium = await launchBrowser();
    shared.browser = chromium.browser;
  });
  after(async () => {
    await chromium?.close();
    await shared.site?.close();
  });
  return shared;
}

// Runs `body` with a viewer opened with `options` (see ViewerPage.open), once its frame
// loop runs unless `running` is false, and closes it after; the page must have thrown
// nothing meanwhile.
export async function withViewer(shared, options, body, {running = true} = {}) {
  const viewer = await ViewerPage.open(shared.browser, shared.site, options);
  try {
    if (running) await viewer.waitForLoop();
    await body(viewer);
    assert.deepEqual(viewer.errors, [], 'no uncaught error on the page');
  } finally {
    await viewer.close();
  }
}

// The frame one step ahead of `frame`, and one back.
export const ahead = frame => (frame + 1) % kFrames;
export const back = frame => (frame + kFrames - 1) % kFrames;
