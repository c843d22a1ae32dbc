// The viewer on Wayland against a minimal wl_shm client (wl_shm_reference), in one
// headless sway, in one run, so that a busy machine weighs on both alike:
//   - exec to the first frame: the moment sway maps the window, which it does at the
//     window's first commit with a buffer. Both programs' first buffer holds Image1 (the
//     viewer commits none before it), so this is the first frame as the compositor
//     takes it; sway shows it at its next refresh, alike for both. Told by sway's IPC
//     "window" events, read on a connection of our own, so nothing polls the screen
//     while the programs start. The two take turns; the peak resident memory besides;
//   - CPU at 8 frames a second: the viewer's start-up run against the reference showing
//     the same eighteen frames in turn at that pace, paced by frame callbacks;
//   - CPU at rest: the viewer after "*" against the reference showing its one picture.
// CPU is read from the scheduler (each thread's schedstat) over ten seconds, with the
// wake-ups (context switches) beside it, which tell a loop's own waits from frames. The
// load average is printed beside each figure.
//
//   wayland_bench [START-UPS [VIEWER]]    (31 of each program by default; this build's
//                                          viewer unless another is named)
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/window/running_program.h"
#include "frames/builtin_frames.h"
#include "tests/wayland/sway_harness.h"
#include "tests/xharness/x_harness.h"
#include "window/viewport.h"

namespace {

using namespace std::chrono_literals;
using sf::bench::Median;
using sf::bench::ScheduledSeconds;
using sf::bench::StartUp;
using sf::wayland_test::Clock;
using sf::wayland_test::Sway;
using sf::xharness::Process;

constexpr auto kPhase = 10s;
// The viewer loads its other frames after the first; its start-up run is steady after.
constexpr auto kSettle = 1500ms;
constexpr double kFramesPerSecond = 8.0;
// Between one program's end and the next one's start.
constexpr auto kQuiet = 300ms;
constexpr char kViewerId[] = "straight-four";
constexpr char kReferenceId[] = "wl-shm-reference";

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one_minute = 0;
  in >> one_minute;
  return one_minute;
}

// Voluntary and involuntary context switches of all the process's threads: how often it
// woke or was woken.
long Switches(pid_t pid) {
  long total = 0;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(task.path() / "status");
    std::string name;
    while (in >> name) {
      if (name == "voluntary_ctxt_switches:" || name == "nonvoluntary_ctxt_switches:") {
        long count = 0;
        in >> count;
        total += count;
      } else {
        in.ignore(1 << 12, '\n');
      }
    }
  }
  return total;
}

// Whether `json` has `"key": "value"` in it, however it is spaced.
bool Says(const std::string& json, const std::string& key, const std::string& value) {
  const std::string name = "\"" + key + "\"";
  for (std::size_t at = json.find(name); at != std::string::npos; at = json.find(name, at + 1)) {
    std::size_t i = at + name.size();
    while (i < json.size() && (json[i] == ' ' || json[i] == ':'))
      ++i;
    if (json.compare(i, value.size() + 2, "\"" + value + "\"") == 0) return true;
  }
  return false;
}

// sway's IPC: its "window" events as they come, on a connection of our own.
class WindowEvents {
 public:
  explicit WindowEvents(const Sway& sway) {
    std::string path;
    for (const std::string& entry : sway.ClientEnvironment()) {
      if (entry.starts_with("SWAYSOCK=")) path = entry.substr(9);
    }
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd_ < 0 || path.empty() || path.size() >= sizeof address.sun_path) {
      throw std::runtime_error("no sway IPC socket");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect to sway's IPC socket");
    }
    constexpr std::uint32_t kSubscribe = 2;
    Send(kSubscribe, R"(["window"])");
    const auto reply = Read(Clock::now() + 10s);
    if (!reply || reply->find("true") == std::string::npos) {
      throw std::runtime_error("sway refused the subscription to window events");
    }
  }
  ~WindowEvents() { close(fd_); }
  WindowEvents(const WindowEvents&) = delete;
  WindowEvents& operator=(const WindowEvents&) = delete;

  // When the event `change` ("new", "close") of the window `app_id` was read, or nothing
  // by `timeout`. Events of other windows and changes are passed over.
  std::optional<Clock::time_point> Await(const std::string& change, const std::string& app_id,
                                         std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (const auto event = Read(deadline)) {
      const auto read = Clock::now();
      if (Says(*event, "change", change) && Says(*event, "app_id", app_id)) {
        return read;
      }
    }
    return std::nullopt;
  }

 private:
  static constexpr char kMagic[] = "i3-ipc";
  static constexpr std::size_t kHeader = 6 + 2 * sizeof(std::uint32_t);

  void Send(std::uint32_t type, const std::string& payload) {
    std::string message(kMagic, 6);
    const auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(reinterpret_cast<const char*>(&type), sizeof type);
    message += payload;
    if (write(fd_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
      throw std::runtime_error("cannot write to sway's IPC socket");
    }
  }

  // The next message's payload, or nothing by `deadline`.
  std::optional<std::string> Read(Clock::time_point deadline) {
    while (true) {
      if (buffer_.size() >= kHeader) {
        std::uint32_t length = 0;
        std::memcpy(&length, buffer_.data() + 6, sizeof length);
        if (buffer_.size() >= kHeader + length) {
          std::string payload = buffer_.substr(kHeader, length);
          buffer_.erase(0, kHeader + length);
          return payload;
        }
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd ipc{fd_, POLLIN, 0};
      if (poll(&ipc, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t got = read(fd_, chunk, sizeof chunk);
      if (got <= 0) throw std::runtime_error("sway's IPC connection ended");
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  int fd_ = -1;
  std::string buffer_;
};

// Exec to the window mapped with its first frame; then, after `settle`, SIGTERM and the
// peak resident memory. Waits for sway to close the window, so that the next program
// starts on an empty output and is placed alike.
StartUp RunOnce(const Sway& sway, WindowEvents& events, const char* path, const char* app_id,
                std::chrono::milliseconds settle) {
  Process program(path, sway.ClientEnvironment());
  const auto mapped = events.Await("new", app_id, 20s);
  if (!mapped) {
    throw std::runtime_error(std::string("no window from ") + path + ": " +
                             program.StandardError());
  }
  std::this_thread::sleep_for(settle);
  // The high-water mark since exec: the wait's figure would count the benchmark's own
  // pages the child had between fork and exec.
  const long peak_kb = sf::bench::StatusKb(program.pid(), "VmHWM");
  program.Signal(SIGTERM);
  program.Wait(10s);
  if (!events.Await("close", app_id, 10s)) {
    throw std::runtime_error(std::string("the window of ") + path + " did not close");
  }
  // sway redraws the output once the window is gone: the next program should not start
  // against that.
  std::this_thread::sleep_for(kQuiet);
  return {std::chrono::duration<double, std::milli>(*mapped - program.started()).count(), peak_kb};
}

// The frame shown inside the window's border, as grim reads it once sway has placed the
// window: 0 to 17, or -1 if none is seen within `timeout`.
int Shown(const Sway& sway, const char* app_id, std::chrono::milliseconds timeout = 0ms) {
  // Made for each look, not kept: the programs measured are forked from this one.
  const sf::xharness::FrameCatalog catalog(sf::DecodeBuiltinFrames());
  const auto window = sway.FindPlacedWindow(app_id, sf::kClientWidth);
  if (!window) return -1;
  const auto deadline = Clock::now() + timeout;
  int shown = -1;
  do {
    const auto shot = sway.Grab(window->x + sf::kInteriorLeft, window->y + sf::kInteriorTop,
                                sf::kFrameWidth, sf::kFrameHeight);
    shown = catalog.Identify(shot.pixels);
  } while (shown < 0 && Clock::now() < deadline);
  return shown;
}

struct Phase {
  double cpu_percent = 0;  // of one core, from the scheduler
  double wakeups = 0;      // a second
  double load = 0;         // the load average at its end
};

Phase Measure(pid_t pid) {
  const double cpu_start = ScheduledSeconds(pid);
  const long switches_start = Switches(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(kPhase);
  const double cpu = ScheduledSeconds(pid) - cpu_start;
  const long switches = Switches(pid) - switches_start;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {cpu / seconds * 100, static_cast<double>(switches) / seconds, LoadAverage()};
}

// A program started with `args`, its window mapped and settled.
std::unique_ptr<Process> Started(const Sway& sway, WindowEvents& events, const char* path,
                                 const char* app_id, const std::vector<std::string>& args = {}) {
  auto program = std::make_unique<Process>(path, sway.ClientEnvironment(), args);
  if (!events.Await("new", app_id, 20s)) {
    throw std::runtime_error(std::string("no window from ") + path + ": " +
                             program->StandardError());
  }
  std::this_thread::sleep_for(kSettle);
  return program;
}

void Stop(std::unique_ptr<Process> program, WindowEvents& events, const char* app_id) {
  program->Signal(SIGTERM);
  program->Wait(10s);
  events.Await("close", app_id, 10s);
}

std::string PhaseText(const Phase& phase) {
  char text[120];
  std::snprintf(text, sizeof text, "%.3f%% of a core, %.1f wake-ups/s, load %.2f",
                phase.cpu_percent, phase.wakeups, phase.load);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int start_ups = argc > 1 ? std::atoi(argv[1]) : 31;
  const char* viewer_path = argc > 2 ? argv[2] : SF_VIEWER_PATH;
  if (argc > 3 || start_ups <= 0 || access(viewer_path, X_OK) != 0) {
    std::fprintf(stderr, "usage: wayland_bench [START-UPS [VIEWER]]\n");
    return 2;
  }
  try {
    Sway sway;
    // A keyboard on the seat from the start, as on a desktop: the viewer takes it as it
    // starts, and it types the "*" that brings the viewer to rest.
    sway.KeepKeyboard();
    WindowEvents events(sway);

    // Once each before the figures: what the first commit shows, and the files warm.
    std::printf("first frames ...\n");
    for (const auto& [path, id] :
         {std::pair{SF_WL_SHM_REFERENCE_PATH, kReferenceId}, std::pair{viewer_path, kViewerId}}) {
      Process program(path, sway.ClientEnvironment());
      if (!events.Await("new", id, 20s)) {
        throw std::runtime_error(std::string("no window from ") + path + ": " +
                                 program.StandardError());
      }
      std::printf(
          "  %s: frame %d first seen on screen (0 is Image1; the viewer moves on "
          "at 8 a second)\n",
          id, Shown(sway, id, 2s));
      program.Signal(SIGTERM);
      program.Wait(10s);
      events.Await("close", id, 10s);
    }

    std::printf("start-up, %d of each in turns ...\n", start_ups);
    std::vector<double> viewer_ms, reference_ms;
    long viewer_kb = 0, reference_kb = 0;
    const double load_before = LoadAverage();
    for (int i = 0; i < start_ups; ++i) {
      // Each first as often as second: a program started just after another has ended
      // is measured a little slower (the same program measured against itself in turns
      // came out 1.16 to 1.25 times).
      StartUp reference, viewer;
      if (i % 2 == 0) {
        reference = RunOnce(sway, events, SF_WL_SHM_REFERENCE_PATH, kReferenceId, 300ms);
        viewer = RunOnce(sway, events, viewer_path, kViewerId, kSettle);
      } else {
        viewer = RunOnce(sway, events, viewer_path, kViewerId, kSettle);
        reference = RunOnce(sway, events, SF_WL_SHM_REFERENCE_PATH, kReferenceId, 300ms);
      }
      reference_ms.push_back(reference.first_frame_ms);
      viewer_ms.push_back(viewer.first_frame_ms);
      reference_kb = std::max(reference_kb, reference.peak_rss_kb);
      viewer_kb = std::max(viewer_kb, viewer.peak_rss_kb);
    }
    const double load_after = LoadAverage();

    std::printf("8 frames a second: the reference, then the viewer's start-up run ...\n");
    auto reference = Started(sway, events, SF_WL_SHM_REFERENCE_PATH, kReferenceId, {"--animate"});
    const Phase reference_running = Measure(reference->pid());
    Stop(std::move(reference), events, kReferenceId);
    auto viewer = Started(sway, events, viewer_path, kViewerId);
    const Phase viewer_running = Measure(viewer->pid());

    std::printf("at rest: the viewer after \"*\", then the reference ...\n");
    sway.Type("*");
    std::this_thread::sleep_for(kSettle);
    const int still = Shown(sway, kViewerId);
    std::this_thread::sleep_for(500ms);
    if (still < 0 || Shown(sway, kViewerId) != still) {
      throw std::runtime_error("\"*\" did not bring the viewer to rest");
    }
    const Phase viewer_rest = Measure(viewer->pid());
    Stop(std::move(viewer), events, kViewerId);
    reference = Started(sway, events, SF_WL_SHM_REFERENCE_PATH, kReferenceId);
    const Phase reference_rest = Measure(reference->pid());
    Stop(std::move(reference), events, kReferenceId);

    const auto ratio = [](double viewer_figure, double reference_figure) {
      return reference_figure > 0 ? viewer_figure / reference_figure : 0.0;
    };
    const double viewer_median = Median(viewer_ms), reference_median = Median(reference_ms);
    std::printf("\nSummary (viewer against a minimal wl_shm client, one headless sway, one run)\n");
    std::printf(
        "  exec to first frame, median  viewer %.1f ms, reference %.1f ms: %.2f times"
        "  target <= 1.15  %s  (load %.2f to %.2f)\n",
        viewer_median, reference_median, ratio(viewer_median, reference_median),
        ratio(viewer_median, reference_median) <= 1.15 ? "PASS" : "FAIL", load_before, load_after);
    std::printf(
        "    ranges                     viewer %.1f to %.1f ms, reference %.1f to %.1f ms\n",
        *std::min_element(viewer_ms.begin(), viewer_ms.end()),
        *std::max_element(viewer_ms.begin(), viewer_ms.end()),
        *std::min_element(reference_ms.begin(), reference_ms.end()),
        *std::max_element(reference_ms.begin(), reference_ms.end()));
    std::printf("  peak resident memory         viewer %.2f MB, reference %.2f MB: %.2f times\n",
                static_cast<double>(viewer_kb) / 1024, static_cast<double>(reference_kb) / 1024,
                ratio(static_cast<double>(viewer_kb), static_cast<double>(reference_kb)));
    const double per_frame = 1000.0 / kFramesPerSecond / 100;  // ms a frame per % of a core
    std::printf("  8 frames a second            viewer %s\n", PhaseText(viewer_running).c_str());
    std::printf("                               reference %s\n",
                PhaseText(reference_running).c_str());
    std::printf(
        "    CPU a frame                viewer %.3f ms, reference %.3f ms: %.2f times"
        "  target <= 1.15  %s\n",
        viewer_running.cpu_percent * per_frame, reference_running.cpu_percent * per_frame,
        ratio(viewer_running.cpu_percent, reference_running.cpu_percent),
        ratio(viewer_running.cpu_percent, reference_running.cpu_percent) <= 1.15 ? "PASS" : "FAIL");
    std::printf("  at rest                      viewer %s\n", PhaseText(viewer_rest).c_str());
    std::printf("                               reference %s\n", PhaseText(reference_rest).c_str());
    // The reference wakes for nothing at all, so a ratio would say nothing: the viewer's
    // own figure against its target.
    std::printf("    the viewer's CPU           %.3f%% of a core  target <= 1%%  %s\n",
                viewer_rest.cpu_percent, viewer_rest.cpu_percent <= 1 ? "PASS" : "FAIL");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "wayland_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
