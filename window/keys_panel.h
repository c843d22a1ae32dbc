// The keys panel (F1): what every key and the pointer do, drawn over the picture in the
// program's own fixed-width font, so that it reads the same on every system and grows
// with the window's scale like every other pixel of the picture.
#pragma once

#include <string>
#include <vector>

#include "frames/builtin_frames.h"
#include "window/stereo.h"
#include "window/viewport_look.h"

namespace sf {

// The panel's lines, the current stereo mode named in them.
std::vector<std::string> KeysPanelText(StereoMode mode);

// Where the panel's box lies in a frame, in the frame's pixels: centred, as large as
// its text. The text is the key tables', so a longer key must still leave it inside.
Rect KeysPanelBox(StereoMode mode);

// `frame` (512 x 384) with the panel drawn over its middle: the picture dimmed under a
// framed box, the text light on it.
DecodedFrame WithKeysPanel(DecodedFrame frame, StereoMode mode);

}  // namespace sf
