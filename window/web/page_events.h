// The kinds of the events the page queues for PumpEvents, each a number on its way out
// of the page's script. The script names the same numbers in its own object
// (page/constants.js); tests/web/constants.test.mjs holds the two to each other, so a
// kind added or renumbered on one side alone fails there rather than reaching the
// wrong handler.
#pragma once

namespace sf {

enum class PageEvent : int {
  kNone = 0,  // the queue is empty
  kCharacter = 1,
  kPress = 2,
  kRelease = 3,
  kMove = 4,
  kDamaged = 5,
  kDensityChanged = 6,
  kFunctionKey = 7,  // the key's number, 1 with Shift or 0
  kResized = 8,
  kFullScreenSetBySystem = 9,
  kStereoChosen = 10,   // the mode's place in StereoModes()
  kNavigationKey = 11,  // a PageKey, 1 with Shift or 0
};

// The keys that move the views in depth, as kNavigationKey carries them.
enum class PageKey : int {
  kLeft = 0,
  kRight = 1,
  kHome = 2,
};

}  // namespace sf
