// Long random streams of handler calls and passes: whatever the user does, the
// state keeps its invariants after every pass.
#include <random>

#include <gtest/gtest.h>

#include "engine/step.h"
#include "input/keyboard.h"
#include "input/pointer.h"

namespace sf {
namespace {

// Runs twenty fixed seeds of twenty thousand events each. Picks 0 to 2 send a key (three in ten),
// 3 a click, 4 and 5 a pointer move, and 6 to 9 a pass. So l, n and the no-both-flags rule are
// checked after each pass, while m and mm are checked after every event of any kind.
TEST(property_test, invariants_hold_after_every_pass) {
  // Besides the command characters, the keys include a digit, a letter, 0 and 255, so codes at
  // both ends of a byte are sent too.
  const int keys[] = {'-', '+', ',', '/', '*', ' ', '.', '=', 'a', '0', 0, 255};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);  // fixed seeds: a failure always reproduces
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> key(0, std::size(keys) - 1);
    std::uniform_real_distribution<float> coordinate(-20.0f, 40.0f);
    // n 1 with m and mm left at 0 is the start-up run that step_test builds with StartupRun.
    AnimationState s{.k = 1000000, .n = 1};
    for (int event = 0; event < 20000; ++event) {
      switch (pick(random)) {
        case 0:
        case 1:
        case 2:
          Picture1_KeyPress(s, keys[key(random)]);
          break;
        case 3:
          Picture1_Click(s);
          break;
        case 4:
        case 5:
          // Coordinates run from -20 to 40, so moves below zero are sent as well.
          Picture1_MouseMove(s, 0, 0, coordinate(random), coordinate(random));
          break;
        default:
          Step(s);
          ASSERT_GE(s.l, 0) << "seed " << seed << ", event " << event;
          ASSERT_LE(s.l, 17) << "seed " << seed << ", event " << event;
          ASSERT_TRUE(s.n == 0 || s.n == 1) << "seed " << seed << ", event " << event;
          ASSERT_FALSE(s.m == 1 && s.mm == 1) << "seed " << seed << ", event " << event;
      }
      // These hold after every event, not only after a pass: m and mm stay 0 or 1 and are never
      // both 1.
      ASSERT_TRUE(s.m == 0 || s.m == 1);
      ASSERT_TRUE(s.mm == 0 || s.mm == 1);
      ASSERT_FALSE(s.m == 1 && s.mm == 1);
    }
  }
}

}  // namespace
}  // namespace sf
