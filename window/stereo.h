// How a stereo pair is shown. The built-in frames are pairs for cross-eyed viewing (the
// left half is the right eye's view); the other modes serve people who view wall-eyed,
// wear red-cyan glasses, or want one eye's view. A mode changes only the pixels of each
// frame, once, when the frame is loaded: the window, its scale and the input stay as
// they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frames/builtin_frames.h"

namespace sf {

enum class StereoMode {
  kCross,     // as built in: left half the right eye's view, right half the left eye's
  kParallel,  // the halves swapped, for wall-eyed viewing
  kAnaglyph,  // red from the left eye's view, cyan from the right eye's, centred on black
  kLeft,      // the left eye's view alone, centred on black
  kRight,     // the right eye's view alone, centred on black
};

// How many pixels the anaglyph moves its two views against each other. Laid over each
// other as they are, the left eye's view of every part lies 15 to 27 pixels left of the
// right eye's, so the whole engine would sit behind the screen with wide red and cyan
// fringes; moved together by the frames' typical disparity, the engine's middle depth
// lies in the screen plane, its near parts in front and its far parts behind. Measured
// from the built-in pairs by block matching: every frame's median disparity is 21 or 22
// pixels, and the median over the eighteen frames is 21. The frames' tests measure it
// again, so frames rendered with another depth have to change it.
inline constexpr int kAnaglyphShift = 21;

// Every mode, in the order of its table: what a page's selector lists.
std::vector<StereoMode> StereoModes();

// "cross", "parallel", "anaglyph", "left" or "right".
std::optional<StereoMode> StereoModeNamed(std::string_view name);
std::string_view StereoModeName(StereoMode mode);

// `frame` (a 512 x 384 cross-eyed pair) as `mode` shows it, 512 x 384. Taken by value,
// so that the cross-eyed mode hands a frame back without copying it.
DecodedFrame ShowInMode(DecodedFrame frame, StereoMode mode);

}  // namespace sf
