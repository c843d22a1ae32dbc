// render_bench: rendering and encoding all 36 views (18 frames) at full quality, as
// render-frames does (target: under 20 s on two cores).
#include <benchmark/benchmark.h>

#include "tools/render/jpeg_writer.h"
#include "tools/render/tracer.h"

namespace {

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
