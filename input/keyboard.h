// The keyboard commands: each leaves a command code for the next pass, except
// Escape, which ends the program at once.
#pragma once

#include "engine/animation_state.h"

namespace sf {

// A typed character, as its code in the 8-bit character set. Escape (27) quits;
// "-" -1, "+" and "," 3, "/" -2, "*", " " and "." 2; every other code does nothing.
void Picture1_KeyPress(AnimationState& s, int KeyAscii);

}  // namespace sf
