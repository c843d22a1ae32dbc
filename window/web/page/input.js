// The input: keys wherever the page has them, and the pointer on the canvas, queued as
// the program's events.
/* global SFPage, SFEvent, SFKey, SFButton, SFShift */

// The code point the program takes for Escape, as a terminal sends it.
const ESCAPE = 27;
// MouseEvent.button's numbering: 0 the main button, 1 the middle, 2 the secondary.
const DOM_MIDDLE_BUTTON = 1;
const BUTTON_BITS = [SFButton.left, SFButton.middle, SFButton.right];
const ALL_BUTTONS = SFButton.left | SFButton.right | SFButton.middle;
// Where a touch that is no tap is let go: off the picture, so it makes no click.
const NOWHERE = [-1, -1];
// A touch is a tap, and so a click, when it lifts within this many CSS pixels of where
// it went down and within this many milliseconds (the desktop's usual double-click
// time); anything else is a drag, which turns the crank and makes no click.
const TAP_DISTANCE = 10;
const TAP_MS = 400;
// The function keys that are the viewer's, not the browser's: F1 (the keys panel), F2
// (the stereo modes), F3 (the eyes swapped) and F11 (full screen), rather than the
// browser's help page, find-next and full screen of the whole page.
const FUNCTION_KEY = /^F(1|2|3|11)$/;
// The keys that move the views in depth.
const DEPTH_KEYS = new Map([
  ['ArrowLeft', SFKey.left],
  ['ArrowRight', SFKey.right],
  ['Home', SFKey.home],
]);
// Keys a focused control answers itself: a button's Enter and space, and a selector's
// also the keys that move through its list.
const BUTTON_KEYS = new Set([' ', 'Enter']);
const SELECTOR_KEYS = new Set([
  ...BUTTON_KEYS,
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'Home',
  'End',
  'PageUp',
  'PageDown',
]);
// Keys that would scroll the page from under the picture while the viewer has the keys.
const SCROLL_KEYS = new Set([
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'PageUp',
  'PageDown',
  'Home',
  'End',
]);

Object.assign(SFPage, {
  listeners: [],
  pointerType: '',
  // Where and when a touch or a pen went down, and whether it has become a drag.
  touchDown: null,

  on(target, type, handler, options) {
    target.addEventListener(type, handler, options);
    this.listeners.push([target, type, handler, options]);
  },

  listen() {
    const canvas = this.canvas;
    this.on(document, 'keydown', e => this.key(e));
    this.on(canvas, 'pointerdown', e => this.pointerDown(e));
    this.on(canvas, 'pointerup', e => this.pointerUp(e));
    this.on(canvas, 'pointercancel', e => this.pointerCancel(e));
    this.on(canvas, 'pointermove', e => this.pointerMove(e));
    this.on(canvas, 'mousedown', e => this.mouseButton(e, true));
    this.on(canvas, 'mouseup', e => this.mouseButton(e, false));
    this.on(canvas, 'dblclick', e => this.doubleTap(e));
    this.on(canvas, 'contextmenu', e => e.preventDefault());
    this.on(this.surface, 'contextrestored', () => this.events.push([SFEvent.damaged]));
    this.on(window, 'resize', () => this.resized());
    this.on(document, 'fullscreenchange', () => this.fullScreenChanged());
    this.watchDensity();
  },

  stopListening() {
    for (const listener of this.listeners) listener[0].removeEventListener(...listener.slice(1));
    this.listeners = [];
  },

  // Characters as the desktop's keyboard gives them: one code point a key press and
  // each auto-repeat; shortcuts with Ctrl or the system key stay the browser's. The
  // viewer's function keys, arrows and Home likewise, each repeat too, and never as a
  // character. The viewer has the keys wherever the page has them, except in a text
  // field and for the keys a focused control answers itself.
  key(e) {
    if (e.isComposing || e.defaultPrevented) return;
    const target = e.target instanceof Element ? e.target : null;
    if (target && (target.isContentEditable || target.closest('input, textarea'))) return;
    const control =
      target && target !== this.canvas && target.closest('button, select, summary, a');
    const shift = e.shiftKey ? 1 : 0;
    const fn = FUNCTION_KEY.exec(e.key);
    if (fn) {
      e.preventDefault();
      this.events.push([SFEvent.functionKey, Number(fn[1]), shift]);
      return;
    }
    if (control && (control.matches('select') ? SELECTOR_KEYS : BUTTON_KEYS).has(e.key)) return;
    // Alt with an arrow is still the browser's history, Ctrl with Home its top of the page.
    const plain = !e.altKey && !e.ctrlKey && !e.metaKey;
    if (plain && DEPTH_KEYS.has(e.key)) {
      e.preventDefault(); // the picture stays where it is
      this.events.push([SFEvent.navigationKey, DEPTH_KEYS.get(e.key), shift]);
      return;
    }
    if (SCROLL_KEYS.has(e.key)) {
      // The picture stays where it is.
      if (plain) e.preventDefault();
      return;
    }
    let code = -1;
    if (e.key === 'Escape') {
      code = ESCAPE;
    } else if ([...e.key].length === 1) {
      const shortcut = (e.ctrlKey || e.metaKey) && !e.getModifierState('AltGraph');
      if (!shortcut) code = e.key.codePointAt(0);
    }
    if (code < 0) return;
    e.preventDefault(); // no scrolling on space, no find bar on "/"
    this.events.push([SFEvent.character, code]);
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

  // A button as the handlers number it (SFButton, as PointerEvent.buttons does), from
  // MouseEvent.button's number; 0 for one they do not know.
  buttonBit(button) {
    return BUTTON_BITS[button] || 0;
  },

  // Every pointer is held by the canvas from a press until its release, wherever it
  // goes meanwhile, beyond the canvas or the browser's window.
  pointerDown(e) {
    if (!e.isPrimary) return; // a second finger is no second pointer of the desktop
    this.canvas.setPointerCapture(e.pointerId);
    this.canvas.focus();
    this.pointerType = e.pointerType;
    // A touch or a pen press: held from the picture at once, so that a drag beyond it
    // still turns the crank; whether it was a click is known at its lift. (A mouse's
    // buttons come from mousedown, which counts clicks.)
    if (e.pointerType !== 'mouse') {
      this.touchDown = {x: e.clientX, y: e.clientY, time: e.timeStamp, drag: false};
      this.press(e, 1);
    }
  },

  // A tap lets go where it is, which completes its click on the picture; a drag, or a
  // touch held too long, lets go off the picture, which makes none.
  pointerUp(e) {
    if (!e.isPrimary || e.pointerType === 'mouse') return;
    const down = this.touchDown;
    this.touchDown = null;
    if (down && !down.drag && e.timeStamp - down.time <= TAP_MS) {
      this.release(e);
    } else {
      this.events.push([SFEvent.release, SFButton.left, ...NOWHERE]);
    }
  },

  // The browser took a touch away (a system gesture): let go of it off the picture,
  // so that it makes no click.
  pointerCancel(e) {
    if (e.isPrimary && e.pointerType !== 'mouse') {
      this.touchDown = null;
      this.events.push([SFEvent.release, SFButton.left, ...NOWHERE]);
    }
  },

  pointerMove(e) {
    if (!e.isPrimary) return;
    // A finger's wobble within a tap is no movement: it would turn the crank a frame.
    const down = e.pointerType === 'mouse' ? null : this.touchDown;
    if (down && !down.drag) {
      if (Math.hypot(e.clientX - down.x, e.clientY - down.y) <= TAP_DISTANCE) return;
      down.drag = true;
    }
    const [x, y] = this.at(e);
    const shift =
      (e.shiftKey ? SFShift.shift : 0) |
      (e.ctrlKey ? SFShift.ctrl : 0) |
      (e.altKey ? SFShift.alt : 0);
    this.events.push([SFEvent.move, x, y, e.buttons & ALL_BUTTONS, shift]);
  },

  // A mouse button, with the browser's count of quick presses (UIEvent.detail), which
  // follows the system's double-click time and distance as a desktop program does:
  // the second press of a double-click ends the viewer at once.
  mouseButton(e, down) {
    if (this.pointerType !== 'mouse') return; // the mouse events a tap makes after it
    if (e.button === DOM_MIDDLE_BUTTON) e.preventDefault(); // no autoscroll on a middle press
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
    if (bit) this.events.push([SFEvent.press, bit, x, y, clicks, Math.round(e.timeStamp)]);
  },

  release(e) {
    const bit = this.buttonBit(e.button);
    const [x, y] = this.at(e);
    if (bit) this.events.push([SFEvent.release, bit, x, y]);
  },
});
