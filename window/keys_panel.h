// The keys panel (F1): what every key and the pointer do, and the stereo setting now,
// drawn over the picture in the program's own fixed-width font, so that it reads the
// same on every system and grows with the window's scale like every other pixel of the
// picture. Beside it the note a change of setting shows for a moment, in the same font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frames/builtin_frames.h"
#include "window/stereo.h"
#include "window/viewport_look.h"

namespace sf {

// The panel's lines, the stereo mode, convergence and swap of `now` named in them.
std::vector<std::string> KeysPanelText(const StereoSettings& now);

// Where the panel's box lies in a frame, in the frame's pixels: centred, as large as
// its text. The text is the key tables', so a longer key must still leave it inside.
Rect KeysPanelBox(const StereoSettings& now);

// `picture`, a frame's picture at `scale` (kFrameWidth * scale pixels a row), with the
// panel drawn over its middle: the picture dimmed under a framed box, the text light on
// it, each of the panel's pixels scale x scale. Each pixel under the box is dimmed on
// its own, so a picture woven for a 3D screen stays woven under it.
void DrawKeysPanel(DecodedFrame& picture, int scale, const StereoSettings& now);
DecodedFrame WithKeysPanel(DecodedFrame frame, const StereoSettings& now);
inline DecodedFrame WithKeysPanel(DecodedFrame frame, StereoMode mode) {
  return WithKeysPanel(std::move(frame), StereoSettings{.mode = mode});
}

// "convergence +3", "convergence 0", "convergence -5".
std::string ConvergenceText(int convergence);

// A short line (a new setting) in a box like the panel's, at the bottom middle of
// `area` (in frame pixels) of a frame's picture at `scale`.
void DrawNote(DecodedFrame& picture, int scale, const Rect& area, std::string_view text);

}  // namespace sf
