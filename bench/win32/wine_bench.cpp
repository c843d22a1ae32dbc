// Under Wine in an Xvfb: the time from exec to the first frame on screen for the
// Windows program and for a minimal Win32 program showing one picture, in turns under
// the same conditions; the peak memory of each after a few seconds' run; the sizes of
// the .exe files. Wine's own session start-up is kept out of the times: both programs
// join one session that is already up, as on Windows, where the desktop is always there.
//   wine_bench [ROUNDS]
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/win32/wine_harness.h"
#include "window/frames/builtin_frames.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace {

using namespace std::chrono_literals;
using sf::wine::Clock;

constexpr double kDecoderTolerance = 1.0;  // as in the Wine tests

struct Program {
  Program(const char* name, std::string exe, std::string title)
      : name(name), exe(std::move(exe)), title(std::move(title)) {}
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
  const std::string root = build + "/..";
  for (const std::string arch : {"i686", "x86_64"}) {
    std::printf("%s/straight-four.exe: %ld bytes\n", arch.c_str(),
                FileSize(root + "/" + arch + "/straight-four.exe"));
  }
  std::printf("x86_64 win32_reference.exe: %ld bytes\n", FileSize(reference.exe));
  return 0;
}
