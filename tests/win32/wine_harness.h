// Drives the Windows program from Linux: an Xvfb of its own, a Windows program under
// Wine as a child process, and an X client that finds the program's window by title,
// reads its pixels and sends it input through XTEST. Under Wine with no window manager
// the client area of a top-level window is an X window of exactly the client size
// that carries the window's title, so positions here are client-area pixels.
// No test framework here, so the benchmark shares it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "window/frames/builtin_frames.h"

struct _XDisplay;

namespace sf::wine {

using Clock = std::chrono::steady_clock;
using XWindow = unsigned long;

// A private X server on a display number it picks itself. Killed on destruction.
class Xvfb {
 public:
  Xvfb();  // throws std::runtime_error
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display_name() const { return display_name_; }

 private:
  pid_t pid_ = -1;
  std::string display_name_;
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
// for none), with its output kept in a file. It starts and ends a Wine session of its
// own: only one may run at a time (the tests hold a ctest lock).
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

  Clock::time_point started() const { return started_; }
  std::optional<Exit> Wait(std::chrono::milliseconds timeout);
  Exit Kill();  // ends it at once; its peak memory is still measured
  std::string Output() const;

 private:
  Session session_;
  std::string prefix_;
  pid_t pid_ = -1;
  Clock::time_point started_;
  std::optional<Exit> exit_;
  std::string output_path_;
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

class XClient {
 public:
  explicit XClient(const std::string& display_name);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // A viewable window anywhere in the tree whose WM_NAME or _NET_WM_NAME is `title`.
  std::optional<XWindow> FindWindow(const std::string& title, std::chrono::milliseconds timeout);
  std::string Title(XWindow window);
  std::pair<int, int> Size(XWindow window);
  std::pair<int, int> Position(XWindow window);  // the window's top-left on the screen
  // Client-area pixels, row-major, 0x00RRGGBB; empty if the window is gone.
  std::vector<std::uint32_t> Grab(XWindow window, int x, int y, int width, int height);

  void Focus(XWindow window);
  void MovePointer(XWindow window, int x, int y);
  void Click();
  void PressButton(bool down);  // the primary button, for a drag
  void DoubleClick();
  void TypeKeysym(unsigned long keysym);  // with Shift when the keymap needs it
  void SendDeleteWindow(XWindow window);  // what a window manager sends on a close

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace sf::wine
