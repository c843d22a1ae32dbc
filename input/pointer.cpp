// Pointer handlers. They only write the animation state; the next pass acts on it.
#include "input/pointer.h"

#include "engine/quit.h"

namespace sf {
namespace {

// In speed mode the pace is the pointer's X times this times its Y: nothing at the top
// and left edges, about 26,700 counts at the bottom-right corner.
constexpr double kSpeedFactor = 120.0;

}  // namespace

void Picture1_Click(AnimationState& s) {
  if (s.nm == 0) {
    s.n1 = s.n;
    s.mm1 = s.mm;
    s.m1 = s.m;
  }
  s.nm = (s.nm + 1) % 2;
  if (s.nm == 0) {
    s.n = s.n1;
    s.mm = s.mm1;
    s.m = s.m1;
  }
}

void Picture1_DblClick() {
  Quit();
}

void Picture1_MouseMove(AnimationState& s, [[maybe_unused]] int Button, [[maybe_unused]] int Shift,
                        float X, float Y) {
  if (s.nm == 0) {
    // The exact product rounded once to single precision: X x 120 needs at most 28
    // significant bits and the product with Y at most 52, so the double is exact,
    // where a float product would round twice.
    s.k = static_cast<float>(static_cast<double>(X) * kSpeedFactor * static_cast<double>(Y));
  } else {
    s.k = kHandCrankPace;
    s.n = Y >= s.yyy ? kStepAhead : kStepBack;  // down or level turns ahead, up turns back
    s.yyy = Y;
  }
}

}  // namespace sf
