// stereo_bench: what putting one built-in frame into each stereo mode costs: the once-a-
// frame work of a mode change, and for the interleaved modes at each scale the work of
// every frame shown, as they depend on where the picture lies on the screen. Each is
// made into the same pictures every time (reused) and into new ones (new), whose fresh
// memory the system has to clear and map page by page: in a virtual machine that can
// cost more than the work.
#include <benchmark/benchmark.h>

#include <string>

#include "frames/builtin_frames.h"
#include "window/stereo.h"

namespace sf {
namespace {

const DecodedFrame& Pair() {
  static const DecodedFrame pair = DecodeBuiltinFrame(1);
  return pair;
}

// Arguments: the mode, the scale, and whether the pictures are reused.
void BM_Compose(benchmark::State& state) {
  const auto mode = static_cast<StereoMode>(state.range(0));
  const auto scale = static_cast<int>(state.range(1));
  const bool reused = state.range(2) != 0;
  state.SetLabel(std::string(StereoModeName(mode)) + " at scale " + std::to_string(scale) +
                 (reused ? ", reused" : ", new"));
  // From an odd screen position, the harder case for the interleaved modes.
  const StereoSettings settings{.mode = mode, .scale = scale, .screen_x = 101, .screen_y = 57};
  StereoPictures kept;
  for (auto _ : state) {
    if (reused) {
      ComposeStereo(Pair(), settings, kept);
      benchmark::DoNotOptimize(kept.pictures.front().pixels.data());
    } else {
      StereoPictures shown = ComposeStereo(Pair(), settings);
      benchmark::DoNotOptimize(shown.pictures.front().pixels.data());
    }
  }
}

void EveryMode(benchmark::internal::Benchmark* bench) {
  for (const StereoModeInfo& mode : StereoModes()) {
    const bool woven = mode.output == StereoOutput::kScreenPixels;
    for (int scale = 1; scale <= (woven ? 4 : 1); ++scale) {
      for (int reused : {1, 0})
        bench->Args({static_cast<int>(mode.mode), scale, reused});
    }
  }
}
BENCHMARK(BM_Compose)->Apply(EveryMode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
