// The page's own controls beside the picture: buttons that type the command keys, the
// stereo-mode selector, buttons that press the depth keys, full screen, and the help with
// the program's keys. What they
// know of the program (its keys, its modes) the program tells them as it opens.
/* global SFPage, SFEvent, SFKey */

// The function key the viewer answers with full screen (kFullScreenKey).
const FULL_SCREEN_KEY = 11;
// Where the page remembers that the note on seeing the depth was read and folded away.
const DEPTH_READ = 'straight-four.depth-read';

Object.assign(SFPage, {
  keyHelp: [],
  stereoModes: [],

  describeKey(term, help) {
    this.keyHelp.push([term, help]);
  },

  offerStereoMode(name) {
    this.stereoModes.push(name);
  },

  showStereoMode(index) {
    this.element('stereo').selectedIndex = index;
  },

  openControls() {
    const list = this.element('help-keys');
    list.replaceChildren();
    // (No destructuring in a for-of: emscripten's minifier here mangles it.)
    for (const entry of this.keyHelp) {
      const dt = document.createElement('dt');
      const dd = document.createElement('dd');
      dt.textContent = entry[0];
      dd.textContent = entry[1];
      list.append(dt, dd);
    }
    const select = this.element('stereo');
    select.replaceChildren(...this.stereoModes.map(name => new Option(name, name)));

    // Each button types its key, as the keyboard would, through the same handler.
    for (const button of document.querySelectorAll('#controls [data-key]')) {
      const code = button.dataset.key.codePointAt(0);
      this.on(button, 'click', () => this.events.push([SFEvent.character, code]));
    }
    // The depth buttons press their keys, Shift too when it is held with a click: for
    // touch and the pointer, what the keyboard does.
    for (const button of document.querySelectorAll('#controls [data-depth]')) {
      const key = SFKey[button.dataset.depth];
      this.on(button, 'click', e =>
        this.events.push([SFEvent.navigationKey, key, e.shiftKey ? 1 : 0]),
      );
    }
    for (const button of document.querySelectorAll('#controls [data-function-key]')) {
      const number = Number(button.dataset.functionKey);
      this.on(button, 'click', e =>
        this.events.push([SFEvent.functionKey, number, e.shiftKey ? 1 : 0]),
      );
    }
    this.on(select, 'change', () => this.events.push([SFEvent.stereoChosen, select.selectedIndex]));
    // A click is what lets a page take the screen; the viewer asks a moment later.
    this.on(this.element('full-screen'), 'click', () =>
      this.events.push([SFEvent.functionKey, FULL_SCREEN_KEY, 0]),
    );
    const helpButton = this.element('help-button');
    this.on(helpButton, 'click', () => {
      const help = this.element('help');
      help.hidden = !help.hidden;
      helpButton.setAttribute('aria-expanded', String(!help.hidden));
    });

    // Open on a first visit; once folded, folded on the next.
    const depth = this.element('depth');
    try {
      if (localStorage.getItem(DEPTH_READ)) depth.open = false;
      this.on(depth, 'toggle', () => {
        if (!depth.open) localStorage.setItem(DEPTH_READ, '1');
      });
    } catch {
      // storage refused (a private window's rules): it stays open
    }
    this.element('controls').classList.remove('waiting');
  },

  hideControls() {
    this.element('controls').hidden = true;
    this.element('help').hidden = true;
  },
});
