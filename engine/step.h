// The step rules: what one pass of the frame loop does to the animation state.
#pragma once

#include "engine/animation_state.h"

namespace sf {

// Consumes the pending command, updates the run flags and moves the frame index.
// Called once per pass, before the frame is shown.
void Step(AnimationState& s);

}  // namespace sf
