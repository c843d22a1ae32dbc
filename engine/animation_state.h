// The one small record through which the handlers and the frame loop talk, and the
// command codes that travel through it.
#pragma once

#include "engine/frame_format.h"  // kFrameCount

namespace sf {

// What n carries from the handlers to the step rules.
inline constexpr int kStandStill = 0;    // left by a pass that stopped the engine
inline constexpr int kKeepRunning = 1;   // left by start-up and by a pass that started a run
inline constexpr int kRunBackward = -1;  // "-"
inline constexpr int kRunForward = 3;    // "+", ","
inline constexpr int kStepBack = -2;     // "/", hand-crank up: stop, or one back when idle
inline constexpr int kStepAhead = 2;     // "*", " ", ".", hand-crank down: stop, or one ahead

// Paces k: how far Delay counts in a pass.
inline constexpr double kStartUpPace = 1000000;  // the gentle run the program starts with
inline constexpr double kHandCrankPace = 10000;  // while each pointer move turns the crank

struct AnimationState {
  double k = 0;  // pace: Delay counts up to it. Holds whole values and the float
                 // speed product exactly, which a float could not do for 1000000+.
  int l = 0;     // frame index, 0 to kFrameCount - 1
  int m = 0;     // reverse-run flag
  int mm = 0;    // forward-run flag
  int n = 0;     // pending command code
  int n1 = 0;    // n, mm and m as saved on entering hand-crank mode
  int mm1 = 0;
  int m1 = 0;
  int nm = 0;     // pointer mode: 0 speed, 1 hand-crank
  float yyy = 0;  // pointer Y at the previous hand-crank move
};

}  // namespace sf
