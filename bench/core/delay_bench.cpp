// The time of Delay with the calibrated count, reported per count: it should be
// 125 ns at every pace, so that the counting part grows in proportion to k.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "engine/delay.h"

namespace sf {
namespace {

// Delay pumps once; here there is nothing to pump.
class IdleWindow : public Window {
 public:
  const Picture& HolderPicture(int) override { std::abort(); }
  void ShowFrame(const Picture&) override {}
  void PumpEvents() override {}
};

const CountPace& CalibratedPace() {
  static const CountPace pace = CountPace::Calibrate();
  return pace;
}

void BM_Delay(benchmark::State& state) {
  IdleWindow window;
  AnimationState s{.k = static_cast<double>(state.range(0))};
  const CountPace& pace = CalibratedPace();
  std::int64_t counts = 0;
  for (auto _ : state)
    counts += Delay(s, window, pace);
  state.counters["per_count"] = benchmark::Counter(
      static_cast<double>(counts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["spins_per_count"] = pace.spins_per_count();
}
BENCHMARK(BM_Delay)->Arg(0)->Arg(10000)->Arg(26700)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// What calibration itself costs at start-up (budget: 20 ms).
void BM_Calibrate(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(CountPace::Calibrate());
}
BENCHMARK(BM_Calibrate)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
