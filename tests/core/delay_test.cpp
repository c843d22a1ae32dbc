// Delay's count: how many counts each kind of pace makes, and one pump every time.
#include "engine/delay.h"

#include <gtest/gtest.h>

#include "scripted_window.h"

namespace sf {
namespace {

TEST(delay_test, counts_then_pumps_once) {
  struct Case {
    double k;
    std::int64_t counts;
  };
  const Case cases[] = {
      {0, 1},    {5.5, 6}, {10000, 10001}, {1000000, 1000001},   {26700.25f, 26701},
      {-0.5, 0}, {-3, 0},  {0.999, 1},     {16777217, 16777218},  // past float's exact range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "k " << c.k);
    AnimationState s{.k = c.k};
    ScriptedWindow window(s);
    EXPECT_EQ(Delay(s, window, CountPace{}), c.counts);
    EXPECT_EQ(window.pumps, 1);
  }
}

TEST(delay_test, spins_do_not_change_the_count) {
  EXPECT_EQ(CountUpTo(99, CountPace{3}), 100);
  EXPECT_EQ(CountUpTo(-1, CountPace{3}), 0);
}

TEST(delay_test, pace_is_read_once_before_the_pump) {
  AnimationState s{.k = 5};
  ScriptedWindow window(s);
  window.At(1, {Move(1.0f, 1.0f)});  // a pointer move in the pump sets a new pace
  EXPECT_EQ(Delay(s, window, CountPace{}), 6);
  EXPECT_EQ(s.k, 120);
}

}  // namespace
}  // namespace sf
