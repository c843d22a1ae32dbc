// Start-up and the frame loop: what the window's first activation runs.
#pragma once

#include <functional>

#include "engine/animation_state.h"
#include "engine/delay.h"
#include "window/window.h"

namespace sf {

// Fills the frame table (pumping events after each frame taken), sets the start-up
// state, asks `calibrate` for the count's pace once, and then runs passes forever:
// Step, show frames[l], Delay. Never returns; the program ends through Quit().
[[noreturn]] void Form_Activate(AnimationState& s, Window& window,
                                const std::function<CountPace()>& calibrate);

}  // namespace sf
