// Delay on the real monotonic clock, reported per count: a count should last 125 ns
// at every pace, so that the counting part of a pass grows in proportion to k, and
// the wait should cost next to no CPU.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "engine/delay.h"

namespace sf {
namespace {

// Delay pumps once; here there is nothing to pump.
class IdleWindow : public WindowPort {
 public:
  const Picture& HolderPicture(int) override { std::abort(); }
  void ShowFrame(const Picture&) override {}
  void PumpEvents() override {}
};

void BM_Delay(benchmark::State& state) {
  IdleWindow window;
  AnimationState s{.k = static_cast<double>(state.range(0))};
  CountTimeline timeline(MonotonicCountClock());
  std::int64_t counts = 0;
  for (auto _ : state)
    counts += Delay(s, window, timeline);
  state.counters["per_count"] = benchmark::Counter(
      static_cast<double>(counts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Real time, since a sleeping wait takes none of the CPU's.
BENCHMARK(BM_Delay)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(26700)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
