// The count and its calibration. Both go through the same loop, so the calibrated
// spins price exactly the code that Delay runs.
#include "engine/delay.h"

#include <algorithm>
#include <cmath>

namespace sf {
namespace {

// Volatile reads and writes are observable behaviour: the compiler must perform
// every iteration of both loops, so it can neither remove nor shorten the count.
void Spin(std::uint32_t spins) {
  volatile std::uint32_t i = 0;
  while (i < spins)
    i = i + 1;
}

using Clock = std::chrono::steady_clock;

// The fastest of a few runs: preemption only ever makes a run slower.
double FastestNanosecondsPerCount(double counts, const CountPace& pace) {
  double best = INFINITY;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    CountUpTo(counts - 1, pace);
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    best = std::min(best, took.count() / counts);
  }
  return best;
}

}  // namespace

std::int64_t CountUpTo(double limit, const CountPace& pace) {
  const std::uint32_t spins = pace.spins_per_count();
  volatile std::int64_t counter = 0;
  // A 64-bit counter converts to double exactly up to 2^53, far beyond any pace.
  while (!(static_cast<double>(counter) > limit)) {
    Spin(spins);
    counter = counter + 1;
  }
  return counter;
}

std::int64_t Delay(AnimationState& s, Window& window, const CountPace& pace) {
  const std::int64_t counts = CountUpTo(s.k, pace);
  window.PumpEvents();
  return counts;
}

CountPace CountPace::Calibrate(std::chrono::nanoseconds per_count) {
  // A count costs a fixed base (the counter) plus a price per spin. Two short
  // measurements give both; about 6 ms in all on a 2 GHz machine.
  constexpr std::uint32_t kTrialSpins = 64;
  const double base = FastestNanosecondsPerCount(200000, CountPace{0});
  const double with_spins = FastestNanosecondsPerCount(20000, CountPace{kTrialSpins});
  const double per_spin = std::max((with_spins - base) / kTrialSpins, 1e-3);
  const double wanted = static_cast<double>(per_count.count()) - base;
  const double spins = std::clamp(std::round(wanted / per_spin), 0.0, 1e9);
  return CountPace{static_cast<std::uint32_t>(spins)};
}

}  // namespace sf
