// What the running viewer costs the machine, and whether its pace holds, read from
// outside the way a user's system monitor would: the real binary on a private Xvfb,
// its CPU time (utime + stime of every thread) from /proc/<pid>/stat over ten seconds
// in each state, and its frames counted from the Present completions on its window,
// which this program selects on its own connection. Every pass of the viewer ends in
// exactly one completion, a Pixmap one when it put up a new frame, so the count is
// exact and the server's timestamps give the rate.
//
// The yardstick is the raw-Xlib reference presenting one picture per refresh, which is
// what the viewer does at its fastest pace. Needs the Xvfb program.
//
// Beyond the viewer's own states, two stereo modes have costs of their own: wiggle
// shows a picture several times a second even while the engine stands still, and the
// interleaved modes (rows, columns, checkerboard) weave a new picture in the screen's
// own pixels for every frame shown, four times as many pixels at scale 2 and sixteen at
// scale 4. Each is measured in a viewer started in that mode.
//
//   cpu_bench [states] [wiggle] [woven]    (all three when none is named)
#include <X11/Xlib.h>
#include <X11/extensions/Xpresent.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/window/running_program.h"
#include "tests/xharness/x_harness.h"
#include "window/viewport.h"

namespace {

using namespace std::chrono_literals;
using sf::bench::CpuSeconds;
using sf::bench::ParkPointer;
using sf::bench::ScheduledSeconds;
using sf::bench::WindowOf;
using sf::xharness::Clock;
using sf::xharness::Process;
using sf::xharness::XClient;
using sf::xharness::Xvfb;
using sf::xharness::XWindow;

constexpr auto kPhase = 10s;
// Long enough for a changed state to show in the completions before a phase starts.
constexpr auto kSettle = 1500ms;

constexpr double kStartUpFps = 8.0;  // a pass every 1000001 counts of 125 ns

// Tasks running or ready to run on the whole machine right now, ours included: how
// much the viewer had to compete for the two cores.
int RunnableTasks() {
  std::ifstream in("/proc/stat");
  std::string word;
  while (in >> word) {
    if (word == "procs_running") {
      int count = 0;
      in >> count;
      return count;
    }
  }
  return 0;
}

// Present completions on another client's window, from our own connection.
class CompletionWatch {
 public:
  CompletionWatch(const std::string& display_name, XWindow window) {
    display_ = XOpenDisplay(display_name.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot open " + display_name);
    int event_base = 0, error_base = 0;
    if (!XPresentQueryExtension(display_, &opcode_, &event_base, &error_base)) {
      throw std::runtime_error("the X server has no Present extension");
    }
    XPresentSelectInput(display_, window, PresentCompleteNotifyMask);
    XSync(display_, False);
    window_ = window;
  }
  ~CompletionWatch() { XCloseDisplay(display_); }
  CompletionWatch(const CompletionWatch&) = delete;
  CompletionWatch& operator=(const CompletionWatch&) = delete;

  struct Tally {
    int new_frames = 0;   // Pixmap completions
    int same_frames = 0;  // MSC completions: a pass that showed the frame already shown
    std::uint64_t first_frame_ust = 0, last_frame_ust = 0;  // server microseconds
    std::uint64_t first_msc = 0, last_msc = 0, first_ust = 0, last_ust = 0;

    // Frames a second between the first and the last new frame.
    double FramesPerSecond() const {
      return new_frames > 1 && last_frame_ust > first_frame_ust
                 ? (new_frames - 1) * 1e6 / static_cast<double>(last_frame_ust - first_frame_ust)
                 : 0.0;
    }
    double RefreshHz() const {
      return last_ust > first_ust ? static_cast<double>(last_msc - first_msc) * 1e6 /
                                        static_cast<double>(last_ust - first_ust)
                                  : 0.0;
    }
  };

  // Forgets what came so far.
  void Reset() {
    Drain();
    tally_ = {};
  }

  // Reads what the server has sent; call often enough that its queue stays short.
  void Drain() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != GenericEvent || event.xcookie.extension != opcode_) continue;
      if (!XGetEventData(display_, &event.xcookie)) continue;
      const auto* complete = static_cast<const XPresentCompleteNotifyEvent*>(event.xcookie.data);
      if (complete->evtype == PresentCompleteNotify && complete->window == window_) {
        Count(*complete);
      }
      XFreeEventData(display_, &event.xcookie);
    }
  }

  const Tally& tally() const { return tally_; }

 private:
  void Count(const XPresentCompleteNotifyEvent& complete) {
    if (tally_.first_ust == 0) {
      tally_.first_ust = complete.ust;
      tally_.first_msc = complete.msc;
    }
    tally_.last_ust = complete.ust;
    tally_.last_msc = complete.msc;
    if (complete.kind == PresentCompleteKindPixmap) {
      if (tally_.new_frames++ == 0) tally_.first_frame_ust = complete.ust;
      tally_.last_frame_ust = complete.ust;
    } else {
      ++tally_.same_frames;
    }
  }

  Display* display_ = nullptr;
  int opcode_ = 0;
  XWindow window_ = 0;
  Tally tally_;
};

struct Phase {
  double cpu_percent = 0;        // of one core, from /proc/<pid>/stat
  double scheduled_percent = 0;  // the same from the scheduler's nanoseconds
  double fps = 0;                // new frames a second
  double passes_per_second = 0;
  int new_frames = 0;
  double refresh_hz = 0;
  double runnable = 0;  // tasks runnable on the machine, on average
};

// Ten seconds of a program's life in its current state.
Phase Measure(pid_t pid, CompletionWatch& watch) {
  watch.Reset();
  const double cpu_start = CpuSeconds(pid);
  const double scheduled_start = ScheduledSeconds(pid);
  const auto start = Clock::now();
  int samples = 0, runnable = 0;
  while (Clock::now() - start < kPhase) {
    std::this_thread::sleep_for(100ms);
    watch.Drain();
    runnable += RunnableTasks() - 1;  // not counting this program, reading /proc/stat
    ++samples;
  }
  const double cpu = CpuSeconds(pid) - cpu_start;
  const double scheduled = ScheduledSeconds(pid) - scheduled_start;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  watch.Drain();
  const auto& tally = watch.tally();
  return {cpu / seconds * 100,
          scheduled / seconds * 100,
          tally.FramesPerSecond(),
          (tally.new_frames + tally.same_frames) / seconds,
          tally.new_frames,
          tally.RefreshHz(),
          static_cast<double>(runnable) / std::max(samples, 1)};
}

// Processes that keep both cores busy, as other work on the machine would, until
// destroyed.
class CpuHogs {
 public:
  explicit CpuHogs(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid < 0) throw std::runtime_error("fork");
      if (pid == 0) {
        volatile std::uint64_t spin = 0;
        for (;;)
          spin = spin + 1;  // never returns: the destructor kills it
      }
      pids_.push_back(pid);
    }
  }
  ~CpuHogs() {
    for (const pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  CpuHogs(const CpuHogs&) = delete;
  CpuHogs& operator=(const CpuHogs&) = delete;

 private:
  std::vector<pid_t> pids_;
};

bool NearStartUpPace(double fps) {
  return fps >= kStartUpFps * 0.95 && fps <= kStartUpFps * 1.05;
}

// CPU per picture shown, in milliseconds, from the scheduler's figure.
double MsPerPicture(const Phase& phase) {
  return phase.fps > 0 ? phase.scheduled_percent * 10.0 / phase.fps : 0;
}

std::string CpuText(const Phase& phase) {
  char text[64];
  std::snprintf(text, sizeof text, "CPU %.2f%% [%.3f%%]", phase.cpu_percent,
                phase.scheduled_percent);
  return text;
}

// The summaries, printed once every phase is over so that they stand together.
std::string summary;

void Row(const char* state, const std::string& measured, const char* target = "",
         bool pass = true) {
  char line[320];
  if (*target == '\0') {
    std::snprintf(line, sizeof line, "  %-28s %s\n", state, measured.c_str());
  } else {
    std::snprintf(line, sizeof line, "  %-28s %-52s %-9s %s\n", state, measured.c_str(), target,
                  pass ? "PASS" : "FAIL");
  }
  summary += line;
}

Phase MeasureReference(const Xvfb& xvfb, XClient& x) {
  std::printf("reference: one picture per refresh ...\n");
  Process program(SF_XLIB_PRESENT_REFERENCE_PATH, {"DISPLAY=" + xvfb.display_name()});
  CompletionWatch watch(xvfb.display_name(), WindowOf(x, "xlib present reference", program));
  std::this_thread::sleep_for(kSettle);
  return Measure(program.pid(), watch);
}

// A viewer started with `args`, after `keys` and with the pointer at `pointer` (client
// coordinates; parked off the window when negative).
Phase MeasureViewer(const Xvfb& xvfb, XClient& x, const std::vector<std::string>& args,
                    const std::vector<unsigned long>& keys, int pointer = -1) {
  Process viewer(SF_VIEWER_PATH, {"DISPLAY=" + xvfb.display_name()}, args);
  const XWindow window = WindowOf(x, sf::kWindowTitle, viewer);
  CompletionWatch watch(xvfb.display_name(), window);
  // Keys typed while the frames are still loading would be overridden by the start-up
  // run, which begins once they are all in.
  std::this_thread::sleep_for(kSettle);
  x.Focus(window);
  for (const unsigned long key : keys)
    x.TypeKeysym(key);
  if (pointer >= 0) {
    x.MovePointer(window, pointer, pointer);
  } else {
    ParkPointer(x);
  }
  std::this_thread::sleep_for(kSettle);
  return Measure(viewer.pid(), watch);
}

// The viewer's own states in cross mode, as it starts.
void MeasureStates(const Xvfb& xvfb, XClient& x, const Phase& reference) {
  Process viewer(SF_VIEWER_PATH, {"DISPLAY=" + xvfb.display_name()});
  const XWindow window = WindowOf(x, sf::kWindowTitle, viewer);
  CompletionWatch watch(xvfb.display_name(), window);
  std::this_thread::sleep_for(kSettle);

  std::printf("viewer: the start-up run ...\n");
  const Phase start_up = Measure(viewer.pid(), watch);

  std::printf("viewer: the start-up run beside two CPU-bound processes ...\n");
  Phase loaded;
  {
    CpuHogs hogs(2);
    std::this_thread::sleep_for(kSettle);
    loaded = Measure(viewer.pid(), watch);
  }

  std::printf("viewer: at rest after \"*\" ...\n");
  x.Focus(window);
  x.TypeKeysym(XK_asterisk);
  std::this_thread::sleep_for(kSettle);
  const Phase rest = Measure(viewer.pid(), watch);

  std::printf("viewer: running at the fastest pace, pointer at client (2, 2) ...\n");
  x.TypeKeysym(XK_plus);
  x.MovePointer(window, sf::kInteriorLeft, sf::kInteriorTop);
  std::this_thread::sleep_for(kSettle);
  const Phase fastest = Measure(viewer.pid(), watch);

  // CPU per frame against the reference's: the reference's CPU at the viewer's frame
  // rate. From the scheduler's figures: at well under 1% of a core, ticks of 10 ms
  // are too coarse for a ratio.
  const auto per_frame = [](double percent, double fps) { return fps > 0 ? percent / fps : 0; };
  const double reference_per_frame = per_frame(reference.scheduled_percent, reference.fps);
  const double ratio = reference_per_frame > 0
                           ? per_frame(fastest.scheduled_percent, fastest.fps) / reference_per_frame
                           : 0;

  char text[400];
  std::snprintf(
      text, sizeof text,
      "\nSummary: CPU in %% of one core over %lld s in each state, from /proc/<pid>/stat\n"
      "(utime + stime; the scheduler's exact figure in brackets); frames counted from the\n"
      "Present completions on the window. Display refresh: %.2f Hz. Tasks runnable: on the\n"
      "whole machine, on average, besides this program (2 cores).\n\n",
      static_cast<long long>(kPhase.count()), reference.refresh_hz);
  summary += text;
  std::snprintf(text, sizeof text, "%s, %.1f passes/s, %d new frames", CpuText(rest).c_str(),
                rest.passes_per_second, rest.new_frames);
  Row("at rest after \"*\"", text, "<= 1%", rest.cpu_percent <= 1.0 && rest.new_frames == 0);
  Row("start-up run", CpuText(start_up), "<= 2%", start_up.cpu_percent <= 2.0);
  std::snprintf(text, sizeof text, "%.3f frames/s, %.1f tasks runnable", start_up.fps,
                start_up.runnable);
  Row("start-up pace, alone", text, "8 +- 5%", NearStartUpPace(start_up.fps));
  std::snprintf(text, sizeof text, "%.3f frames/s, %.1f tasks runnable", loaded.fps,
                loaded.runnable);
  Row("start-up pace, 2 busy procs", text, "8 +- 5%", NearStartUpPace(loaded.fps));
  std::snprintf(text, sizeof text, "%s at %.2f frames/s", CpuText(fastest).c_str(), fastest.fps);
  Row("fastest pace: viewer", text);
  std::snprintf(text, sizeof text, "%s at %.2f frames/s", CpuText(reference).c_str(),
                reference.fps);
  Row("  reference, 1 per refresh", text);
  std::snprintf(text, sizeof text, "%.2f times the reference's CPU per frame", ratio);
  Row("  viewer / reference", text, "<= 2", ratio > 0 && ratio <= 2.0);
}

// Wiggle with the engine stopped, against the viewer at rest in cross mode: what is
// left is wiggle's own cost, a picture shown at each change.
void MeasureWiggle(const Xvfb& xvfb, XClient& x, const Phase& reference) {
  std::printf("viewer: at rest after \"*\", cross ...\n");
  const Phase cross = MeasureViewer(xvfb, x, {}, {XK_asterisk});
  std::printf("viewer: at rest after \"*\", wiggle ...\n");
  const Phase wiggle = MeasureViewer(xvfb, x, {"--stereo", "wiggle"}, {XK_asterisk});
  char text[240];
  std::snprintf(text, sizeof text,
                "\nWiggle at rest (engine stopped; the default 6 changes a second), %.1f tasks "
                "runnable:\n",
                wiggle.runnable);
  summary += text;
  std::snprintf(text, sizeof text, "%s, %d pictures shown", CpuText(cross).c_str(),
                cross.new_frames);
  Row("cross at rest", text);
  std::snprintf(text, sizeof text, "%s, %.2f pictures/s", CpuText(wiggle).c_str(), wiggle.fps);
  Row("wiggle at rest", text, "<= 1%", wiggle.cpu_percent <= 1.0);
  // Wiggle's own cost is what it adds to the viewer at rest, whose own is in both; per
  // picture, that against what the reference spends on one.
  const double own_percent = wiggle.scheduled_percent - cross.scheduled_percent;
  const double own_ms = wiggle.fps > 0 ? own_percent * 10.0 / wiggle.fps : 0;
  const double reference_ms = MsPerPicture(reference);
  std::snprintf(text, sizeof text, "%.3f%% of a core, %.3f ms a picture", own_percent, own_ms);
  Row("  wiggle's own", text);
  std::snprintf(text, sizeof text, "%.3f ms a picture; wiggle's own %.2f times that", reference_ms,
                reference_ms > 0 ? own_ms / reference_ms : 0);
  Row("  reference, 1 per refresh", text);
}

// Each interleaved mode at the fastest pace at scales 1 to 4, against cross at the same
// scale: the weave is the difference. On a screen large enough for scale 4's window.
void MeasureWoven(const Phase& reference) {
  Xvfb xvfb({"-screen", "0", "2600x1700x24"});  // the later -screen 0 wins
  XClient x(xvfb.display_name());
  struct Result {
    int scale;
    const char* mode;
    Phase phase;
  };
  std::vector<Result> results;
  for (int scale = 1; scale <= 4; ++scale) {
    for (const char* mode : {"cross", "rows", "columns", "checkerboard"}) {
      std::printf("viewer: %s at scale %d at the fastest pace ...\n", mode, scale);
      results.push_back(
          {scale, mode,
           MeasureViewer(xvfb, x, {"--scale", std::to_string(scale), "--stereo", mode}, {XK_plus},
                         sf::kInteriorLeft * scale)});
    }
  }
  char heading[320];
  std::snprintf(
      heading, sizeof heading,
      "\nInterleaved modes at the fastest pace: the viewer's CPU per frame shown, from the\n"
      "scheduler (the X server's share of a bigger picture is not in it); against cross at\n"
      "the same scale and against the reference's per picture (%.3f ms):\n",
      MsPerPicture(reference));
  summary += heading;
  const Phase* cross = nullptr;
  for (const Result& result : results) {
    if (std::string(result.mode) == "cross") cross = &result.phase;
    const double ms = MsPerPicture(result.phase);
    const double cross_ms = cross != nullptr ? MsPerPicture(*cross) : 0;
    char state[64], text[200];
    std::snprintf(state, sizeof state, "%s, scale %d", result.mode, result.scale);
    std::snprintf(text, sizeof text,
                  "%6.3f ms a frame at %5.2f frames/s, %.2f x cross, %.2f x reference, %.1f "
                  "tasks runnable",
                  ms, result.phase.fps, cross_ms > 0 ? ms / cross_ms : 0,
                  MsPerPicture(reference) > 0 ? ms / MsPerPicture(reference) : 0,
                  result.phase.runnable);
    Row(state, text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::set<std::string> parts(argv + 1, argv + argc);
    for (const std::string& part : parts) {
      if (part != "states" && part != "wiggle" && part != "woven") {
        std::fprintf(stderr, "usage: cpu_bench [states] [wiggle] [woven]\n");
        return 2;
      }
    }
    if (parts.empty()) parts = {"states", "wiggle", "woven"};

    Xvfb xvfb;
    XClient x(xvfb.display_name());
    ParkPointer(x);

    const Phase reference = MeasureReference(xvfb, x);
    if (parts.count("states") != 0) MeasureStates(xvfb, x, reference);
    if (parts.count("wiggle") != 0) MeasureWiggle(xvfb, x, reference);
    if (parts.count("woven") != 0) MeasureWoven(reference);
    std::fputs(summary.c_str(), stdout);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cpu_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
