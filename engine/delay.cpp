// The count and its wait.
#include "engine/delay.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace sf {
namespace {

class Monotonic final : public CountClock {
 public:
  time_point Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(time_point deadline) override { std::this_thread::sleep_until(deadline); }
};

// Far beyond any pace the pointer can set (a drag across the largest screen gives a
// few million), yet small enough that the wait cannot overflow the clock.
constexpr double kMostCounts = 1e15;

}  // namespace

CountClock& MonotonicCountClock() {
  static Monotonic clock;
  return clock;
}

std::int64_t CountsFor(double k) {
  if (!(k >= 0)) return 0;
  // floor is exact for every double, and so is the + 1 below 2^53.
  return static_cast<std::int64_t>(std::floor(std::min(k, kMostCounts))) + 1;
}

CountTimeline::time_point CountTimeline::Book(std::int64_t counts) {
  const time_point now = clock_.Now();
  const bool carry_on =
      last_deadline_ && now >= *last_deadline_ && now - *last_deadline_ <= kCarryOver;
  const time_point start = carry_on ? *last_deadline_ : now;
  last_deadline_ = start + counts * kCountDuration;
  return *last_deadline_;
}

std::int64_t Delay(AnimationState& s, WindowPort& window, CountTimeline& timeline) {
  const std::int64_t counts = CountsFor(s.k);  // read once: a move in the pump counts next time
  timeline.clock().SleepUntil(timeline.Book(counts));
  window.PumpEvents();
  return counts;
}

}  // namespace sf
