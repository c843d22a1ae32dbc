// Start-up and the frame loop: what the window's first activation runs.
#pragma once

#include "engine/animation_state.h"
#include "engine/delay.h"
#include "engine/window_port.h"

namespace sf {

// Fills the frame table (pumping events after each frame taken), sets the start-up
// state, and then runs passes forever: Step, show frames[l], Delay on `clock`. Never
// returns; the program ends through Quit().
[[noreturn]] void Form_Activate(AnimationState& s, WindowPort& window,
                                CountClock& clock = MonotonicCountClock());

}  // namespace sf
