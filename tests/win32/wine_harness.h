// Drives the Windows program from Linux: a Windows program under Wine as a child
// process, in a throw-away prefix, with the X harness's Xvfb and client to see and
// drive its window. Under Wine with no window manager the X window that carries a
// top-level window's title is its client area, of exactly the client size, so
// positions here are client-area pixels. No test framework here, so the benchmark
// shares it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frames/builtin_frames.h"
#include "tests/xharness/x_harness.h"

namespace sf::wine {

using xharness::Clock;
using xharness::XClient;
using xharness::XWindow;

// A private X server with the screen the Windows program's tests are written for:
// 1280 x 1024, where full screen shows the picture at scale 2 with room around it.
class Xvfb : public xharness::Xvfb {
 public:
  Xvfb() : xharness::Xvfb({"-screen", "0", "1280x1024x24"}) {}
};

struct Exit {
  int code = 0;         // the Windows program's exit code; 128 + n if killed by signal n
  long max_rss_kb = 0;  // peak resident memory of the Wine process
};

// The throw-away Wine prefix the tests share, made on first use.
std::string DefaultPrefix();

// Where a program runs, beyond its display and prefix.
struct Surroundings {
  std::vector<std::string> environment;  // NAME=value, over ours (WINEDLLOVERRIDES, say)
  std::string directory;                 // its current folder; ours if empty
};

// `program` (a .exe) run by cmake/wine-run in a throw-away prefix, on `display` (""
// for none), with its output kept. It starts and ends a Wine session of its own: only
// one may run at a time (the tests hold a ctest lock).
class WineProgram {
 public:
  enum class Session { kOwn, kShared };
  // kOwn: a session of its own, started and ended around it. kShared: joins the one
  // already running (see KeepWineUp), so that Wine's own start-up is not timed, or
  // that two programs see each other's windows.
  WineProgram(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& display, Session session = Session::kOwn,
              const std::string& prefix = DefaultPrefix(), const Surroundings& surroundings = {});
  ~WineProgram();  // kills it if it still runs
  WineProgram(const WineProgram&) = delete;
  WineProgram& operator=(const WineProgram&) = delete;

  Clock::time_point started() const { return process_->started(); }
  std::optional<Exit> Wait(std::chrono::milliseconds timeout);
  Exit Kill();                 // ends it at once; its peak memory is still measured
  std::string Output() const;  // its standard output, then its standard error

 private:
  Session session_;
  std::string prefix_;
  // Wine's helpers run in its process group, and go with it.
  std::unique_ptr<xharness::Process> process_;
};

// Ends every Wine process of the prefix, making the prefix first if it is not there
// yet (about 8 s), so that timings after it include neither.
void StopWine(const std::string& prefix = DefaultPrefix());

// Sets the screen density Wine reports to the programs of `prefix` from now on, as
// Windows' display scaling does (LogPixels in the user's desktop settings), and ends
// the prefix's session so that the next program starts with it.
void SetScreenDpi(const std::string& prefix, int dpi);

// Starts a Wine session that stays up (and keeps the display of the first program
// shown in it) until StopWine().
void KeepWineUp();

// How far two pictures of the same size are apart, channel by channel.
struct Difference {
  int max = 0;        // the largest difference of any channel of any pixel
  double mean = 0.0;  // the mean over every channel of every pixel
};
Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

// The built-in frame nearest to a picture, by mean difference per channel.
struct Match {
  int frame = -1;  // 0 to 17
  double mean = 255.0;
};
Match NearestFrame(const std::vector<DecodedFrame>& frames,
                   const std::vector<std::uint32_t>& pixels);

}  // namespace sf::wine
