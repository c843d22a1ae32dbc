// Pointer control: speed mode sets the pace from where the pointer rests; a click
// toggles hand-crank mode, in which each movement turns the engine by one frame.
#pragma once

#include "engine/animation_state.h"

namespace sf {

// Toggles the pointer mode, saving the command and run flags on entering hand-crank
// mode and putting them back on leaving it.
void Picture1_Click(AnimationState& s);

// Ends the program. Its first click has already toggled the mode.
[[noreturn]] void Picture1_DblClick();

// X and Y are in viewport units. Button and Shift are accepted for the event's
// shape and ignored.
void Picture1_MouseMove(AnimationState& s, int Button, int Shift, float X, float Y);

}  // namespace sf
