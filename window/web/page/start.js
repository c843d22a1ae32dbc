// The page's half of the web backend, in the files of this folder: the canvas and the
// pictures drawn on it (canvas.js), the display's refreshes and the timers
// (refresh.js), the input (input.js), full screen and the screen's density
// (screen.js), the lines said on the page (messages.js), and here what they share, the
// address's query as the command line, and what starts and ends the program. The C++
// half (web_platform.cpp) calls in, by name, on SFPage; nothing here calls out into
// WebAssembly, so no DOM event runs program code while the frame loop is suspended in
// one of its waits. All are put ahead of the emscripten runtime (--pre-js), in its
// scope, this file first after constants.js.
/* global SFEvent, SFExit */
/* exported SFPage */

var SFPage = {
  // Native events for the next pump, each [kind, ...fields] (SFEvent).
  events: [],
  // The program has finished: nothing more is drawn, waited for or queued.
  over: false,

  element(id) {
    return document.getElementById(id);
  },

  nextEvent(out) {
    const event = this.events.shift();
    if (!event) return SFEvent.none;
    for (let i = 1; i < event.length; ++i) HEAPF64[(out >> 3) + i - 1] = event[i];
    return event[0];
  },

  // The program is over: nothing of it runs again, and its pictures are let go.
  finish(exitCode, told) {
    this.over = true;
    this.stopListening();
    this.leaveFullScreen();
    this.stopRefreshes();
    this.dropPictures();
    this.events = [];
    this.hideCanvas();
    this.sayEnded(exitCode, told);
  },

  // The address's query as command-line arguments.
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
  SFPage.finish(SFExit.failure, true);
};
