// The viewer's keys, beside the actions it answers them with.
#include "window/viewer_keys.h"

namespace sf {
namespace {

using enum ViewerAction;
// Only the navigation overload of ViewerKeyFor reads this field, and only after requiring function
// == 0, so a function key's Home here never answers the Home key.
constexpr NavigationKey kNone = NavigationKey::kHome;  // unread beside a function key

// Entries are searched in this order and the first match wins; F2 appears twice, told apart by the
// shift flag, with amount +1 or -1 as the step through the stereo modes.
constexpr ViewerKey kKeys[] = {
    {kKeysPanelKey, kNone, false, kKeysPanel, 0, "F1",
     "show the keys over the picture; F1 or a command key hides them",
     "this panel (any command key hides it too)"},
    {kNextStereoKey, kNone, false, kStereoMode, 1, "F2",
     "the next stereo mode in the list, the first after the last", "next stereo mode"},
    {kNextStereoKey, kNone, true, kStereoMode, -1, "Shift+F2", "the stereo mode before",
     "stereo mode before"},
    {kSwapEyesKey, kNone, false, kSwapEyes, 0, "F3",
     "swap the eyes' views (on a passive 3D screen, the other parity)", "swap the eyes' views"},
    {0, NavigationKey::kRight, false, kConvergence, 1, "Right", "the scene 1 pixel nearer",
     "scene 1 pixel nearer"},
    {0, NavigationKey::kLeft, false, kConvergence, -1, "Left", "the scene 1 pixel farther",
     "scene 1 pixel farther"},
    {0, NavigationKey::kRight, true, kConvergence, 5, "Shift+Right", "the scene 5 pixels nearer",
     "5 pixels nearer"},
    {0, NavigationKey::kLeft, true, kConvergence, -5, "Shift+Left", "the scene 5 pixels farther",
     "5 pixels farther"},
    {0, NavigationKey::kHome, false, kDefaultConvergence, 0, "Home",
     "the scene back at the mode's own depth", "depth back to the mode's own"},
    {kFullScreenKey, kNone, false, kFullScreen, 0, "F11",
     "full screen at the largest whole scale, and back", "full screen, and back"},
};

template <class Matches>
std::optional<ViewerKey> Find(bool shift, Matches matches) {
  // A shifted press tries the entries marked shift first, then falls back to the unshifted ones:
  // Shift+F3 has no entry of its own, so it acts as F3, while Shift+F2 finds its -1 entry in the
  // first pass.
  for (const bool with_shift : {shift, false}) {
    for (const ViewerKey& key : kKeys) {
      if (key.shift == with_shift && matches(key)) return key;
    }
  }
  return std::nullopt;
}

}  // namespace

std::span<const ViewerKey> ViewerKeys() {
  return kKeys;
}

std::optional<ViewerKey> ViewerKeyFor(int function, bool shift) {
  return Find(shift, [&](const ViewerKey& key) { return key.function == function; });
}

std::optional<ViewerKey> ViewerKeyFor(NavigationKey navigation, bool shift) {
  return Find(shift, [&](const ViewerKey& key) {
    // Function-key entries carry kNone here, so the zero function test keeps them out.
    return key.function == 0 && key.navigation == navigation;
  });
}

}  // namespace sf
