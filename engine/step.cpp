// The step rules. Each rule sees what the rules before it left, so a pass that
// starts a run moves twice: once by the starting rule, once by the running rule.
#include "engine/step.h"

namespace sf {
namespace {

// Every dividend the rules make is 0 or more; a state restored from hand-crank mode
// must not be able to change that, so wrap negative values too.
int Wrap(int frame) {
  return (frame % kFrameCount + kFrameCount) % kFrameCount;
}

}  // namespace

void Step(AnimationState& s) {
  if (s.n == -1) {  // "-": start running backward
    s.l = Wrap(s.l + 17);
    s.mm = 0;
    s.m = 1;
    s.n = 1;
  }
  if (s.n == 3) {  // "+", ",": start running forward
    s.l = Wrap(s.l + 1);
    s.m = 0;
    s.mm = 1;
    s.n = 1;
  }
  if (s.n == -2) {  // "/": stop, or step back one frame when nothing was running
    s.l = Wrap(s.l + 17 + s.m + s.mm);
    s.mm = 0;
    s.m = 0;
    s.n = 0;
  }
  if (s.n == 2) {  // "*", " ", ".": stop, or step ahead one frame when nothing was running
    s.l = Wrap(s.l + 1 - s.m - s.mm);
    s.mm = 0;
    s.m = 0;
    s.n = 0;
  }
  if (s.n != 0 && s.m == 0) s.l = Wrap(s.l + s.n);  // running forward
  if (s.m == 1) s.l = Wrap(s.l + 17);               // running backward
}

}  // namespace sf
