// The one small record through which the handlers and the frame loop talk.
#pragma once

namespace sf {

struct AnimationState {
  double k = 0;  // pace: Delay counts up to it. Holds whole values and the float
                 // speed product exactly, which a float could not do for 1000000+.
  int l = 0;     // frame index, 0 to 17
  int m = 0;     // reverse-run flag
  int mm = 0;    // forward-run flag
  int n = 0;     // pending command code (-2, -1, 0, 1, 2, 3)
  int n1 = 0;    // n, mm and m as saved on entering hand-crank mode
  int mm1 = 0;
  int m1 = 0;
  int nm = 0;     // pointer mode: 0 speed, 1 hand-crank
  float yyy = 0;  // pointer Y at the previous hand-crank move
};

}  // namespace sf
