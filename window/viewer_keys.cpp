// The viewer's keys, beside the numbers it answers them by.
#include "window/viewer_keys.h"

#include "window/viewer.h"

namespace sf {

std::span<const ViewerKey> ViewerKeys() {
  static constexpr ViewerKey kKeys[] = {
      {kKeysPanelKey, "F1", "show the keys over the picture; F1 or a command key hides them",
       "this panel (any command key hides it too)"},
      {kNextStereoKey, "F2", "the next stereo mode: cross, parallel, anaglyph, left, right",
       "next stereo mode; now {mode}"},
      {kFullScreenKey, "F11", "full screen at the largest whole scale, and back",
       "full screen, and back"},
  };
  return kKeys;
}

}  // namespace sf
