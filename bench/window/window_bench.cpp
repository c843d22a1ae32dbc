// The viewer against a minimal raw-Xlib program, on one private Xvfb, in one run:
//   - time from exec to the first frame on screen and the peak resident memory of each
//     process, the two taking turns. Both are watched from outside alike: the window
//     found by its title, the frame seen in its pixels through the X server, so a frame
//     the viewer hands to Present counts only once the server has put it up;
//   - CPU per pass of the frame loop at k = 0 (one count) without the wait for the
//     display, against the CPU of putting one 512 x 384 picture with Xlib.
// Prints a summary with the ratios and their targets at the end. Needs the Xvfb program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/window/running_program.h"
#include "engine/animation_state.h"
#include "engine/delay.h"
#include "engine/step.h"
#include "frames/builtin_frames.h"
#include "tests/xharness/x_harness.h"
#include "window/viewer.h"
#include "window/viewport.h"
#include "window/x11/x11_platform.h"

namespace {

using namespace std::chrono_literals;
using sf::bench::Median;
using sf::bench::StartUp;
using sf::xharness::Clock;
using sf::xharness::Process;
using sf::xharness::XClient;
using sf::xharness::Xvfb;
using sf::xharness::XWindow;

Xvfb* g_xvfb = nullptr;
XClient* g_x = nullptr;
std::map<std::string, double> g_results;  // for the closing summary

const std::vector<std::uint32_t>& Image1() {
  static const sf::DecodedFrame frame = sf::DecodeBuiltinFrame(1);
  return frame.pixels;
}

// When the interior showed Image1 in full, or nothing. One row first: it is cheap to
// read back, so the poll barely slows the server down for the program being measured,
// and its time is when the picture was seen. The whole frame is then read to confirm
// it; that read competes with whatever the program does next (the viewer goes on to
// upload its other frames), so its time is not the picture's.
std::optional<Clock::time_point> ShowsImage1(XWindow window) {
  constexpr int kRow = sf::kFrameHeight / 2;
  const auto& frame = Image1();
  const auto row =
      g_x->Grab(window, sf::kInteriorLeft, sf::kInteriorTop + kRow, sf::kFrameWidth, 1);
  const auto seen = Clock::now();
  if (row.size() != static_cast<std::size_t>(sf::kFrameWidth) ||
      !std::equal(row.begin(), row.end(), frame.begin() + std::ptrdiff_t{kRow} * sf::kFrameWidth)) {
    return std::nullopt;
  }
  const auto all =
      g_x->Grab(window, sf::kInteriorLeft, sf::kInteriorTop, sf::kFrameWidth, sf::kFrameHeight);
  if (all != frame) return std::nullopt;
  return seen;
}

// Exec to Image1 on screen; then, after `settle` (the viewer loads all its frames and
// starts its loop), SIGTERM and the peak resident memory. Throws std::runtime_error if
// the program shows no window or no Image1.
StartUp RunOnce(const char* path, const char* title, std::chrono::milliseconds settle) {
  Process program(path, {"DISPLAY=" + g_xvfb->display_name()});
  const XWindow window = sf::bench::WindowOf(*g_x, title, program, 20s, 1ms);
  const auto deadline = Clock::now() + 20s;
  std::optional<Clock::time_point> seen;
  while (!(seen = ShowsImage1(window)) && Clock::now() < deadline)
    std::this_thread::sleep_for(500us);
  if (!seen) throw std::runtime_error(std::string("Image1 never appeared from ") + path);
  std::this_thread::sleep_for(settle);
  program.Signal(SIGTERM);
  const auto status = program.Wait(10s);
  return StartUp{std::chrono::duration<double, std::milli>(*seen - program.started()).count(),
                 status ? status->max_rss_kb : 0};
}

// The viewer and the Xlib program in turns, so that any drift of the machine during
// the run hits both alike. The reported time is the viewer's.
void BM_StartUp(benchmark::State& state) {
  std::vector<double> viewer_ms, xlib_ms;
  long viewer_kb = 0, xlib_kb = 0;
  for (auto _ : state) {
    StartUp xlib, viewer;
    try {
      xlib = RunOnce(SF_XLIB_REFERENCE_PATH, "xlib reference", 300ms);
      viewer = RunOnce(SF_VIEWER_PATH, sf::kWindowTitle, 1500ms);
    } catch (const std::runtime_error& error) {
      state.SkipWithError(error.what());
      break;
    }
    state.SetIterationTime(viewer.first_frame_ms / 1000);
    viewer_ms.push_back(viewer.first_frame_ms);
    xlib_ms.push_back(xlib.first_frame_ms);
    viewer_kb = std::max(viewer_kb, viewer.peak_rss_kb);
    xlib_kb = std::max(xlib_kb, xlib.peak_rss_kb);
  }
  g_results["viewer first frame ms"] = Median(viewer_ms);
  g_results["xlib first frame ms"] = Median(xlib_ms);
  g_results["viewer peak RSS MB"] = static_cast<double>(viewer_kb) / 1024.0;
  g_results["xlib peak RSS MB"] = static_cast<double>(xlib_kb) / 1024.0;
  state.counters["viewer_median_ms"] = g_results["viewer first frame ms"];
  state.counters["xlib_median_ms"] = g_results["xlib first frame ms"];
  state.counters["viewer_peak_MB"] = g_results["viewer peak RSS MB"];
  state.counters["xlib_peak_MB"] = g_results["xlib peak RSS MB"];
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One pass of the frame loop at the fastest pace, with the real window: Step, show the
// frame, one count and the event pump. The refresh wait is switched off; it is idle
// time, not work.
void BM_ViewerPassAtK0(benchmark::State& state) {
  sf::bench::ParkPointer(*g_x);
  sf::AnimationState s;
  sf::X11Platform platform;
  sf::Viewer window(platform, sf::MonotonicCountClock(), s,
                    {.scale = std::nullopt, .pace_to_refresh = false});
  std::array<const sf::Picture*, sf::kFrameCount> frames{};
  for (int i = 0; i < sf::kFrameCount; ++i)
    frames[i] = &window.HolderPicture(i + 1);
  window.PumpEvents();
  s.n = 1;  // the start-up run: a new frame every pass
  s.k = 0;

  sf::CountTimeline timeline(sf::MonotonicCountClock());
  const double cpu_start = ProcessCpuSeconds();
  for (auto _ : state) {
    sf::Step(s);
    window.ShowFrame(*frames[s.l]);
    sf::Delay(s, window, timeline);
  }
  const double per_pass_ms =
      (ProcessCpuSeconds() - cpu_start) * 1000 / static_cast<double>(state.iterations());
  state.counters["cpu_per_pass_ms"] = per_pass_ms;
  g_results["viewer CPU per pass ms"] = per_pass_ms;
}

// The Xlib program's drawing: put the 512 x 384 picture into its window.
void BM_XlibPutPicture(benchmark::State& state) {
  sf::bench::ParkPointer(*g_x);
  Display* d = XOpenDisplay(g_xvfb->display_name().c_str());
  const int screen = DefaultScreen(d);
  const Window window =
      XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 516, 386, 0, 0, WhitePixel(d, screen));
  XSelectInput(d, window, ExposureMask);
  XMapWindow(d, window);
  XEvent event;
  XWindowEvent(d, window, ExposureMask, &event);
  std::vector<std::uint32_t> pixels = Image1();
  XImage* image =
      XCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)),
                   ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), 512, 384, 32, 0);
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

  const double cpu_start = ProcessCpuSeconds();
  for (auto _ : state) {
    XPutImage(d, window, DefaultGC(d, screen), image, 0, 0, 2, 2, 512, 384);
    XFlush(d);
  }
  const double per_picture_ms =
      (ProcessCpuSeconds() - cpu_start) * 1000 / static_cast<double>(state.iterations());
  XSync(d, False);
  state.counters["cpu_per_picture_ms"] = per_picture_ms;
  g_results["xlib CPU per picture ms"] = per_picture_ms;

  image->data = nullptr;
  XDestroyImage(image);
  XDestroyWindow(d, window);
  XCloseDisplay(d);
}

BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlibPutPicture)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewerPassAtK0)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void PrintSummary() {
  const auto get = [](const char* key) {
    const auto it = g_results.find(key);
    return it == g_results.end() ? 0.0 : it->second;
  };
  const auto row = [](const char* what, double viewer, double xlib, const char* unit,
                      double target) {
    const double ratio = xlib > 0 ? viewer / xlib : 0;
    std::printf("  %-28s viewer %8.4g %s, xlib %8.4g %s: %.2f times  target <= %.1f  %s\n", what,
                viewer, unit, xlib, unit, ratio, target,
                ratio > 0 && ratio <= target ? "PASS" : "FAIL");
  };
  std::printf("\nSummary (viewer against raw Xlib, same Xvfb, same run)\n");
  row("exec to first frame, median", get("viewer first frame ms"), get("xlib first frame ms"), "ms",
      1.2);
  row("peak resident memory", get("viewer peak RSS MB"), get("xlib peak RSS MB"), "MB", 1.5);
  row("CPU per pass at k = 0", get("viewer CPU per pass ms"), get("xlib CPU per picture ms"), "ms",
      1.3);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    Xvfb xvfb;
    XClient x(xvfb.display_name());
    g_xvfb = &xvfb;
    g_x = &x;
    setenv("DISPLAY", xvfb.display_name().c_str(), 1);  // for the in-process window
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "window_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
