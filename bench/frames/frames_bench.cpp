// frames_bench: the cost of the built-in frames. Decoding all eighteen records as the
// viewer does at start-up (target: under 10 ms in all), and rendering all 36 views at
// full quality as render-frames does (target: under 20 s on two cores).
#include <benchmark/benchmark.h>

#include "tools/render/jpeg_writer.h"
#include "tools/render/tracer.h"
#include "window/frames/builtin_frames.h"

namespace {

void BM_DecodeAllRecords(benchmark::State& state) {
  for (auto _ : state) {
    for (int holder = 1; holder <= 18; ++holder) {
      sf::DecodedFrame frame = sf::DecodeBuiltinFrame(holder);
      benchmark::DoNotOptimize(frame.pixels.data());
    }
  }
}
BENCHMARK(BM_DecodeAllRecords)->Unit(benchmark::kMillisecond);

// The first decode in a fresh process, which the viewer's start-up pays once.
void BM_DecodeFirstRecordCold(benchmark::State& state) {
  for (auto _ : state) {
    sf::DecodedFrame frame = sf::DecodeBuiltinFrame(1);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_DecodeFirstRecordCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RenderAllViews(benchmark::State& state) {
  const sf::render::Renderer renderer;
  for (auto _ : state) {
    for (int frame = 0; frame < sf::render::kFrameCount; ++frame) {
      const auto jpeg = sf::render::EncodeFrameJpeg(renderer.RenderFrame(frame));
      benchmark::DoNotOptimize(jpeg.data());
    }
  }
}
BENCHMARK(BM_RenderAllViews)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
