// The numbers the page and the program pass each other, named as the program names them:
// the event kinds and the depth keys (page_events.h), the button and modifier bits
// (input_router.h), what the JPEG decoder answers (decode_browser.cpp) and the exit codes
// (exit_codes.h).
// tests/web/constants.test.mjs holds each object to its C++ side, so neither can change
// alone.
/* exported SFEvent, SFKey, SFButton, SFShift, SFDecode, SFExit */

// The kinds of the events queued for the program, each [kind, ...fields] with the fields
// in the order web_platform.cpp reads them.
const SFEvent = Object.freeze({
  none: 0, // what nextEvent gives when the queue is empty
  character: 1, // code point
  press: 2, // button bit, x, y, clicks, time stamp (ms)
  release: 3, // button bit, x, y
  move: 4, // x, y, button bits held, shift bits held
  damaged: 5,
  densityChanged: 6, // dpi
  functionKey: 7, // number, 1 with Shift or 0
  resized: 8, // width, height, 1 in full screen or 0
  fullScreenSetBySystem: 9, // 1 in full screen or 0
  stereoChosen: 10, // the mode's place in the list the program offered
  navigationKey: 11, // an SFKey, 1 with Shift or 0
});

// The keys that move the views in depth (page_events.h's PageKey).
const SFKey = Object.freeze({left: 0, right: 1, home: 2});

// Pointer buttons as the viewer's handlers number them, which happens to be as
// PointerEvent.buttons does.
const SFButton = Object.freeze({left: 1, right: 2, middle: 4});

// The keys held with a move.
const SFShift = Object.freeze({shift: 1, ctrl: 2, alt: 4});

// What decodeJpeg answers.
const SFDecode = Object.freeze({decoded: 0, unreadable: 1, otherSize: 2});

// How the program ended, as RunViewer returns it.
const SFExit = Object.freeze({quit: 0, failure: 1, usage: 2});
