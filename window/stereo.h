// How a stereo pair is shown. The built-in frames are pairs for cross-eyed viewing (the
// left half is the right eye's view); the other modes serve people who view wall-eyed,
// wear red-cyan glasses, or want one eye's view. A mode changes only the pixels of each
// frame, once, when the frame is loaded: the window, its scale and the input stay as
// they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window/frames/builtin_frames.h"

namespace sf {

enum class StereoMode {
  kCross,     // as built in: left half the right eye's view, right half the left eye's
  kParallel,  // the halves swapped, for wall-eyed viewing
  kAnaglyph,  // red from the left eye's view, cyan from the right eye's, centred on black
  kLeft,      // the left eye's view alone, centred on black
  kRight,     // the right eye's view alone, centred on black
};

// "cross", "parallel", "anaglyph", "left" or "right".
std::optional<StereoMode> StereoModeNamed(std::string_view name);
std::string_view StereoModeName(StereoMode mode);

// `frame` (a 512 x 384 cross-eyed pair) as `mode` shows it, 512 x 384. Taken by value,
// so that the cross-eyed mode hands a frame back without copying it.
DecodedFrame ShowInMode(DecodedFrame frame, StereoMode mode);

}  // namespace sf
