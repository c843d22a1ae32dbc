// The platform contract: everything the viewer needs from a window system, as a few
// primitives with no toolkit types in them. A backend (window/x11/, window/win32/,
// window/web/) implements this class and nothing else decides anything: the viewer
// (window/viewer.h) owns the frames, the look, the pacing and the program's flow, and
// the backend only opens, draws, waits and translates its native events into the
// calls of PlatformEvents.
//
// To add a system: write a class deriving from Platform, implement each primitive as
// its comment says, and give the system's entry point a few lines that call
// RunViewer(platform, arguments). Everything below is in the window's own pixels
// (device pixels): the viewer has already multiplied by the scale.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/delay.h"
#include "frames/builtin_frames.h"
#include "window/fit_scale.h"
#include "window/input_router.h"  // DoubleClickRules
#include "window/viewport_look.h"

namespace sf {

// What reading a file found: its first bytes, or why there are none.
struct FileText {
  enum class State {
    kRead,
    kMissing,     // no such file: nothing to say
    kUnreadable,  // there, but it cannot be opened or read; `reason` says why
    kNotAFile,    // a folder, a pipe or a device: not opened, or not read
  };
  State state = State::kMissing;
  std::string text;    // kRead: the first bytes, at most as many as asked for
  bool cut = false;    // kRead: the file goes on past them
  std::string reason;  // kUnreadable: the system's words, e.g. "Permission denied"
};

// A picture the platform holds in its cheapest form (a pixmap in the X server, a DIB
// section, an ImageData), named by the platform.
using PlatformPicture = std::uint32_t;

// What a backend reports about its window, as it happens. Input (a character, a button,
// a move) and a close are reported only from inside Platform::PumpEvents: the input
// rules may run nowhere else. The others may come from inside any call. Positions are
// window pixels, relative to the client area's top-left, negative or past its edges
// while a drag holds the pointer. None of these calls throws, so a backend may make them
// from inside a toolkit's callback: what they start (a Quit, an error) is held by the
// viewer and raised once PumpEvents has returned.
class PlatformEvents {
 public:
  // A typed character, as a Unicode code point (Escape is 27).
  virtual void Character(std::uint32_t code_point) = 0;
  // A function key pressed, F1 to F24 (`number` 1 to 24); it types no character.
  virtual void FunctionKey(int number) = 0;
  // A button (ButtonBits) went down. `clicks` is the press's place in a run of quick
  // presses where the toolkit counts them (1, 2 for a double-click, ...), or 0 for the
  // viewer to count them by `time` (the toolkit's timestamp) and the desktop's rules.
  virtual void Press(int button, int x, int y, int clicks, std::chrono::milliseconds time) = 0;
  virtual void Release(int button, int x, int y) = 0;
  // The pointer moved, with `buttons` (ButtonBits) and `shift` (ShiftBits) held.
  virtual void Move(int x, int y, int buttons, int shift) = 0;
  // The system lost what was drawn (an exposure, a restore): paint everything again.
  virtual void Damaged() = 0;
  // The user or the session asked the window to close (the close box, a signal).
  virtual void CloseRequested() = 0;
  // The client size the viewer would want on a screen of `dpi`, for a backend that must
  // size its window before a move to another monitor.
  virtual ScreenSize ClientSizeAt(double dpi) const = 0;
  // The window is now on a screen of `dpi`; the viewer may change its scale, and calls
  // SetClientSize with the size it wants there.
  virtual void DensityChanged(double dpi) = 0;
  // The client area is now `width` x `height`, in full screen or not: after
  // SetFullScreen, or when the system itself takes the window in or out of full screen.
  virtual void Resized(int width, int height, bool full_screen) = 0;
  // The system itself took the window into full screen (`on`) or out of it, not at
  // SetFullScreen's ask (a window manager's own key, the browser's Escape), or will not
  // do what was last asked: the user's next ask starts from there. Resized still
  // reports the size.
  virtual void FullScreenSetBySystem(bool on) = 0;

 protected:
  ~PlatformEvents() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Before the window is shown. Nothing here may show a window. ---

  // The density the desktop asks programs to draw at, in dots per inch (96 is 100%),
  // where the window will appear. The first call connects to the window system if it
  // must; it throws WindowError if there is none to connect to.
  virtual double Dpi() = 0;
  // The work area of the screen the window will be on (the screen less the panels and
  // docks), and the frame and title bar the system will put around the client area;
  // nothing if the system cannot say.
  virtual std::optional<ScreenRoom> Room() = 0;
  // Why pictures cannot be drawn at `scale` (a missing library or extension), or
  // nothing if they can. Scale 1 always can.
  virtual std::optional<std::string> CannotScale(int scale) = 0;
  // The desktop's double-click rules, asked at the first press that PlatformEvents::Press
  // reports with clicks 0.
  virtual DoubleClickRules DoubleClicks() = 0;

  // --- The window. ---

  // Opens the window with `title` and a fixed client area of `width` x `height`,
  // cleared to `background`, and shows it with the keyboard focus; input is queued from
  // this moment on for the first PumpEvents. What happens to the window is reported to
  // `events`, which outlives the window. Throws WindowError.
  virtual void Open(std::string_view title, int width, int height, std::uint32_t background,
                    PlatformEvents& events) = 0;
  // Returns once the window is on screen, so that what is drawn next is seen; input that
  // arrives meanwhile stays queued. May return at once where the system keeps what is
  // drawn into a window that is not yet visible.
  virtual void AwaitVisible() = 0;
  // A new fixed client size (a new scale); the window keeps its place where it can, and
  // reports Damaged once it has the new size.
  virtual void SetClientSize(int width, int height) = 0;
  // Makes the window fill its monitor, without a frame, or brings back its fixed size
  // and place; reports Resized once the system has done it. Asks may come quicker than
  // the system does them: the last one asked is where the window ends.
  virtual void SetFullScreen(bool on) = 0;

  // --- Pictures and drawing. ---

  // Takes a 512 x 384 frame in (0x00RRGGBB pixels) and keeps it in the cheapest form
  // the system can draw from, until DropPicture. Throws WindowError.
  virtual PlatformPicture TakePicture(const DecodedFrame& frame) = 0;
  virtual void DropPicture(PlatformPicture picture) = 0;
  // Draws at once into the window: a rectangle of one colour, or `picture` with its
  // top-left at (x, y), each of its pixels a `scale` x `scale` block, never smoothed.
  virtual void FillRect(std::uint32_t colour, const Rect& rect) = 0;
  virtual void DrawPicture(PlatformPicture picture, int x, int y, int scale) = 0;
  // Makes everything drawn so far reach the screen now, not when the system next looks
  // at its queue: the loop is about to wait, and nothing may depend on what the system
  // does meanwhile.
  virtual void Flush() = 0;

  // Shows `picture` as the next frame, whole, at (x, y) and `scale`: at the display's
  // next refresh where the system can do that without tearing, else drawn and flushed
  // at once.
  virtual void PresentPicture(PlatformPicture picture, int x, int y, int scale) = 0;
  // Whether AwaitRefresh can wait for the display's refreshes. When it cannot, the
  // viewer paces itself by the clock, at RefreshPeriod.
  virtual bool KnowsRefreshes() = 0;
  virtual std::chrono::nanoseconds RefreshPeriod() = 0;
  // Asks to hear of the display's next refresh without showing anything new: the frame
  // shown is the same as before.
  virtual void RequestRefresh() = 0;
  // Waits until the refresh that shows the last PresentPicture (or answers the last
  // RequestRefresh) has come, or until `deadline`; false when the deadline came first.
  // Input stays queued meanwhile.
  virtual bool AwaitRefresh(std::chrono::steady_clock::time_point deadline) = 0;

  // --- Input and the rest. ---

  // Handles every pending native event, reporting each to the window's events as it
  // arises, and returns when none is left. Throws WindowError if the window was lost.
  virtual void PumpEvents() = 0;
  // The clock the loop's counts wait on: the most precise sleep the system has.
  virtual CountClock& Clock() = 0;

  // Where the user's settings file is on this system, if it has one; nothing if the
  // system keeps no files for the program.
  virtual std::optional<std::string> SettingsPath() = 0;
  // The first `longest` bytes of the regular file at `path`, and whether it is longer.
  // Never waits on what is not a regular file (a named pipe with no writer, say).
  virtual FileText ReadFile(const std::string& path, std::size_t longest) = 0;

  // Tells the user one thing: help or the version, a warning, or an error. Standard
  // output or error in a terminal, a message box on a desktop without one, a line on a
  // page.
  enum class Message { kInformation, kWarning, kError };
  virtual void Tell(std::string_view text, Message kind) = 0;
  // Whether Tell's text is set in a proportional font, where spaces line nothing up.
  virtual bool TellsInProportionalFont() const = 0;
};

}  // namespace sf
