// decode_bench: decoding all eighteen built-in records as the viewer does at start-up
// (target: under 10 ms in all).
#include <benchmark/benchmark.h>

#include "frames/builtin_frames.h"

namespace {

// The first decode in a fresh process, which the viewer's start-up pays once.
void BM_DecodeFirstRecordCold(benchmark::State& state) {
  for (auto _ : state) {
    sf::DecodedFrame frame = sf::DecodeBuiltinFrame(1);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_DecodeFirstRecordCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DecodeAllRecords(benchmark::State& state) {
  for (auto _ : state) {
    for (int holder = 1; holder <= 18; ++holder) {
      sf::DecodedFrame frame = sf::DecodeBuiltinFrame(holder);
      benchmark::DoNotOptimize(frame.pixels.data());
    }
  }
}
BENCHMARK(BM_DecodeAllRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
