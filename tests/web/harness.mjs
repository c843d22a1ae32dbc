// The web viewer in a real browser: the site served by a local server, headless
// Chromium (the system's) driven over the DevTools protocol, input sent as trusted
// input events, and what is on screen read from screenshots and compared with the
// frames as libjpeg-turbo decodes them on the desktop (reference_frames.cpp).
//
// Passes of the frame loop are bounded by the page's wake-ups, the animation frames and
// timers that fire in it: every pass waits for one or the other, a new picture or not,
// and a pass that shows a new picture waits for an animation frame (as the X11 suite
// counts Present completions). Waits are polls with generous deadlines; nothing here
// waits a fixed time for something to have happened.
import assert from 'node:assert/strict';
import {readFileSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {PNG} from 'pngjs';
export {PNG};
import puppeteer from 'puppeteer-core';

import {serve} from '../../window/web/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const siteDir = process.env.SF_WEB_SITE || join(here, '../../build-web/site');
export const framesDir = join(here, '../../frames');
export const referenceDir =
  process.env.SF_WEB_REFERENCE || join(here, '../../build/tests/web/reference');

export const kFrames = 18;
export const kBackground = -2; // the interior before the first frame
export const kUnknown = -1; // anything else: half-drawn, scaled, blended, wrong colours
export const kTitle =
  'ZAV Straight Four             Use: SpaceBar + - / * mouse , .        ESC to Quit';
export const kClientWidth = 516;
export const kClientHeight = 386;
export const kInterior = 2; // the border's width: the picture's top-left
export const kFrameWidth = 512;
export const kFrameHeight = 384;
export const kPatience = 30000;

// The switches every headless run here needs: root needs --no-sandbox, and this
// machine has no GPU and no network. Headless Chromium also builds the address bar's
// pop-up, a web page of its own, for every new window: a second renderer busy for about
// a second beside the page under test, on two cores.
export const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--force-color-profile=srgb',
  '--hide-scrollbars',
  '--mute-audio',
  '--disable-smooth-scrolling',
  '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,WebUIOmniboxFullPopup,PreloadTopChromeWebUI',
];

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'sf-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
    userDataDir: profile,
    protocolTimeout: 120000,
    defaultViewport: null, // each page's screen is set by ViewerPage
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, {recursive: true, force: true});
    },
  };
}

// The site on a fresh local server, for one test file.
export async function startSite() {
  const {server, listening} = serve(siteDir);
  const url = await listening;
  return {url, close: () => new Promise(resolve => server.close(resolve))};
}

// The 18 frames of a stereo mode as the desktop shows them, RGB, Image1 first.
const catalogs = new Map();
export function catalog(mode = 'cross') {
  if (!catalogs.has(mode)) {
    const bytes = readFileSync(join(referenceDir, `${mode}.rgb`));
    const size = kFrameWidth * kFrameHeight * 3;
    assert.equal(bytes.length, size * kFrames, `${mode}.rgb holds 18 frames`);
    const frames = [];
    for (let i = 0; i < kFrames; ++i) frames.push(bytes.subarray(i * size, (i + 1) * size));
    catalogs.set(mode, frames);
  }
  return catalogs.get(mode);
}

// The frames of a mode that shows two pictures of each in turn (wiggle): frame f is
// either of `first[f]` and `second[f]`.
export function alternating(first, second) {
  return first.map((picture, f) => [picture, second[f]]);
}

// Every stereo mode, in the selector's and F2's order.
export const kStereoModes = [
  'cross',
  'parallel',
  'anaglyph',
  'anaglyph-gray',
  'green-magenta',
  'amber-blue',
  'left',
  'right',
  'wiggle',
  'rows',
  'columns',
  'checkerboard',
  'side-by-side-half',
  'top-bottom-half',
];

// What a mode shows at its default settings, at scale 1 from the picture's top-left:
// for wiggle, either eye's view.
export function stereoFrames(mode) {
  return mode === 'wiggle' ? alternating(catalog('wiggle'), catalog('wiggle-swap')) : catalog(mode);
}

// Which frame `rgb` is: its index when every channel of every pixel is within 1 of that
// frame's, or of one of its pictures where `frames[f]` lists several (browsers' JPEG
// decoders may round differently from libjpeg-turbo's), kBackground, or kUnknown.
export function identify(rgb, frames) {
  if (!rgb) return kUnknown;
  const near = frame => {
    if (frame.length !== rgb.length) return false;
    for (let i = 0; i < rgb.length; ++i) {
      const d = rgb[i] - frame[i];
      if (d > 1 || d < -1) return false;
    }
    return true;
  };
  for (let f = 0; f < frames.length; ++f) {
    if ((Array.isArray(frames[f]) ? frames[f] : [frames[f]]).some(near)) return f;
  }
  return rgb.every(v => v === 0xc0) ? kBackground : kUnknown;
}

// Steps from one frame to the next as the engine turns it: +1 forward, -1 back.
export function stepBetween(from, to) {
  const forward = (((to - from) % kFrames) + kFrames) % kFrames;
  return forward > kFrames / 2 ? forward - kFrames : forward;
}

// Counts the page's wake-ups (its timers and animation frames), and notes when each
// new picture went up: a task that drew a picture on a canvas of the page, or on the
// offscreen surface a canvas shows, once however many it drew.
function countWakeUps() {
  const request = window.requestAnimationFrame.bind(window);
  const setTimer = window.setTimeout.bind(window);
  const setRepeating = window.setInterval.bind(window);
  const times = [];
  let wakeUps = 0;
  window.sfRefreshTimes = times;
  window.sfWakeUps = () => wakeUps;
  window.requestAnimationFrame = callback =>
    request(time => {
      ++wakeUps;
      callback(time);
    });
  for (const [name, set] of [
    ['setTimeout', setTimer],
    ['setInterval', setRepeating],
  ]) {
    window[name] = (callback, ...rest) =>
      set(
        (...args) => {
          ++wakeUps;
          callback(...args);
        },
        ...rest,
      );
  }
  const surfaces = new WeakSet();
  const transfer = HTMLCanvasElement.prototype.transferControlToOffscreen;
  HTMLCanvasElement.prototype.transferControlToOffscreen = function () {
    const surface = transfer.call(this);
    surfaces.add(surface);
    return surface;
  };
  let drawing = false;
  for (const context of [CanvasRenderingContext2D, OffscreenCanvasRenderingContext2D]) {
    const drawImage = context.prototype.drawImage;
    context.prototype.drawImage = function (...args) {
      const shown = this.canvas instanceof HTMLCanvasElement || surfaces.has(this.canvas);
      if (shown && !drawing) {
        drawing = true;
        times.push(performance.now());
        queueMicrotask(() => {
          drawing = false;
        });
      }
      return drawImage.apply(this, args);
    };
  }
}

export class ViewerPage {
  // Opens the viewer at `query` ('?stereo=left') with `scale` device pixels per CSS
  // pixel, and waits until its canvas has been sized.
  // With `record`, every frame the page's compositor makes is kept from the start, as
  // the screen would show it (see recorded()). In a fresh browser context of its own
  // unless given `context` (a later visit of the same browser's, whose context outlives
  // the page). `screen`: the view's [width, height] in CSS pixels from the start,
  // 1200 x 900 unless given.
  static async open(
    browser,
    site,
    {query = '', ratio = 1, screen = [1200, 900], touch = false, before, record, context} = {},
  ) {
    const page = await (context ?? (await browser.createBrowserContext())).newPage();
    const viewer = new ViewerPage(context ? null : page.browserContext(), page, ratio);
    viewer.errors = [];
    page.on('pageerror', error => viewer.errors.push(String(error)));
    // The screen is emulated through the same session that takes the screenshots:
    // Chromium puts a session's own emulation back after each capture.
    viewer.cdp = await page.createCDPSession();
    await viewer.setScreen(...screen);
    if (touch) {
      await viewer.cdp.send('Emulation.setTouchEmulationEnabled', {
        enabled: true,
        maxTouchPoints: 1,
      });
    }
    await page.evaluateOnNewDocument(countWakeUps);
    if (before) await before(page);
    if (record) {
      await viewer.setScreen(800, 440); // small frames, quick to send, the picture whole
      viewer.screencast = [];
      viewer.cdp.on('Page.screencastFrame', ({data, sessionId}) => {
        viewer.cdp.send('Page.screencastFrameAck', {sessionId}).catch(() => {});
        viewer.screencast.push(data);
      });
      await viewer.cdp.send('Page.startScreencast', {format: 'png', everyNthFrame: 1});
    }
    await page.goto(site.url + query, {waitUntil: 'load'});
    return viewer;
  }

  constructor(context, page, ratio) {
    this.context = context;
    this.page = page;
    this.ratio = ratio;
    // What the viewer draws at: unless a test says, the canvas's own, read with its box.
    this.scale = null;
    // The picture's top-left in the canvas's device pixels, where it is not inside the
    // border at the canvas's top-left (full screen).
    this.origin = null;
    this.frames = catalog('cross');
    this.devicePixels = false;
    this.box = null;
  }

  async close() {
    await (this.context ?? this.page).close();
  }

  // A view of `width` x `height` CSS pixels at this page's device pixel ratio.
  async setScreen(width, height) {
    await this.cdp.send('Emulation.setDeviceMetricsOverride', {
      width,
      height,
      deviceScaleFactor: this.ratio,
      mobile: false,
    });
  }

  // The canvas's place on the page, in CSS pixels, once the viewer has sized it.
  async canvasBox() {
    if (!this.box) {
      await this.page.waitForFunction(
        () => document.title.startsWith('ZAV') || !document.getElementById('said').hidden,
        {timeout: kPatience, polling: 50},
      );
      const [box, backing] = await this.page.evaluate(() => {
        const canvas = document.getElementById('picture');
        const box = canvas.getBoundingClientRect();
        // The size the program gave its drawing surface: a canvas that hands its drawing
        // to an offscreen surface takes that size only once a frame drawn at it is shown.
        const surface = window.Module?.surface || canvas;
        return [{x: box.x, y: box.y, width: box.width, height: box.height}, surface.width];
      });
      this.box = box;
      this.scale ??= backing / kClientWidth;
    }
    return this.box;
  }

  // A screenshot of `width` x `height` CSS pixels at (x, y) of the canvas, as RGBA
  // device pixels.
  async grab(x, y, width, height) {
    const box = await this.canvasBox();
    const {data} = await this.cdp.send('Page.captureScreenshot', {
      format: 'png',
      clip: {x: box.x + x, y: box.y + y, width, height, scale: 1},
      captureBeyondViewport: false,
      optimizeForSpeed: true,
    });
    return PNG.sync.read(Buffer.from(data, 'base64'));
  }

  // The picture's device pixels as a PNG: kFrameWidth x kFrameHeight times the scale
  // from its top-left.
  async pictureGrab() {
    const box = await this.canvasBox();
    const [left, top] = this.origin ?? [kInterior * this.scale, kInterior * this.scale];
    // From the view's top-left, so that the clip starts on a device pixel whatever the
    // ratio: the picture's own edges need not lie on a whole CSS pixel.
    const x0 = Math.round(box.x * this.ratio) + left;
    const y0 = Math.round(box.y * this.ratio) + top;
    const s = this.scale;
    const {data} = await this.cdp.send('Page.captureScreenshot', {
      format: 'png',
      clip: {
        x: 0,
        y: 0,
        width: Math.ceil((x0 + kFrameWidth * s) / this.ratio),
        height: Math.ceil((y0 + kFrameHeight * s) / this.ratio),
        scale: 1,
      },
      captureBeyondViewport: false,
      optimizeForSpeed: true,
    });
    const full = PNG.sync.read(Buffer.from(data, 'base64'));
    assert.ok(full.width >= x0 + kFrameWidth * s, 'the whole picture is in the view');
    const png = new PNG({width: kFrameWidth * s, height: kFrameHeight * s});
    PNG.bitblt(full, png, x0, y0, kFrameWidth * s, kFrameHeight * s, 0, 0);
    return png;
  }

  // Every device pixel of the picture, RGB, row by row: for a picture woven in the
  // screen's own pixels, which are no blocks.
  async devicePicture() {
    const png = await this.pictureGrab();
    const rgb = new Uint8Array(png.width * png.height * 3);
    for (let i = 0; i < png.width * png.height; ++i) {
      rgb.set(png.data.subarray(i * 4, i * 4 + 3), i * 3);
    }
    return rgb;
  }

  // The picture's pixels, one RGB triple per frame pixel; nothing when a frame pixel is
  // not a block of scale x scale device pixels all of one colour.
  async picture() {
    const png = await this.pictureGrab();
    const s = this.scale;
    const rgb = new Uint8Array(kFrameWidth * kFrameHeight * 3);
    for (let y = 0; y < kFrameHeight; ++y) {
      for (let x = 0; x < kFrameWidth; ++x) {
        const at = (y * s * png.width + x * s) * 4;
        for (let dy = 0; dy < s; ++dy) {
          for (let dx = 0; dx < s; ++dx) {
            const other = ((y * s + dy) * png.width + x * s + dx) * 4;
            for (let c = 0; c < 3; ++c) {
              if (png.data[other + c] !== png.data[at + c]) return null;
            }
          }
        }
        const to = (y * kFrameWidth + x) * 3;
        rgb[to] = png.data[at];
        rgb[to + 1] = png.data[at + 1];
        rgb[to + 2] = png.data[at + 2];
      }
    }
    return rgb;
  }

  // The pictures of the frames recorded so far, each change once: frame numbers,
  // kBackground or kUnknown. Frames the page made while the last one was being sent
  // are not among them: a picture that stays up for a while is.
  async recorded() {
    await this.cdp.send('Page.stopScreencast');
    const box = await this.canvasBox();
    const seen = [];
    for (const data of this.screencast) {
      const png = PNG.sync.read(Buffer.from(data, 'base64'));
      const rgb = new Uint8Array(kFrameWidth * kFrameHeight * 3);
      for (let y = 0; y < kFrameHeight; ++y) {
        for (let x = 0; x < kFrameWidth; ++x) {
          const from = ((box.y + kInterior + y) * png.width + box.x + kInterior + x) * 4;
          rgb.set(png.data.subarray(from, from + 3), (y * kFrameWidth + x) * 3);
        }
      }
      const frame = identify(rgb, this.frames);
      if (seen.at(-1) !== frame) seen.push(frame);
    }
    return seen;
  }

  // The frame on screen now: 0 to 17, kBackground or kUnknown. With `devicePixels`
  // the frames are pictures of the screen's pixels (at this.scale), compared pixel for
  // pixel.
  async shown() {
    return identify(await (this.devicePixels ? this.devicePicture() : this.picture()), this.frames);
  }

  // How many times the page has woken so far: at least as many as the loop's passes.
  async wakeUps() {
    return this.page.evaluate(() => window.sfWakeUps());
  }

  // How many new pictures have gone up: one for each pass of a run.
  async refreshes() {
    return this.page.evaluate(() => window.sfRefreshTimes.length);
  }

  async refreshTimes() {
    return this.page.evaluate(() => window.sfRefreshTimes.slice());
  }

  // Waits until the frame loop runs: a frame other than Image1 shows.
  async waitForLoop() {
    const deadline = Date.now() + kPatience;
    let frame = await this.shown();
    while (frame < 1) {
      assert.ok(Date.now() < deadline, `the frame loop did not start (shown: ${frame})`);
      frame = await this.shown();
    }
    return frame;
  }

  // The frames seen, each change once, until `enough` of them.
  async watch(enough) {
    const seen = [];
    const deadline = Date.now() + kPatience;
    while (seen.length < enough) {
      assert.ok(Date.now() < deadline, `only ${seen.join(', ')} seen`);
      const frame = await this.shown();
      if (seen.at(-1) !== frame) seen.push(frame);
    }
    return seen;
  }

  // Follows a run for at least `passes` passes from its first change on: each change
  // moves the picture in `direction`, by no more frames than the page woke between the
  // samples. (A screenshot shows at least what was drawn before it was asked for, and
  // at most what was drawn before it came.)
  async expectRun(direction, passes) {
    const deadline = Date.now() + kPatience;
    const first = await this.shown();
    let counted = await this.wakeUps();
    let last = first;
    let lastAtLeast = counted; // wake-ups before `last` was first seen
    while (last === first || last < 0) {
      assert.ok(Date.now() < deadline, `the picture never moved from frame ${first}`);
      lastAtLeast = counted;
      last = await this.shown();
      counted = await this.wakeUps();
    }
    let followed = 0;
    while (followed < passes) {
      assert.ok(Date.now() < deadline, `the run stopped after ${followed} frames`);
      const atLeast = counted;
      const now = await this.shown();
      counted = await this.wakeUps();
      assert.ok(now >= 0, `not a built-in frame: ${now}`);
      if (now === last) continue;
      const moved = ((((now - last) * direction) % kFrames) + kFrames) % kFrames;
      assert.ok(
        moved >= 1 && moved <= counted - lastAtLeast,
        `from ${last} to ${now} in at most ${counted - lastAtLeast} passes`,
      );
      followed += moved;
      last = now;
      lastAtLeast = atLeast;
    }
  }

  // The frame once the engine stands still: the same frame through enough wake-ups of
  // the page for 8 passes, which would have moved a running engine 8 frames, however
  // slow the machine. So a stopped engine is told from a slow one by what it shows.
  async waitStill() {
    // A pass wakes the page at least once, for the clock's wait, and at times for the
    // display's refresh too (an animation frame, or a timer standing for one).
    const kStillWakeUps = 2 * 8;
    const deadline = Date.now() + kPatience;
    let since = await this.wakeUps();
    let frame = await this.shown();
    for (;;) {
      assert.ok(Date.now() < deadline, 'the picture never stood still');
      const wakeUps = await this.wakeUps();
      const now = await this.shown();
      if (now !== frame) {
        frame = now;
        since = wakeUps;
      } else if (wakeUps - since >= kStillWakeUps) {
        assert.ok(frame >= 0, `still, but not on a built-in frame: ${frame}`);
        return frame;
      }
    }
  }

  // What the page says in words, as rendered.
  async text() {
    return this.page.evaluate(() => document.body.innerText);
  }

  async waitForText(pattern) {
    await this.page.waitForFunction(
      source => new RegExp(source).test(document.body.innerText),
      {timeout: kPatience, polling: 50},
      pattern.source,
    );
    return this.text();
  }

  // --- Input, as trusted events. Positions are the canvas's CSS pixels. ---

  async type(key) {
    await this.page.keyboard.press(key);
  }

  async mouse(type, x, y, {button = 'left', buttons = 0, clickCount = 1} = {}) {
    const box = await this.canvasBox();
    await this.cdp.send('Input.dispatchMouseEvent', {
      type,
      x: box.x + x,
      y: box.y + y,
      button: type === 'mouseMoved' && !buttons ? 'none' : button,
      buttons,
      clickCount,
    });
  }

  async moveTo(x, y, buttons = 0) {
    await this.mouse('mouseMoved', x, y, {buttons});
  }

  async click(x, y, clickCount = 1) {
    await this.mouse('mousePressed', x, y, {buttons: 1, clickCount});
    await this.mouse('mouseReleased', x, y, {clickCount});
  }

  async doubleClick(x, y) {
    await this.click(x, y, 1);
    await this.click(x, y, 2);
  }

  // `timestamp` (seconds since the epoch) is when the touch happened, where the test
  // says, for gestures that the browser recognises by their timing.
  async touch(type, x, y, timestamp) {
    const box = await this.canvasBox();
    await this.cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: type === 'touchEnd' ? [] : [{x: box.x + x, y: box.y + y}],
      ...(timestamp ? {timestamp} : {}),
    });
  }

  // A tap, quick by its timestamps however slowly it is delivered.
  async tap(x, y) {
    const start = Date.now() / 1000;
    await this.touch('touchStart', x, y, start);
    await this.touch('touchEnd', x, y, start + 0.05);
  }

  // A finger put down at the first point, moved through the others and lifted at the
  // last, slowly enough by its timestamps to be no tap.
  async drag(...points) {
    const start = Date.now() / 1000;
    for (const [i, [x, y]] of points.entries()) {
      await this.touch(i === 0 ? 'touchStart' : 'touchMove', x, y, start + 0.1 * i);
    }
    await this.touch('touchEnd', ...points.at(-1), start + 0.1 * points.length);
  }

  // Two quick taps, quick by their timestamps however slowly they are delivered.
  async doubleTap(x, y) {
    const start = Date.now() / 1000;
    for (let i = 0; i < 2; ++i) {
      await this.touch('touchStart', x, y, start + 0.1 * i);
      await this.touch('touchEnd', x, y, start + 0.1 * i + 0.05);
    }
  }
}

// The picture's top-left corner in CSS pixels, at the viewer's default scale.
export function pictureAt(x, y) {
  return [kInterior + x, kInterior + y];
}
