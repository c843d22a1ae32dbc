// Delay: the frame loop's only pacing. It counts from 0 up to the pace k, then pumps
// the window's events once. A count is made to last a fixed time on every machine
// (125 ns), so the animation's speed no longer follows the CPU's.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/animation_state.h"
#include "window/window.h"

namespace sf {

inline constexpr std::chrono::nanoseconds kCountDuration{125};

// The cost of one count, as extra spins of a fixed busy loop. The default costs
// nothing beyond the counting itself, which lets tests run the loop fast while the
// counting stays exact.
class CountPace {
 public:
  constexpr CountPace() = default;
  constexpr explicit CountPace(std::uint32_t spins_per_count) : spins_(spins_per_count) {}

  // Measures the spin loop against the monotonic clock, in well under 20 ms, and
  // returns the pace whose count lasts `per_count`.
  static CountPace Calibrate(std::chrono::nanoseconds per_count = kCountDuration);

  constexpr std::uint32_t spins_per_count() const { return spins_; }

 private:
  std::uint32_t spins_ = 0;
};

// Counts while the counter is not greater than k (k is read once, at the start):
// k + 1 counts for a whole k >= 0, its whole part + 1 for a fractional one, none for
// any k < 0. Then pumps events exactly once. Returns the number of counts made.
std::int64_t Delay(AnimationState& s, Window& window, const CountPace& pace);

// The counting part of Delay alone, for calibration and benchmarks.
std::int64_t CountUpTo(double limit, const CountPace& pace);

}  // namespace sf
