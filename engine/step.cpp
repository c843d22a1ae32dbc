// The step rules. Each rule sees what the rules before it left, so a pass that
// starts a run moves twice: once by the starting rule, once by the running rule.
#include "engine/step.h"

#include <cassert>

namespace sf {
namespace {

// Every dividend the rules make is 0 or more: l is 0 to 17, the run flags 0 or 1,
// and the running rule only ever adds kKeepRunning.
int Wrap(int frame) {
  assert(frame >= 0);
  return frame % kFrameCount;
}

constexpr int kOneBack = kFrameCount - 1;  // a step back, as a step ahead modulo a turn

}  // namespace

void Step(AnimationState& s) {
  if (s.n == kRunBackward) {
    s.l = Wrap(s.l + kOneBack);
    s.mm = 0;
    s.m = 1;
    s.n = kKeepRunning;
  }
  if (s.n == kRunForward) {
    s.l = Wrap(s.l + 1);
    s.m = 0;
    s.mm = 1;
    s.n = kKeepRunning;
  }
  if (s.n == kStepBack) {  // a run stops where it is; an idle engine steps back
    s.l = Wrap(s.l + kOneBack + s.m + s.mm);
    s.mm = 0;
    s.m = 0;
    s.n = kStandStill;
  }
  if (s.n == kStepAhead) {  // a run stops where it is; an idle engine steps ahead
    s.l = Wrap(s.l + 1 - s.m - s.mm);
    s.mm = 0;
    s.m = 0;
    s.n = kStandStill;
  }
  if (s.n != kStandStill && s.m == 0) s.l = Wrap(s.l + s.n);  // running forward
  if (s.m == 1) s.l = Wrap(s.l + kOneBack);                   // running backward
}

}  // namespace sf
