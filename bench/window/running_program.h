// What the window benchmarks read of a program they started, from outside, as a user's
// system monitor would: its window found by title, its CPU time and its memory from
// /proc. Header-only, as each benchmark is one file linked with the X harness alone.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/xharness/x_harness.h"

namespace sf::bench {

// The programs measured here run on X11, in the benchmark's own Xvfb, whatever session it
// was started from (a Wayland desktop's WAYLAND_DISPLAY would have the viewer choose
// Wayland): set in the benchmark's own environment before it starts, for each child.
inline const bool kChildrenOnX11 = [] {
  setenv("STRAIGHT_FOUR_BACKEND", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
  return true;
}();

// The program's window once it has one; throws with what the program said on stderr
// if none comes by `timeout`.
inline xharness::XWindow WindowOf(xharness::XClient& x, const std::string& title,
                                  const xharness::Process& program,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                  std::chrono::milliseconds poll = std::chrono::milliseconds(10)) {
  const auto window = x.FindWindow(title, timeout, poll);
  if (!window) {
    throw std::runtime_error("no window titled \"" + title + "\": " + program.StandardError());
  }
  return *window;
}

// Off every window, in the screen's bottom-right corner, so that no pointer event
// changes the viewer's pace.
inline void ParkPointer(xharness::XClient& x) {
  Display* d = x.display();
  x.MovePointer(DefaultRootWindow(d), DisplayWidth(d, DefaultScreen(d)) - 1,
                DisplayHeight(d, DefaultScreen(d)) - 1);
}

// A field of /proc/<pid>/status in kB (RssAnon, say), or -1 once the process is gone.
inline long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  while (in >> name) {
    if (name == field + ":") {
      long kb = -1;
      in >> kb;
      return kb;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

// CPU seconds the process has used so far, all its threads, as a system monitor reads
// them: utime + stime from /proc/<pid>/stat, in clock ticks (10 ms), so over ten
// seconds the figure is good to about 0.2% of one core.
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces; the fields after it do not.
  const auto close = line.rfind(')');
  if (close == std::string::npos) throw std::runtime_error("cannot read /proc/<pid>/stat");
  std::istringstream fields(line.substr(close + 2));
  const std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
  if (field.size() < 13) throw std::runtime_error("short /proc/<pid>/stat");
  // utime and stime are the file's 14th and 15th fields; its 3rd is field[0] here.
  const double ticks = std::stod(field[11]) + std::stod(field[12]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The same in nanoseconds from the scheduler (the first field of each thread's
// schedstat), precise enough to compare two small figures.
inline double ScheduledSeconds(pid_t pid) {
  double seconds = 0;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(task.path() / "schedstat");
    double nanoseconds = 0;
    if (in >> nanoseconds) seconds += nanoseconds * 1e-9;
  }
  return seconds;
}

// The middle of `values` (the upper one of an even count), 0 for none.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// One start of a program: exec to its first frame, and its memory's high-water mark.
struct StartUp {
  double first_frame_ms = 0;
  long peak_rss_kb = 0;
};

}  // namespace sf::bench
