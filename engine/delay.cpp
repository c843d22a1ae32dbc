// The count and its calibration. Both go through the same loop, so the calibrated
// spins price exactly the code that Delay runs.
#include "engine/delay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sf {
namespace {

// One spin is one step of a linear congruential generator: a multiply and an add
// that each depend on the one before, so its time is the latency of that chain and
// stays steady whatever else the core is doing. The result goes to a volatile, so
// the compiler has to compute every step.
std::uint32_t Spin(std::uint32_t spins, std::uint32_t x) {
  for (std::uint32_t i = 0; i < spins; ++i)
    x = x * 1664525u + 1013904223u;
  return x;
}

// Carries the spin chain from one count to the next, and from one Delay to the
// next, so that the processor cannot overlap one count's spins with another's.
volatile std::uint32_t spin_chain = 1;

using Clock = std::chrono::steady_clock;

// The fastest of a few runs: preemption only ever makes a run slower.
double FastestNanosecondsPerCount(std::int64_t counts, const CountPace& pace) {
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    CountUpTo(static_cast<double>(counts - 1), pace);
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    best = std::min(best, took.count() / static_cast<double>(counts));
  }
  return best;
}

}  // namespace

std::int64_t CountUpTo(double limit, const CountPace& pace) {
  const std::uint32_t spins = pace.spins_per_count();
  // Volatile reads and writes are observable behaviour: the compiler must perform
  // every count, so it can neither remove nor shorten the loop.
  volatile std::int64_t counter = 0;
  // A 64-bit counter converts to double exactly up to 2^53, far beyond any pace.
  while (!(static_cast<double>(counter) > limit)) {
    spin_chain = Spin(spins, spin_chain);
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
  // A count costs a fixed base (the counter) plus a price per spin. The price is
  // not quite linear in the number of spins on every CPU, so rather than extrapolate
  // from one trial, refine: measure the pace found so far and correct it, until it
  // is within half a percent or the time budget (about 15 ms) is spent.
  const auto budget_end = Clock::now() + std::chrono::milliseconds(15);
  const double target = static_cast<double>(per_count.count());
  const double base = FastestNanosecondsPerCount(20000, CountPace{0});
  if (base >= target) return CountPace{0};

  double spins = 16;
  for (int round = 0; round < 8 && Clock::now() < budget_end; ++round) {
    const CountPace trial{static_cast<std::uint32_t>(spins)};
    // About 0.3 ms a run once the pace is near the target.
    const double took = FastestNanosecondsPerCount(2500, trial);
    const double per_spin = std::max((took - base) / spins, 1e-3);
    const double next = std::clamp(std::round((target - base) / per_spin), 1.0, 1e6);
    if (std::abs(took - target) < target * 0.005 || next == spins) break;
    spins = next;
  }
  return CountPace{static_cast<std::uint32_t>(spins)};
}

}  // namespace sf
