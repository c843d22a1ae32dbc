// What every test and benchmark that drives a real window from Linux needs, whether the
// window is the Linux viewer's or the Windows program's under Wine: an Xvfb of its own,
// a program as a child process, an X client that finds a window by title, reads its
// pixels and sends it real input through XTEST, and the built-in frames told apart by
// their pixels. No test framework here, so the benchmarks share it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frames/builtin_frames.h"

struct _XDisplay;  // Xlib's Display, kept out of every includer
union _XEvent;     // and its XEvent

namespace sf::xharness {

using Clock = std::chrono::steady_clock;
using XWindow = unsigned long;

// A private X server on a display number it picks itself (-displayfd), so that tests
// running side by side never meet. Killed and reaped on destruction.
class Xvfb {
 public:
  // `extra_arguments` go to Xvfb's command line ("-extension", "Present", say).
  // Throws std::runtime_error if Xvfb cannot be started.
  explicit Xvfb(const std::vector<std::string>& extra_arguments = {});
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display_name() const { return display_name_; }  // ":N"
  void Kill();                    // ends the server at once, as a crash would
  void Signal(int signal) const;  // SIGSTOP and SIGCONT hang and resume it

 private:
  pid_t pid_ = -1;
  std::string display_name_;
};

struct ExitStatus {
  bool exited = false;  // false: ended by a signal
  int code = 0;         // exit code, or the signal number
  long max_rss_kb = 0;  // peak resident memory
};

// Where a child process runs, beyond its environment.
struct ProcessOptions {
  std::string directory{};  // its current folder; ours if empty
  // A process group of its own, which signals and the end take whole: for a program
  // that leaves helpers of its own running (Wine does).
  bool own_group = false;
  // A signal it gets when the thread that started it ends, however that ends (0: none),
  // so that a test killed midway leaves nothing of its own running.
  int parent_death_signal = 0;
};

// A child process with a changed environment, and its standard output and error kept
// in files.
class Process {
 public:
  // `env` entries "NAME=value" set a variable, "NAME" alone removes it; `args` follow
  // the program's name.
  Process(const std::string& path, const std::vector<std::string>& env,
          const std::vector<std::string>& args = {}, const ProcessOptions& options = {});
  ~Process();  // kills the process, or its group, if it is still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  void Signal(int signal) const;  // to its group, if it has one of its own
  // Waits up to `timeout` for the process to end; nothing if it is still running.
  std::optional<ExitStatus> Wait(std::chrono::milliseconds timeout);
  std::string StandardError() const;
  std::string StandardOutput() const;

 private:
  pid_t pid_ = -1;
  bool own_group_ = false;
  Clock::time_point started_;
  std::optional<ExitStatus> status_;
  std::string stderr_path_;
  std::string stdout_path_;
};

// Which built-in frame a picture is, by exact pixels.
class FrameCatalog {
 public:
  static constexpr int kUnknown = -1;
  explicit FrameCatalog(std::vector<DecodedFrame> frames);
  // 0 to 17 (Image1 to Image18), or kUnknown.
  int Identify(const std::vector<std::uint32_t>& pixels) const;
  const std::vector<std::uint32_t>& Frame(int index) const { return frames_[index].pixels; }

 private:
  std::vector<DecodedFrame> frames_;
  std::vector<std::pair<std::uint64_t, int>> hashes_;
};

// One connection to the X server, as a test's eyes and hands.
class XClient {
 public:
  explicit XClient(const std::string& display_name);  // throws std::runtime_error
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  _XDisplay* display() const { return display_; }

  // A viewable window anywhere in the tree whose _NET_WM_NAME or WM_NAME is `title`,
  // looked for every `poll` until `timeout` (once, for a timeout of 0). The viewer's
  // window is a child of the root, or of a window manager's frame; the X window that
  // carries a Windows program's title under Wine may sit deeper.
  std::optional<XWindow> FindWindow(const std::string& title, std::chrono::milliseconds timeout,
                                    std::chrono::milliseconds poll = std::chrono::milliseconds(10));
  bool WindowExists(XWindow window);
  std::string NetWmName(XWindow window);
  std::string WmName(XWindow window);
  // The name a window manager would show: _NET_WM_NAME, else WM_NAME.
  std::string Title(XWindow window);
  std::pair<int, int> Size(XWindow window);
  // Where the window's top-left is on the screen.
  std::pair<int, int> Position(XWindow window);
  // A window's CARDINAL property, such as the _NET_FRAME_EXTENTS a window manager sets;
  // empty if it has none.
  std::vector<long> Cardinals(XWindow window, const std::string& property);
  struct SizeHints {
    bool has_min = false, has_max = false;
    int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
  };
  SizeHints NormalHints(XWindow window);

  // The window's pixels in a rectangle of its client area, row-major, 0x00RRGGBB. Empty,
  // which matches no picture, if the window is gone or the rectangle is not all in it.
  std::vector<std::uint32_t> Grab(XWindow window, int x, int y, int width, int height);

  // Replaces the server's resource database (what xrdb loads), e.g. "Xft.dpi:\t192\n".
  void SetResources(const std::string& resources);
  // Sets a CARDINAL property of the root window, as a window manager publishes
  // _NET_WORKAREA and _NET_CURRENT_DESKTOP.
  void SetRootCardinals(const std::string& property, const std::vector<long>& values);

  // Moves a top-level window, as a window manager would place it.
  void Place(XWindow window, int x, int y);
  // Whether a window manager's frame holds the window, which is otherwise a child of
  // the root.
  bool Framed(XWindow window);
  // Whether a window manager runs: the check window it names on the root exists, which
  // the server destroys only once it has let go of everything the window manager held.
  bool WindowManagerRuns();

  // Makes the screen `width` x `height`, as `xrandr` does when the user picks another
  // resolution: no larger than the server started with.
  void SetScreenSize(int width, int height);
  // Asks the window manager to add or remove one of a window's _NET_WM_STATE states
  // ("_NET_WM_STATE_FULLSCREEN"), as a pager or `wmctrl -b` does.
  void AskWindowState(XWindow window, bool add, const std::string& state);

  // Input, at positions in the window's client area. Every call flushes.
  void Focus(XWindow window);
  void MovePointer(XWindow window, int x, int y);
  void PressButton(bool press);
  void Click();
  void DoubleClick();
  void TypeKeysym(unsigned long keysym);  // with Shift when the keymap needs it
  // `count` taps of a key that needs no Shift, sent as one burst.
  void TypeBurst(unsigned long keysym, int count);
  // Presses or releases a key that needs no Shift; held, the server repeats it.
  void PressKey(unsigned long keysym, bool press);
  // What a window manager sends when the user closes the window.
  void SendDeleteWindow(XWindow window);
  // What `xdotool windowclose` does: destroys another client's window.
  void DestroyWindow(XWindow window);
  // Takes the keyboard focus away from every window.
  void FocusNothing();

  // Passes of the viewer's frame loop, seen from outside: with the Present extension
  // every pass ends in one completion event on the window, a Pixmap completion when
  // it put up a new frame and an MSC one when it showed the same frame again.
  enum class Pass { kNewFrame, kSameFrame };
  void WatchPasses(XWindow window);  // throws if the server has no Present extension
  // The next pass to complete after the call; nothing at the timeout. Drops every
  // other event queued for this client.
  std::optional<Pass> NextPass(std::chrono::milliseconds timeout);
  // The passes that complete within `duration` from now.
  int CountPasses(std::chrono::milliseconds duration);
  // The passes completed before the last Grab's request reached the server, that is
  // every pass whose picture the grab could show, counted once.
  int TakePasses();

  // The frame the window manager says it puts around a new window, both sides together
  // (width, height), asked with _NET_REQUEST_FRAME_EXTENTS for a window of this client's
  // own, again and again until one that has started answers; nothing at the timeout.
  // Drops every other event queued for this client.
  std::optional<std::pair<int, int>> RequestFrameExtents(std::chrono::milliseconds timeout);

  // Acting as the window manager: new top-level windows are not mapped by themselves,
  // but wait for MapWindow() here. GrabServer() holds every other client still.
  void InterceptMaps();
  std::optional<XWindow> NextMapRequest(std::chrono::milliseconds timeout);
  void MapWindow(XWindow window);
  void GrabServer(bool grab);

 private:
  // Waits for an event this client selected; false at the deadline.
  bool WaitForEvent(Clock::time_point deadline);
  // The pass `event` completes, if it is a completion on the watched window.
  std::optional<Pass> Completion(_XEvent& event);
  // Empties the queue of every event sent before the call.
  void DropQueuedEvents();

  _XDisplay* display_ = nullptr;
  int present_opcode_ = -1;
  XWindow watched_ = 0;
  unsigned long last_grab_request_ = 0;
  int passes_after_grab_ = 0;
};

}  // namespace sf::xharness
