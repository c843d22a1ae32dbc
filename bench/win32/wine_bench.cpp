// Under Wine in an Xvfb: the time from exec to the first frame on screen for the
// Windows program and for a minimal Win32 program showing one picture, in turns under
// the same conditions; the peak memory of each after a few seconds' run; the sizes of
// the .exe files; and the time from a key press to the picture it changes on screen.
// Wine's own session start-up is kept out of the times: both programs join one session
// that is already up, as on Windows, where the desktop is always there.
//   wine_bench [ROUNDS]
#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frames/builtin_frames.h"
#include "tests/win32/wine_harness.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace {

using namespace std::chrono_literals;
using sf::wine::Clock;

constexpr double kDecoderTolerance = 1.0;  // as in the Wine tests

struct Program {
  Program(const char* shown_as, std::string path, std::string window_title)
      : name(shown_as), exe(std::move(path)), title(std::move(window_title)) {}
  const char* name;
  std::string exe;
  std::string title;
  std::vector<double> first_frame_ms;
  std::vector<double> window_to_frame_ms;  // from its window showing to the frame in it
  std::vector<double> peak_mb;
};

double Min(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void Run(Program& program, const sf::wine::Xvfb& xvfb, sf::wine::XClient& x,
         const std::vector<sf::DecodedFrame>& frames) {
  sf::wine::WineProgram run(program.exe, {}, xvfb.display_name(),
                            sf::wine::WineProgram::Session::kShared);
  // Polled every millisecond or so (a grab and its comparison take a few more), with
  // short sleeps so that the polling leaves the CPU to the program it watches.
  std::optional<sf::wine::XWindow> window;
  while (!window && Clock::now() - run.started() < 60s) {
    window = x.FindWindow(program.title, 0ms);
    if (!window) std::this_thread::sleep_for(1ms);
  }
  const Clock::time_point window_seen = Clock::now();
  const sf::Rect& r = sf::kVisibleInterior;
  for (; window && Clock::now() - run.started() < 60s; std::this_thread::sleep_for(1ms)) {
    const sf::wine::Match match =
        sf::wine::NearestFrame({frames[0]}, x.Grab(*window, r.x, r.y, r.width, r.height));
    if (match.mean <= kDecoderTolerance) {
      const Clock::time_point now = Clock::now();
      program.first_frame_ms.push_back(
          std::chrono::duration<double, std::milli>(now - run.started()).count());
      program.window_to_frame_ms.push_back(
          std::chrono::duration<double, std::milli>(now - window_seen).count());
      break;
    }
  }
  std::this_thread::sleep_for(3s);  // every frame loaded, the animation running
  program.peak_mb.push_back(static_cast<double>(run.Kill().max_rss_kb) / 1024.0);
}

// Key to screen: with the engine stopped, `*` steps one frame ahead and `+` starts a
// run; either shows on the next pass, within one wait at the start-up pace (125 ms),
// so the times spread from the pass's own cost to that plus 125 ms. Each is the time
// from the key's press at the X server to the first grab that differs from the picture
// before it. The pointer stays off the window, where it sets no pace.
struct KeyLatencies {
  std::vector<double> step_ms;  // `*` when stopped
  std::vector<double> run_ms;   // `+` when stopped
};

KeyLatencies KeyToScreen(const sf::wine::Xvfb& xvfb, sf::wine::XClient& x,
                         const std::vector<sf::DecodedFrame>& frames, int rounds) {
  KeyLatencies latencies;
  sf::wine::WineProgram run(SF_WINDOWS_BUILD_DIR "/straight-four.exe", {}, xvfb.display_name(),
                            sf::wine::WineProgram::Session::kShared);
  const std::optional<sf::wine::XWindow> window = x.FindWindow(sf::kWindowTitle, 60s);
  if (!window) {
    std::fprintf(stderr, "wine_bench: key to screen: no window\n");
    return latencies;
  }
  x.Focus(*window);
  x.MovePointer(*window, sf::kClientWidth + 100, 100);
  const sf::Rect& r = sf::kVisibleInterior;
  const auto grab = [&] { return x.Grab(*window, r.x, r.y, r.width, r.height); };
  // Until `picture` changes; how long that took, or nothing within `timeout`.
  const auto until_changed = [&](const std::vector<std::uint32_t>& picture, Clock::time_point from,
                                 Clock::duration timeout = 2s) -> std::optional<double> {
    while (Clock::now() - from < timeout) {
      if (grab() != picture)
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  };
  // Until the picture has not changed for 0.5 s, four passes at the start-up pace;
  // false if it is still changing after 10 s.
  const auto settle = [&] {
    std::vector<std::uint32_t> picture = grab();
    const auto give_up = Clock::now() + 10s;
    for (auto since = Clock::now(); Clock::now() - since < 500ms;) {
      if (Clock::now() > give_up) {
        std::fprintf(stderr, "wine_bench: key to screen: * did not stop the engine\n");
        return false;
      }
      std::this_thread::sleep_for(10ms);
      if (auto now = grab(); now != picture) {
        picture = std::move(now);
        since = Clock::now();
      }
    }
    return true;
  };
  // Running: the first frame up, and then, once every frame is loaded, another.
  for (const auto start = Clock::now(); Clock::now() - start < 60s;
       std::this_thread::sleep_for(10ms)) {
    if (sf::wine::NearestFrame(frames, grab()).mean <= kDecoderTolerance) break;
  }
  if (!until_changed(grab(), Clock::now(), 60s)) {
    std::fprintf(stderr, "wine_bench: key to screen: the start-up run never showed\n");
    return latencies;
  }
  x.TypeKeysym(XK_asterisk);
  for (int round = 0; round < rounds && settle(); ++round) {
    for (auto [key, times] :
         {std::pair{XK_asterisk, &latencies.step_ms}, std::pair{XK_plus, &latencies.run_ms}}) {
      const std::vector<std::uint32_t> before = grab();
      const Clock::time_point pressed = Clock::now();
      x.TypeKeysym(key);
      if (const auto took = until_changed(before, pressed)) times->push_back(*took);
      // Apart by a fraction of a pass, so that the presses fall all over the wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(10 + 37 * round % 100));
    }
    x.TypeKeysym(XK_asterisk);
  }
  run.Kill();
  return latencies;
}

long FileSize(const std::string& path) {
  struct stat s {};
  return stat(path.c_str(), &s) == 0 ? static_cast<long>(s.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::string build = SF_WINDOWS_BUILD_DIR;
  Program viewer("straight-four.exe", build + "/straight-four.exe", sf::kWindowTitle);
  Program reference("win32_reference.exe", build + "/bench/win32/win32_reference.exe",
                    "win32 reference");
  const std::vector<sf::DecodedFrame> frames = sf::DecodeBuiltinFrames();

  sf::wine::StopWine();
  sf::wine::Xvfb xvfb;
  sf::wine::XClient x(xvfb.display_name());
  sf::wine::KeepWineUp();
  {
    // The session's desktop comes up with its first program, on this display.
    sf::wine::WineProgram warm_up(reference.exe, {}, xvfb.display_name(),
                                  sf::wine::WineProgram::Session::kShared);
    x.FindWindow(reference.title, 60s);
  }
  for (int round = 0; round < rounds; ++round) {
    Run(round % 2 ? viewer : reference, xvfb, x, frames);
    Run(round % 2 ? reference : viewer, xvfb, x, frames);
  }
  const KeyLatencies keys = KeyToScreen(xvfb, x, frames, 4 * rounds);
  sf::wine::StopWine();
  for (const Program* p : {&viewer, &reference}) {
    if (p->first_frame_ms.size() != static_cast<std::size_t>(rounds)) {
      std::fprintf(stderr, "wine_bench: %s did not show its first frame every time\n", p->name);
      return 1;
    }
  }

  std::printf("%-20s %-32s %-24s %s\n", "program", "exec to first frame (ms)",
              "window to frame (ms)", "peak memory (MB)");
  for (const Program* p : {&viewer, &reference}) {
    std::printf("%-20s median %6.1f (%6.1f to %6.1f)  median %5.1f (min %5.1f)  %.1f\n", p->name,
                Median(p->first_frame_ms), Min(p->first_frame_ms), Max(p->first_frame_ms),
                Median(p->window_to_frame_ms), Min(p->window_to_frame_ms), Median(p->peak_mb));
  }
  std::printf("first frame: %.2f times the reference's (fastest runs: %.2f); memory: %.2f times\n",
              Median(viewer.first_frame_ms) / Median(reference.first_frame_ms),
              Min(viewer.first_frame_ms) / Min(reference.first_frame_ms),
              Median(viewer.peak_mb) / Median(reference.peak_mb));
  for (const auto& [key, times] :
       {std::pair{"* (a step)", &keys.step_ms}, std::pair{"+ (a run)", &keys.run_ms}}) {
    std::printf("key to screen, %s: median %.1f ms (%.1f to %.1f), %zu presses\n", key,
                Median(*times), Min(*times), Max(*times), times->size());
  }
  const std::string root = build + "/..";
  for (const std::string arch : {"i686", "x86_64"}) {
    std::printf("%s/straight-four.exe: %ld bytes\n", arch.c_str(),
                FileSize(root + "/" + arch + "/straight-four.exe"));
  }
  std::printf("x86_64 win32_reference.exe: %ld bytes\n", FileSize(reference.exe));
  return 0;
}
