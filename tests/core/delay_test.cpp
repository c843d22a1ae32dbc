// Delay's count: how many counts each kind of pace makes, how long they are waited
// out, and one pump every time.
#include "engine/delay.h"

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "scripted_window.h"

namespace sf {
namespace {

// The count as the rule states it: a counter from 0 that goes on while it is not
// greater than k. Single precision, as a float counter would, must not leak in.
std::int64_t CountByCounting(double k) {
  std::int64_t counter = 0;
  while (!(static_cast<double>(counter) > k))
    ++counter;
  return counter;
}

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
    FakeClock clock;
    CountTimeline timeline(clock);
    EXPECT_EQ(Delay(s, window, timeline), c.counts);
    EXPECT_EQ(window.pumps, 1);
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(clock.waits[0], c.counts * kCountDuration);
  }
}

TEST(delay_test, every_whole_and_half_pace_up_to_the_start_up_pace) {
  // Whole paces by the rule's own counting would take seconds; the rule is linear, so
  // check the loop on a stretch of each decade and the formula on every value.
  for (double k : {0.0, 1.0, 9.0, 99.5, 12345.0, 999999.5}) {
    EXPECT_EQ(CountsFor(k), CountByCounting(k)) << k;
  }
  for (std::int64_t whole = 0; whole <= 1000000; ++whole) {
    const auto k = static_cast<double>(whole);
    ASSERT_EQ(CountsFor(k), whole + 1) << k;
    ASSERT_EQ(CountsFor(k + 0.5), whole + 1) << k + 0.5;
    ASSERT_EQ(CountsFor(-k - 0.5), 0) << -k - 0.5;
  }
}

TEST(delay_test, pace_is_read_once_before_the_pump) {
  AnimationState s{.k = 5};
  ScriptedWindow window(s);
  window.At(1, {Move(1.0f, 1.0f)});  // a pointer move in the pump sets a new pace
  FakeClock clock;
  CountTimeline timeline(clock);
  EXPECT_EQ(Delay(s, window, timeline), 6);
  EXPECT_EQ(s.k, 120);
  EXPECT_EQ(clock.waits, std::vector<std::chrono::nanoseconds>{6 * kCountDuration});
}

TEST(delay_test, a_quick_pass_counts_on_from_the_last_deadline) {
  using namespace std::chrono_literals;
  AnimationState s{.k = 999};  // 1000 counts, 125 us
  ScriptedWindow window(s);
  FakeClock clock;
  CountTimeline timeline(clock);
  const auto t0 = clock.now;

  Delay(s, window, timeline);
  EXPECT_EQ(clock.now, t0 + 125us);
  // The pass's work, or a late wake-up: absorbed, the pace stays one per 125 us.
  clock.now += 40us;
  Delay(s, window, timeline);
  EXPECT_EQ(clock.now, t0 + 250us);
  EXPECT_EQ(clock.waits.back(), 85us);
  // Past the carry-over, counting starts afresh: no burst of passes to catch up.
  clock.now += CountTimeline::kCarryOver + 1us;
  const auto resumed = clock.now;
  Delay(s, window, timeline);
  EXPECT_EQ(clock.now, resumed + 125us);
  // A clock that seems to have gone back is no reason to wait longer.
  clock.now -= 1ms;
  const auto earlier = clock.now;
  Delay(s, window, timeline);
  EXPECT_EQ(clock.now, earlier + 125us);
}

TEST(delay_test, the_monotonic_clock_waits_at_least_the_counts) {
  // The real clock may wake late, never early: that is all a test can promise of it.
  AnimationState s{.k = 8000 - 1};  // 1 ms
  ScriptedWindow window(s);
  CountClock& clock = MonotonicCountClock();
  CountTimeline timeline(clock);
  const auto start = clock.Now();
  EXPECT_EQ(Delay(s, window, timeline), 8000);
  EXPECT_GE(clock.Now() - start, std::chrono::milliseconds(1));
}

}  // namespace
}  // namespace sf
