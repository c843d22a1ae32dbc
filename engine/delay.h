// Delay: the frame loop's only pacing. It works out how many counts the pace k asks
// for, waits out a fixed 125 ns for each of them, then pumps the window's events once.
// The wait sleeps instead of spinning: the number of counts is what sets the pace,
// and a sleeping viewer leaves the CPU to everything else.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/animation_state.h"
#include "engine/window_port.h"

namespace sf {

inline constexpr std::chrono::nanoseconds kCountDuration{125};

// What Delay waits on. The monotonic one sleeps; tests use one that takes no time.
class CountClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~CountClock() = default;
  virtual time_point Now() = 0;
  // Returns at `deadline` or soon after it; at once if it has passed.
  virtual void SleepUntil(time_point deadline) = 0;
};

// std::chrono::steady_clock and std::this_thread::sleep_until.
CountClock& MonotonicCountClock();

// Where each Delay's counts end. A Delay that begins just after the previous one's
// deadline (the pass in between was quick) counts on from that deadline rather than
// from the moment it began, so neither the pass's own work nor a late wake-up on a busy
// machine lengthens the pace; after a longer gap it starts afresh, never catching up
// in a burst.
class CountTimeline {
 public:
  using time_point = CountClock::time_point;
  // Beyond this gap since the last deadline, a Delay counts from when it begins.
  static constexpr std::chrono::milliseconds kCarryOver{50};

  explicit CountTimeline(CountClock& clock) : clock_(clock) {}

  CountClock& clock() { return clock_; }
  // Books `counts` counts from now, or from the last deadline, and returns their end.
  time_point Book(std::int64_t counts);

 private:
  CountClock& clock_;
  std::optional<time_point> last_deadline_;
};

// The counts for pace `k`: a counter from 0 goes on while it is not greater than k,
// so k + 1 for a whole k >= 0, its whole part + 1 for a fractional one, none for any
// k < 0.
std::int64_t CountsFor(double k);

// Reads k once, waits out CountsFor(k) x kCountDuration on `timeline`, then pumps
// events exactly once. Returns the number of counts waited out.
std::int64_t Delay(AnimationState& s, WindowPort& window, CountTimeline& timeline);

}  // namespace sf
