// The README's pictures of the page, at a desktop's size and a phone's, upright:
// `node tests/web/take_screenshots.mjs` after `./dev web`, into docs/.
import {writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {launchBrowser, startSite, ViewerPage} from './harness.mjs';

const docs = join(dirname(fileURLToPath(import.meta.url)), '../../docs');

const site = await startSite();
const chromium = await launchBrowser();
try {
  for (const [name, screen, ratio] of [
    ['web-desktop.png', [1280, 800], 1],
    ['web-phone.png', [390, 844], 2],
  ]) {
    const viewer = await ViewerPage.open(chromium.browser, site, {screen, ratio});
    await viewer.waitForLoop();
    await viewer.type('*'); // a still picture, the same however long the shot takes
    await viewer.waitStill();
    const {data} = await viewer.cdp.send('Page.captureScreenshot', {format: 'png'});
    writeFileSync(join(docs, name), Buffer.from(data, 'base64'));
    await viewer.close();
  }
} finally {
  await chromium.close();
  await site.close();
}
