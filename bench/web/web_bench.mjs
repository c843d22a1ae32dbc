// web_bench: the web viewer measured in headless Chromium, in one run.
//
//   node bench/web/web_bench.mjs [--runs N] [--cpu-runs N] [--load-only] [--against DIR]...
//
// --against DIR (any number of times): another build of the site, loaded in turns with
// this one and the minimal page, and its CPU measured beside theirs, as a change is only
// told apart from the machine's noise within one run.
//
// - Load to the first frame on screen, against a minimal page that shows Image1 from
//   the same JPEG bytes in a canvas: both served alike, loaded in turns into fresh
//   browser contexts, each seen from outside through a screencast of the page (the
//   compositor's own time for the first frame that shows Image1) and timed from the
//   navigation's start.
// - The site's transfer size, file by file, as served and gzipped as a static host
//   would (gzip's default level).
// - CPU time of the page's renderer process at rest and during the start-up run, with
//   the passes the page made meanwhile; the start-up run against the minimal page
//   redrawing Image1 as often, in the same run, as a share of a core on a shared
//   machine says little alone (--cpu-runs N: N times, each in a new browser).
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import {copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';

import {
  catalog,
  framesDir,
  kInterior,
  launchBrowser,
  PNG,
  siteDir,
  ViewerPage,
} from '../../tests/web/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 15;
const cpuRuns = Number(process.argv[process.argv.indexOf('--cpu-runs') + 1]) || 1;
const loadOnly = process.argv.includes('--load-only');
const againstDirs = process.argv.flatMap((arg, i) =>
  arg === '--against' && process.argv[i + 1] ? [process.argv[i + 1]] : [],
);

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = value => `${value.toFixed(1)} ms`;

// --- Transfer size. ---

// Every file under `dir`, relative to it, in order.
const filesUnder = (dir, prefix = '') =>
  readdirSync(join(dir, prefix), {withFileTypes: true})
    .sort((a, b) => a.name.localeCompare(b.name))
    .flatMap(entry =>
      entry.isDirectory() ? filesUnder(dir, join(prefix, entry.name)) : [join(prefix, entry.name)],
    );

function transferSizes() {
  console.log('The site, as served and gzipped (level 6):');
  let raw = 0;
  let gzipped = 0;
  for (const name of filesUnder(siteDir)) {
    const bytes = readFileSync(join(siteDir, name));
    const packed = gzipSync(bytes, {level: 6}).length;
    raw += bytes.length;
    gzipped += packed;
    console.log(
      `  ${name.padEnd(30)} ${String(bytes.length).padStart(8)} B  ${String(packed).padStart(8)} B`,
    );
  }
  console.log(
    `  ${'total'.padEnd(30)} ${String(raw).padStart(8)} B  ${String(gzipped).padStart(8)} B`,
  );
}

// --- Load to the first frame. ---

// Whether a screencast frame shows Image1 with its top-left at (x, y) CSS pixels.
function showsImage1(png, x, y) {
  const image1 = catalog('cross')[0];
  for (let i = 0; i < 400; ++i) {
    const px = (i * 97) % 512;
    const py = (i * 61) % 384;
    const at = ((y + py) * png.width + x + px) * 4;
    const want = (py * 512 + px) * 3;
    for (let c = 0; c < 3; ++c) {
      if (Math.abs(png.data[at + c] - image1[want + c]) > 1) return false;
    }
  }
  return true;
}

// Milliseconds from the start of navigating to `url` to the first frame on screen that
// shows Image1 at (x, y).
async function loadToFirstFrame(browser, url, x, y) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setDeviceMetricsOverride', {
      width: 800,
      height: 600,
      deviceScaleFactor: 1,
      mobile: false,
    });
    await cdp.send('Page.enable');
    let resolveSeen;
    const seen = new Promise(resolve => {
      resolveSeen = resolve;
    });
    cdp.on('Page.screencastFrame', ({data, metadata, sessionId}) => {
      // Acknowledged first, so that the browser sends the next frame as it comes.
      cdp.send('Page.screencastFrameAck', {sessionId}).catch(() => {});
      const png = PNG.sync.read(Buffer.from(data, 'base64'));
      if (png.width >= x + 512 && png.height >= y + 384 && showsImage1(png, x, y)) {
        resolveSeen(metadata.timestamp * 1000);
      }
    });
    await cdp.send('Page.startScreencast', {format: 'png', everyNthFrame: 1});
    await page.goto(url, {waitUntil: 'load'});
    const shownAt = await Promise.race([
      seen,
      new Promise((_, reject) => setTimeout(() => reject(new Error(`${url}: no Image1`)), 30000)),
    ]);
    const start = await page.evaluate(() => performance.timeOrigin);
    await cdp.send('Page.stopScreencast');
    return shownAt - start;
  } finally {
    await context.close();
  }
}

// Where a page shows Image1's top-left, in CSS pixels: its canvas's, inside the
// viewer's border (`interior`), read from a load of its own.
async function pictureOrigin(browser, url, interior) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({width: 800, height: 600});
    await page.goto(url, {waitUntil: 'load'});
    const box = await page.evaluate(() => {
      const {left, top} = document.getElementById('picture').getBoundingClientRect();
      return [left, top];
    });
    return box.map(at => Math.round(at) + interior);
  } finally {
    await context.close();
  }
}

// `pages`: [{name, url, interior}], the minimal page last; the ratio of the first's
// median to the minimal page's.
async function loadTimes(browser, pages) {
  for (const page of pages) {
    page.at = await pictureOrigin(browser, page.url, page.interior);
    page.times = [];
  }
  // One of each first, unmeasured: the browser's own first-use costs.
  for (const page of pages) await loadToFirstFrame(browser, page.url, ...page.at);
  for (let i = 0; i < runs; ++i) {
    // Each page in turn, the order turned about every time, so that none always
    // follows another.
    const order = pages.map((_, k) => (k + i) % pages.length);
    if (i % 2) order.reverse();
    for (const k of order) {
      const page = pages[k];
      page.times.push(await loadToFirstFrame(browser, page.url, ...page.at));
    }
  }
  console.log(`\nLoad to the first frame on screen, ${runs} runs each, in turns:`);
  const minimal = median(pages.at(-1).times);
  for (const {name, times} of pages) {
    console.log(
      `  ${name.padEnd(8)} median ${ms(median(times))} (${ms(Math.min(...times))} to ${ms(Math.max(...times))})` +
        (name === 'minimal' ? '' : `, ratio ${(median(times) / minimal).toFixed(2)}`),
    );
  }
  const ratio = median(pages[0].times) / minimal;
  console.log(`  ratio    ${ratio.toFixed(2)} (target: at most 1.3)`);
  return ratio;
}

// --- CPU. ---

// The CPU time of a page's renderer process (Performance.getMetrics' ProcessTime) and
// of the GPU process (which composites every page), and the page's frames and
// wake-ups, over `seconds`, as shares of one core and counts a second.
async function cpuOver(browserCdp, page, seconds) {
  const processTime = async () =>
    (await page.cdp.send('Performance.getMetrics')).metrics.find(
      metric => metric.name === 'ProcessTime',
    ).value;
  const gpuTime = async () =>
    (await browserCdp.send('SystemInfo.getProcessInfo')).processInfo
      .filter(p => p.type === 'GPU')
      .reduce((total, p) => total + p.cpuTime, 0);
  const counts = () => page.page.evaluate(() => [window.sfRefreshTimes.length, window.sfWakeUps()]);
  const [renderer0, gpu0, [frames0, wakeUps0]] = [
    await processTime(),
    await gpuTime(),
    await counts(),
  ];
  const started = Date.now();
  await new Promise(resolve => setTimeout(resolve, seconds * 1000));
  const [renderer1, gpu1, [frames1, wakeUps1]] = [
    await processTime(),
    await gpuTime(),
    await counts(),
  ];
  const wall = (Date.now() - started) / 1000;
  return {
    renderer: (100 * (renderer1 - renderer0)) / wall,
    gpu: (100 * (gpu1 - gpu0)) / wall,
    frames: (frames1 - frames0) / wall,
    wakeUps: (wakeUps1 - wakeUps0) / wall,
  };
}

// The viewer's start-up run and rest, for each site in `sites` ([{name, url}], this
// build named 'viewer'), and the minimal page redrawing Image1 as often, all in one
// browser.
async function cpu(sites, minimalUrl) {
  const chromium = await launchBrowser();
  try {
    for (const page of await chromium.browser.pages()) await page.close();
    const browserCdp = await chromium.browser.target().createCDPSession();
    const measured = [];
    for (const site of sites) {
      const viewer = await ViewerPage.open(chromium.browser, site, {});
      await viewer.cdp.send('Performance.enable');
      await viewer.waitForLoop();
      // The first seconds include storing the site for visits with no network, once;
      // the run is measured again once that is done.
      const storing = await cpuOver(browserCdp, viewer, 10);
      await viewer.page.evaluate(() => navigator.serviceWorker.ready);
      const run = await cpuOver(browserCdp, viewer, 10);
      await viewer.type('*');
      await viewer.waitStill();
      // V8 compiles the program's busiest code again, optimised, once it has run a
      // while (about 90 ms of a core, seen in a trace), which here falls in the first
      // seconds at rest: reported apart from the rest that follows.
      const resting = await cpuOver(browserCdp, viewer, 10);
      const rest = await cpuOver(browserCdp, viewer, 10);
      await viewer.close();
      measured.push({name: site.name, storing, run, resting, rest});
    }
    // The yardstick: the minimal page drawing Image1 again 8 times a second.
    const minimal = await ViewerPage.open(chromium.browser, {url: minimalUrl}, {query: '#redraw'});
    await minimal.cdp.send('Performance.enable');
    await minimal.page.waitForFunction(() => window.sfRefreshTimes.length > 8, {polling: 100});
    const redraw = await cpuOver(browserCdp, minimal, 10);
    await minimal.close();

    const line = (name, m, target) =>
      console.log(
        `  ${name.padEnd(42)} renderer ${m.renderer.toFixed(2)}%${target ? ` (target: at most ${target}%)` : ''}, ` +
          `GPU process ${m.gpu.toFixed(2)}%; a second: ${m.frames.toFixed(2)} frames, ` +
          `${m.wakeUps.toFixed(2)} wake-ups`,
      );
    console.log('\nCPU of one core, 10 s each:');
    for (const {name, storing, run, resting, rest} of measured) {
      line(`${name}, start-up run, storing`, storing);
      line(`${name}, start-up run`, run);
      line(`${name}, at rest, first 10 s`, resting);
      line(`${name}, at rest`, rest, 1);
    }
    line('minimal page, redrawn 8 a second', redraw);
    for (const {name, run} of measured) {
      console.log(
        `  ${`${name}'s start-up run / minimal page`.padEnd(42)} ${(run.renderer / redraw.renderer).toFixed(2)}` +
          (name === 'viewer' ? ' (target: at most 1)' : ''),
      );
    }
    const {run, rest} = measured.find(({name}) => name === 'viewer');
    return {run, rest, ratio: run.renderer / redraw.renderer};
  } finally {
    await chromium.close();
  }
}

// --- The run. ---

// A static server for `dir` in a process of its own, as a host would be: this one
// decodes every screencast frame, and a response must not wait for that.
async function serveApart(dir) {
  const child = spawn(process.execPath, [join(here, '../../window/web/serve.mjs'), dir], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = once(child, 'exit'); // heard of even if it ends before it is closed
  let said = '';
  for await (const chunk of child.stdout) {
    said += chunk;
    const url = said.match(/ at (http:\S+)/);
    if (url)
      return {
        url: url[1],
        close: () => {
          child.kill();
          return exited;
        },
      };
  }
  throw new Error(`the server for ${dir} stopped before it was listening`);
}

const minimalDir = mkdtempSync(join(tmpdir(), 'sf-minimal-'));
copyFileSync(join(here, 'minimal.html'), join(minimalDir, 'index.html'));
copyFileSync(join(framesDir, 'Image1.jpg'), join(minimalDir, 'Image1.jpg'));
let siteServer;
let minimalServer;
const againstServers = [];
try {
  siteServer = await serveApart(siteDir);
  minimalServer = await serveApart(minimalDir);
  for (const dir of againstDirs) againstServers.push(await serveApart(dir));
  const site = {url: siteServer.url};
  statSync(join(siteDir, 'index.html'));
  transferSizes();
  const chromium = await launchBrowser();
  let ratio;
  try {
    ratio = await loadTimes(chromium.browser, [
      {name: 'viewer', url: site.url, interior: kInterior},
      ...againstServers.map((server, i) => ({
        name: `against${i + 1}`,
        url: server.url,
        interior: kInterior,
      })),
      {name: 'minimal', url: minimalServer.url, interior: 0},
    ]);
  } finally {
    await chromium.close();
  }
  if (!loadOnly) {
    const sites = [
      {name: 'viewer', ...site},
      ...againstServers.map((server, i) => ({name: `against${i + 1}`, url: server.url})),
    ];
    // Each run in a browser of its own, the sites in the other order every other time.
    let cpuUse;
    for (let i = 0; i < cpuRuns; ++i) {
      const measured = await cpu(i % 2 ? [...sites].reverse() : sites, minimalServer.url);
      if (i === 0) cpuUse = measured;
    }
    const met = ratio <= 1.3 && cpuUse.ratio <= 1 && cpuUse.rest.renderer <= 1;
    console.log(met ? '\nweb_bench: every target met' : '\nweb_bench: a target missed');
  }
} finally {
  await siteServer?.close();
  await minimalServer?.close();
  for (const server of againstServers) await server.close();
  rmSync(minimalDir, {recursive: true, force: true});
}
