// The page's half of the web backend: the canvas and the pictures drawn on it, the
// input queue, the display refreshes and the lines said on the page. The C++ half
// (web_platform.cpp) calls in; nothing here calls out into WebAssembly, so no DOM event
// runs program code while the frame loop is suspended in one of its waits. Included
// ahead of the emscripten runtime (--pre-js), in its scope.

var SFPage = {
  canvas: null,
  context: null,
  pictures: new Map(),
  nextPicture: 1,
  // Native events for the next pump, each [kind, ...fields] (web_platform.cpp).
  events: [],
  listeners: [],
  ratio: 1,
  // The frame waiting for the next animation frame, the request made for it, whoever
  // waits to hear of it, and what the page knows of the display's refreshes.
  presented: null,
  refreshRequest: 0,
  refreshWaiter: null,
  lastRefresh: 0,
  refreshPeriod: 1000 / 60,
  quietRefresh: 0,
  timers: new Set(),
  pointerType: '',
  over: false,
  // Full screen: as the viewer last asked, as last asked of the browser, what an ask on
  // its way is for (null when none is), and what the viewer last heard.
  fullScreenWanted: false,
  fullScreenAsked: false,
  fullScreenPending: null,
  fullScreen: false,
  // The canvas's size on the page, which full screen leaves to come back to.
  pageSize: [0, 0],

  dpi() {
    return 96 * (window.devicePixelRatio || 1);
  },

  element(id) {
    return document.getElementById(id);
  },

  open(title, width, height, background) {
    document.title = title;
    // The keys as the title lists them, after the program's name.
    this.element('keys').textContent = title.split(/ {2,}/).slice(1).join('    ');
    this.canvas = this.element('picture');
    this.context = this.canvas.getContext('2d', {alpha: false});
    this.setSize(width, height, false);
    this.fill(background, 0, 0, width, height);
    this.canvas.hidden = false;
    this.listen();
    this.canvas.focus();
  },

  setSize(width, height, damaged = true) {
    this.pageSize = [width, height];
    // In full screen the canvas is the screen's size: an ask that comes late from the
    // last time the page was left waits for the way back.
    if (this.fullScreen) return;
    const canvas = this.canvas;
    // A new size clears the canvas and makes its pixels again: not when it has that
    // size already, as it has when the page opens at the default scale.
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // Exactly one device pixel per canvas pixel: the CSS size is the backing store's
    // divided by the ratio.
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    // A new size resets the context; frame pixels are blocks, never smoothed.
    this.context.imageSmoothingEnabled = false;
    this.relaidOut();
    if (damaged) this.events.push([5]);
  },

  colour(rgb) {
    return '#' + (rgb & 0xffffff).toString(16).padStart(6, '0');
  },

  fill(rgb, x, y, width, height) {
    this.context.fillStyle = this.colour(rgb);
    this.context.fillRect(x, y, width, height);
  },

  // The browser's JPEG decoder, as decode_browser.cpp asks for it: R, G, B, A bytes at
  // `out`. Colour management and premultiplication are off: the pixels are the stream's
  // own, as libjpeg-turbo gives them on the desktop.
  async decodeJpeg(jpeg, size, out, reason, reasonSize, sizeOut) {
    const bytes = HEAPU8.subarray(jpeg, jpeg + size); // the Blob copies them
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/jpeg'}), {
        colorSpaceConversion: 'none',
        premultiplyAlpha: 'none',
      });
    } catch (error) {
      stringToUTF8(String((error && error.message) || error), reason, reasonSize);
      return 1;
    }
    const width = bitmap.width;
    const height = bitmap.height;
    if (width !== 512 || height !== 384) {
      bitmap.close();
      HEAP32[sizeOut >> 2] = width;
      HEAP32[(sizeOut >> 2) + 1] = height;
      return 2;
    }
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    // The bytes as they come, R, G, B, A; the heap may have grown while the decoder
    // ran, so its view is taken only now.
    HEAPU8.set(context.getImageData(0, 0, width, height).data, out);
    return 0;
  },

  // Takes `width` x `height` pixels of R, G, B, A bytes at `rgba`.
  takePicture(rgba, width, height) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    const picture = new OffscreenCanvas(width, height);
    picture
      .getContext('2d', {alpha: false})
      .putImageData(new ImageData(bytes, width, height), 0, 0);
    const id = this.nextPicture++;
    this.pictures.set(id, picture);
    return id;
  },

  dropPicture(id) {
    const picture = this.pictures.get(id);
    if (!picture) return;
    picture.width = picture.height = 0; // its pixels go now, not at the next collection
    this.pictures.delete(id);
  },

  draw(id, x, y, scale) {
    const picture = this.pictures.get(id);
    this.context.drawImage(picture, x, y, picture.width * scale, picture.height * scale);
  },

  // A frame goes up in the next animation frame, so at most one per display refresh,
  // and a hidden page draws nothing until it is shown again.
  present(id, x, y, scale) {
    // Placed for the canvas as the viewer last heard of it: not drawn when the canvas
    // has changed since (see relaidOut), and the viewer is yet to hear of it.
    this.presented = this.events.some(e => e[0] === 5 || e[0] === 8) ? null : [id, x, y, scale];
    if (this.refreshRequest || this.over) return;
    this.refreshRequest = requestAnimationFrame(time => {
      this.refreshRequest = 0;
      this.sawRefresh(time);
      if (this.presented) this.draw(...this.presented);
      this.presented = null;
      this.refreshCame();
    });
  },

  // The refreshes seen so far tell when the next one comes: they are a whole number of
  // periods apart, and the shortest gap between two seen close together is the period.
  sawRefresh(time) {
    const gap = time - this.lastRefresh;
    if (gap > 4 && gap < this.refreshPeriod * 1.5) this.refreshPeriod = gap;
    this.lastRefresh = time;
  },

  // The next display refresh without a new frame: by the clock, from the refreshes seen,
  // since asking for an animation frame would make the browser produce one, and its
  // work is most of what a page at rest costs.
  askRefresh() {
    if (this.refreshRequest || this.over) return;
    const now = performance.now();
    const periods = Math.max(1, Math.ceil((now - this.lastRefresh) / this.refreshPeriod));
    this.quietRefresh = this.lastRefresh + periods * this.refreshPeriod;
  },

  refreshCame() {
    this.quietRefresh = 0;
    const waiter = this.refreshWaiter;
    this.refreshWaiter = null;
    if (waiter) waiter(1);
  },

  refreshPending() {
    return this.refreshRequest || this.quietRefresh > performance.now() ? 1 : 0;
  },

  awaitRefresh(milliseconds) {
    return new Promise(resolve => {
      const quiet = !this.refreshRequest;
      const wait = quiet
        ? Math.min(milliseconds, this.quietRefresh - performance.now())
        : milliseconds;
      const timer = this.after(wait, () => {
        this.refreshWaiter = null;
        if (quiet && performance.now() >= this.quietRefresh) {
          this.quietRefresh = 0;
          resolve(1);
        } else {
          resolve(0);
        }
      });
      this.refreshWaiter = came => {
        this.cancel(timer);
        resolve(came);
      };
    });
  },

  sleep(milliseconds) {
    return new Promise(resolve => this.after(milliseconds, resolve));
  },

  // A timer the end of the program can cancel.
  after(milliseconds, then) {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      then();
    }, milliseconds);
    this.timers.add(timer);
    return timer;
  },

  cancel(timer) {
    clearTimeout(timer);
    this.timers.delete(timer);
  },

  nextEvent(out) {
    const event = this.events.shift();
    if (!event) return 0;
    for (let i = 1; i < event.length; ++i) HEAPF64[(out >> 3) + i - 1] = event[i];
    return event[0];
  },

  // --- Input. ---

  on(target, type, handler, options) {
    target.addEventListener(type, handler, options);
    this.listeners.push([target, type, handler, options]);
  },

  listen() {
    const canvas = this.canvas;
    this.on(canvas, 'keydown', e => this.key(e));
    this.on(canvas, 'pointerdown', e => this.pointerDown(e));
    this.on(canvas, 'pointerup', e => this.pointerUp(e));
    this.on(canvas, 'pointercancel', e => this.pointerCancel(e));
    this.on(canvas, 'pointermove', e => this.pointerMove(e));
    this.on(canvas, 'mousedown', e => this.mouseButton(e, true));
    this.on(canvas, 'mouseup', e => this.mouseButton(e, false));
    this.on(canvas, 'dblclick', e => this.doubleTap(e));
    this.on(canvas, 'contextmenu', e => e.preventDefault());
    this.on(canvas, 'contextrestored', () => this.events.push([5]));
    this.on(window, 'resize', () => this.resized());
    this.on(document, 'fullscreenchange', () => this.fullScreenChanged());
    this.watchDensity();
  },

  // Characters as the desktop's keyboard gives them: one code point a key press and
  // each auto-repeat; shortcuts with Ctrl or the system key stay the browser's.
  key(e) {
    if (e.isComposing) return;
    // F1 (the keys panel), F2 (the next stereo mode) and F11 (full screen) are the
    // viewer's, not the browser's help page and its full screen of the whole page.
    const fn = /^F(1|2|11)$/.exec(e.key);
    if (fn) {
      e.preventDefault();
      this.events.push([7, Number(fn[1])]);
      return;
    }
    let code = -1;
    if (e.key === 'Escape') {
      code = 27;
    } else if ([...e.key].length === 1) {
      const shortcut = (e.ctrlKey || e.metaKey) && !e.getModifierState('AltGraph');
      if (!shortcut) code = e.key.codePointAt(0);
    }
    if (code < 0) return;
    e.preventDefault(); // no scrolling on space, no find bar on "/"
    this.events.push([1, code]);
  },

  // A pointer position in canvas (device) pixels from its top-left, negative or past
  // its edges while the pointer is captured.
  at(e) {
    const box = this.canvas.getBoundingClientRect();
    return [
      Math.floor(((e.clientX - box.left) * this.canvas.width) / box.width),
      Math.floor(((e.clientY - box.top) * this.canvas.height) / box.height),
    ];
  },

  // Pointer buttons as the handlers number them: left 1, right 2, middle 4, as
  // PointerEvent.buttons does; PointerEvent.button counts 0 left, 1 middle, 2 right.
  buttonBit(button) {
    return [1, 4, 2][button] || 0;
  },

  // Every pointer is held by the canvas from a press until its release, wherever it
  // goes meanwhile, beyond the canvas or the browser's window.
  pointerDown(e) {
    if (!e.isPrimary) return; // a second finger is no second pointer of the desktop
    this.canvas.setPointerCapture(e.pointerId);
    this.canvas.focus();
    this.pointerType = e.pointerType;
    // A touch or a pen press: a tap is a click. (A mouse's buttons come from
    // mousedown, which counts clicks.)
    if (e.pointerType !== 'mouse') this.press(e, 1);
  },

  pointerUp(e) {
    if (e.isPrimary && e.pointerType !== 'mouse') this.release(e);
  },

  // The browser took a touch away (a system gesture): let go of it off the picture,
  // so that it makes no click.
  pointerCancel(e) {
    if (e.isPrimary && e.pointerType !== 'mouse') this.events.push([3, 1, -1, -1]);
  },

  pointerMove(e) {
    if (!e.isPrimary) return;
    const [x, y] = this.at(e);
    const shift = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
    this.events.push([4, x, y, e.buttons & 7, shift]);
  },

  // A mouse button, with the browser's count of quick presses (UIEvent.detail), which
  // follows the system's double-click time and distance as a desktop program does:
  // the second press of a double-click ends the viewer at once.
  mouseButton(e, down) {
    if (this.pointerType !== 'mouse') return; // the mouse events a tap makes after it
    if (e.button === 1) e.preventDefault(); // no autoscroll on a middle press
    if (down) {
      this.press(e, e.detail);
    } else {
      this.release(e);
    }
  },

  // A touch screen's double tap, as the browser recognises it once the second tap is
  // over: the double-click.
  doubleTap(e) {
    if (this.pointerType === 'mouse') return; // counted at its second press
    this.press(e, 2);
  },

  press(e, clicks) {
    const bit = this.buttonBit(e.button);
    const [x, y] = this.at(e);
    if (bit) this.events.push([2, bit, x, y, clicks, Math.round(e.timeStamp)]);
  },

  release(e) {
    const bit = this.buttonBit(e.button);
    const [x, y] = this.at(e);
    if (bit) this.events.push([3, bit, x, y]);
  },

  // --- Full screen: the canvas alone, through the Fullscreen API. ---

  setFullScreen(on) {
    this.fullScreenWanted = on;
    this.settleFullScreen();
  },

  // The browser enters and leaves full screen one step at a time, each a promise: an ask
  // made while one is on its way waits for it, and only the last one wanted is made.
  // Entering is asked for by a key press a moment ago, which is what lets a page take
  // the screen; a refusal (an embedding frame that does not allow it, say) leaves the
  // page as it was, and the viewer starts from there again.
  settleFullScreen() {
    if (this.over || this.fullScreenPending !== null) return;
    const on = this.fullScreenWanted;
    if (on === (document.fullscreenElement === this.canvas)) return;
    this.fullScreenPending = on;
    this.fullScreenAsked = on;
    const done = () => {
      this.fullScreenPending = null;
      this.settleFullScreen();
    };
    const refused = () => {
      this.fullScreenAsked = document.fullscreenElement === this.canvas;
      if (this.fullScreenWanted === on) this.setBySystem(!on);
      done();
    };
    if (on) {
      this.canvas.requestFullscreen({navigationUI: 'hide'}).then(done, refused);
    } else {
      document.exitFullscreen().then(done, refused);
    }
  },

  // The browser's own choice, which the viewer's next ask starts from.
  setBySystem(on) {
    this.fullScreenWanted = on;
    this.events.push([9, on ? 1 : 0]);
  },

  // In or out, however it happened: by the viewer's key, or by the browser (its Escape
  // key, its own controls) when it is not what was last asked of it.
  fullScreenChanged() {
    if (this.over) return;
    const full = document.fullscreenElement === this.canvas;
    if (full === this.fullScreen) return;
    this.fullScreen = full;
    if (this.fullScreenPending === null && full !== this.fullScreenAsked) {
      this.fullScreenAsked = full;
      this.setBySystem(full);
    }
    if (full) {
      this.fillScreen(true);
    } else {
      // Back on the page at the canvas's own size, which the viewer then need not ask.
      this.setSize(...this.pageSize, false);
      this.events.push([8, this.canvas.width, this.canvas.height, 0]);
    }
    this.settleFullScreen();
  },

  // The browser stretches the canvas over the whole screen; its backing store becomes
  // the screen's device pixels, so that the viewer draws them one for one.
  // `entered`: the viewer hears of it even when the screen is the canvas's own size.
  fillScreen(entered) {
    const box = this.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(box.width * ratio);
    const height = Math.round(box.height * ratio);
    if (width === this.canvas.width && height === this.canvas.height && !entered) return;
    this.canvas.width = width;
    this.canvas.height = height;
    this.context.imageSmoothingEnabled = false;
    this.relaidOut();
    this.events.push([8, width, height, 1]);
  },

  // A frame waiting for the next animation frame was placed for the canvas as it was:
  // it is not drawn. The viewer, told of the change, paints the whole canvas anew, that
  // frame included; the animation frame still comes, as the viewer waits for it.
  relaidOut() {
    this.presented = null;
  },

  resized() {
    if (this.over) return;
    if (this.fullScreen) this.fillScreen(false);
    this.densityChanged();
  },

  // The page moved to a screen of another density, or was zoomed: a media query on the
  // ratio tells of the one, a resize of the other.
  watchDensity() {
    this.ratio = window.devicePixelRatio || 1;
    const query = matchMedia('(resolution: ' + this.ratio + 'dppx)');
    query.addEventListener('change', () => this.densityChanged(), {once: true});
  },

  densityChanged() {
    if (this.over || (window.devicePixelRatio || 1) === this.ratio) return;
    this.events.push([6, this.dpi()]);
    this.watchDensity();
  },

  // --- What the page says. ---

  say(lines, kind) {
    if (document.readyState === 'loading') {
      // stopped before the page has been read
      document.addEventListener('DOMContentLoaded', () => this.say(lines, kind), {once: true});
      return;
    }
    const said = this.element('said');
    said.replaceChildren();
    said.className = kind;
    for (const line of lines) {
      const p = document.createElement(kind === 'information' ? 'pre' : 'p');
      p.textContent = line;
      said.append(p);
    }
    said.hidden = false;
  },

  tell(text, error) {
    if (error) {
      this.say(text.split('\n'), 'error');
    } else {
      this.say([text], 'information');
    }
  },

  // The program is over: nothing of it runs again, and its pictures are let go.
  finish(exitCode, told) {
    this.over = true;
    for (const listener of this.listeners) listener[0].removeEventListener(...listener.slice(1));
    this.listeners = [];
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (this.refreshRequest) cancelAnimationFrame(this.refreshRequest);
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    for (const id of [...this.pictures.keys()]) this.dropPicture(id);
    this.events = [];
    this.presented = null;
    if (this.canvas) {
      this.canvas.hidden = true;
      this.canvas.width = this.canvas.height = 0;
    }
    if (exitCode === 2) {
      this.element('said').append(
        this.line(
          'On this page the options go in the address: ?scale=2&stereo=anaglyph; ?help lists them.',
        ),
      );
    } else if (!told) {
      this.say(['The viewer has ended. Reload the page to start it again.'], 'ended');
    }
  },

  line(text) {
    const p = document.createElement('p');
    p.textContent = text;
    return p;
  },

  // --- The address's query as command-line arguments. ---

  queryArguments() {
    if (!this.query) {
      const decode = text => {
        try {
          return decodeURIComponent(text.replace(/\+/g, ' '));
        } catch {
          return text; // a stray "%": shown as typed
        }
      };
      this.query = location.search
        .slice(1)
        .split('&')
        .filter(part => part !== '')
        .map(part => {
          const equals = part.indexOf('=');
          if (equals < 0) return '--' + decode(part);
          return '--' + decode(part.slice(0, equals)) + '=' + decode(part.slice(equals + 1));
        });
    }
    return this.query;
  },

  // Copies argument `index` into `size` bytes at `buffer`, NUL included; returns its
  // length in UTF-8 bytes.
  queryArgument(index, buffer, size) {
    const text = this.queryArguments()[index];
    if (size > 0) stringToUTF8(text, buffer, size);
    return lengthBytesUTF8(text);
  },
};

// The program's code as index.html began compiling it while the page loaded (fetched
// here when it did not), made an instance of for the runtime.
Module['instantiateWasm'] = (imports, receive) => {
  const compiled =
    Module['compiled'] ||
    fetch(locateFile('straight-four.wasm'))
      .then(response => response.arrayBuffer())
      .then(bytes => WebAssembly.compile(bytes));
  // A page opened from a file is refused its program by the browser with a bare
  // "Failed to fetch", which says nothing of what to do instead.
  const why = error =>
    location.protocol === 'file:' && error instanceof TypeError
      ? 'browsers do not let a page opened from a file read its program; serve the site over http ' +
        '(./dev web serve) and open it there'
      : String((error && error.message) || error);
  compiled
    .then(module =>
      WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)),
    )
    .catch(error => abort('cannot load straight-four.wasm: ' + why(error)))
    .catch(() => {}); // abort's own exception, thrown to stop its caller: none here
  return {};
};

// The program opens its canvas, so it starts no sooner than the page has been read.
Module['preRun'] = [].concat(Module['preRun'] || [], () => {
  if (document.readyState !== 'loading') return;
  addRunDependency('page');
  document.addEventListener('DOMContentLoaded', () => removeRunDependency('page'), {once: true});
});

// Whatever stops the program without its own message (a failure of the runtime itself)
// is still said on the page, in one line.
Module['onAbort'] = what => {
  SFPage.say(['straight-four: stopped: ' + what], 'error');
  SFPage.finish(1, true);
};
