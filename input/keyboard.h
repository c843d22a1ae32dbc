// The keyboard commands: each leaves a command code for the next pass, except
// Escape, which ends the program at once.
#pragma once

#include "engine/animation_state.h"

namespace sf {

inline constexpr int kEscape = 27;  // the character Escape types

// A typed character, as its code in the 8-bit character set. Escape quits; "-" runs
// backward, "+" and "," forward, "/" steps back, "*", " " and "." step ahead; every
// other code does nothing.
void Picture1_KeyPress(AnimationState& s, int KeyAscii);

}  // namespace sf
