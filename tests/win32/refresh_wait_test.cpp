// The wait for the display's next refresh ends by the viewer's deadline however far off
// the compositor's next refresh is, and otherwise at that refresh, found from the
// compositor's timing wherever its last refresh lies.
#include "window/win32/refresh_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "tests/core/fake_clock.h"

namespace sf::win32 {
namespace {

using namespace std::chrono_literals;

TEST(refresh_wait_test, the_next_refresh_from_the_compositors_last_and_its_period) {
  struct Case {
    const char* name;
    std::int64_t now, vblank, period;
    std::optional<std::int64_t> ahead;  // counts to the next refresh
  };
  const Case cases[] = {
      {"last refresh just behind", 1000, 990, 100, 90},
      {"many periods behind", 1000, 750, 100, 50},
      {"on a refresh: the next one", 1000, 500, 100, 100},
      {"ahead, within a period", 1000, 1030, 100, 30},
      {"ahead by more than a period", 1000, 1250, 100, 50},
      {"a counter past 2^62", (1ll << 62) + 7, 1ll << 62, 10, 3},
      {"no period", 1000, 990, 0, std::nullopt},
  };
  // At 10 MHz, QueryPerformanceCounter's usual rate, a count is 100 ns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = UntilNextRefresh(c.now, c.vblank, c.period, 10'000'000);
    ASSERT_EQ(got.has_value(), c.ahead.has_value());
    if (got) {
      EXPECT_EQ(got->count(), *c.ahead * 100);
    }
  }
  EXPECT_EQ(UntilNextRefresh(1000, 990, 100, 0), std::nullopt);
}

TEST(refresh_wait_test, sleeps_to_the_refresh_or_the_deadline_whichever_comes_first) {
  FakeClock clock;
  const auto start = clock.Now();
  // A window the compositor is not drawing: the refresh seconds away.
  EXPECT_FALSE(SleepToRefresh(clock, 10s, start + 250ms));
  EXPECT_EQ(clock.Now(), start + 250ms);

  EXPECT_TRUE(SleepToRefresh(clock, 16ms, clock.Now() + 250ms));
  EXPECT_EQ(clock.Now(), start + 266ms);

  // A deadline already past: no wait at all.
  EXPECT_FALSE(SleepToRefresh(clock, 16ms, start));
  EXPECT_EQ(clock.Now(), start + 266ms);
}

}  // namespace
}  // namespace sf::win32
