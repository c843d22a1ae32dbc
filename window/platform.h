// The platform contract: everything the viewer needs from a window system, as a few
// primitives with no toolkit types in them. A backend (window/x11/, window/win32/,
// window/web/) implements this class and nothing else decides anything: the viewer
// (window/viewer.h) owns the frames, the look, the pacing and the program's flow, and
// the backend only opens, draws, waits and translates its native events into the
// calls of PlatformEvents. What is not the window (the clock, the settings file, telling
// the user something) is the System beside it (window/system.h).
//
// To add a system (Wayland, say):
// - Write a class deriving from Platform and implement each primitive as its comment
//   says. The viewer calls them in this order: Connect, once; the queries (Dpi, Room,
//   CannotScale) to choose the scale; Open (and SetFullScreen, where the user starts in
//   full screen); TakePicture for the first frame, then AwaitVisible and the first
//   frame drawn and flushed; from then on, each pass, the refresh calls, the drawing
//   calls and PumpEvents, which reports input and changes. A query only answers: it may
//   ask the system and keep what it found, but changes nothing the window does.
// - Report what happens to the window through PlatformEvents, input only from inside
//   PumpEvents. Everything is in the window's own pixels (device pixels): the viewer
//   has already multiplied by the scale, and divides what is reported.
// - Give it a System: on Linux window/posix/'s PosixSystem, which any Linux backend
//   shares; elsewhere a class deriving from System.
// - Give the system's entry point a few lines that call
//   RunViewer(platform, system, arguments), and choose the backend's folder in
//   window/CMakeLists.txt. tests/core/recording_platform.h is the smallest platform
//   there is, and shows what the viewer asks of one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frames/builtin_frames.h"
#include "window/fit_scale.h"
#include "window/input_router.h"  // DoubleClickRules
#include "window/stereo.h"
#include "window/viewport_look.h"

namespace sf {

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
// The keys beside the function keys that type no character and that the viewer answers.
enum class NavigationKey { kLeft, kRight, kHome };

class PlatformEvents {
 public:
  // A typed character, as a Unicode code point (Escape is 27).
  virtual void Character(std::uint32_t code_point) = 0;
  // A function key pressed, F1 to F24 (`number` 1 to 24), with Shift held or not; it
  // types no character. A held key's repeats are reported as presses.
  virtual void FunctionKey(int number, bool shift) = 0;
  // An arrow key or Home pressed, with Shift held or not, its repeats too; whether from
  // the main keys or the keypad's with Num Lock off is the system's own rule.
  virtual void NavigationKeyPressed(NavigationKey key, bool shift) = 0;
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
  // The window is now on a screen of `dpi`, or the room it fills has changed
  // (FillsRoom); the viewer may change its scale, and calls SetClientSize with the size
  // it wants there.
  virtual void DensityChanged(double dpi) = 0;
  // The client area is now `width` x `height`, in full screen or not: after
  // SetFullScreen, or when the system itself takes the window in or out of full screen.
  virtual void Resized(int width, int height, bool full_screen) = 0;
  // The system itself took the window into full screen (`on`) or out of it, not at
  // SetFullScreen's ask (a window manager's own key, the browser's Escape), or will not
  // do what was last asked: the user's next ask starts from there. Resized still
  // reports the size.
  virtual void FullScreenSetBySystem(bool on) = 0;
  // The client area's top-left pixel now lies at (x, y) on the screen, in the screen's
  // pixels from its top-left: reported once the window is shown and whenever that
  // changes (a move, full screen, a new size), by a system that can tell. The viewer
  // needs it where a picture is woven in the screen's own rows and columns.
  virtual void ScreenPositionChanged(int x, int y) = 0;
  // The user chose a stereo mode on the backend's own controls (a page's selector),
  // from the next frame on. A desktop window has none, so the default ignores it.
  virtual void StereoModeChosen(StereoMode) {}

 protected:
  ~PlatformEvents() = default;
};

// Every primitive is pure, even those most systems answer alike: a platform that passes
// each call on to another (the Linux program's, to Wayland's or X11's) cannot then leave
// one out unnoticed, with the default answering in its place.
class Platform {
 public:
  virtual ~Platform() = default;

  // --- Before the window is shown. Nothing here may show a window. ---

  // Connects to the window system, and makes what the queries below need to answer (a
  // window not yet shown, say). Called once, before anything else; throws WindowError
  // if there is no window system to connect to.
  virtual void Connect() = 0;
  // The density the desktop asks programs to draw at, in dots per inch (96 is 100%),
  // where the window will appear.
  virtual double Dpi() = 0;
  // The work area of the screen the window will be on (the screen less the panels and
  // docks), and the frame and title bar the system will put around the client area;
  // nothing if the system cannot say.
  virtual std::optional<ScreenRoom> Room() = 0;
  // Whether the window is all there is to show (a page's picture): then its automatic
  // scale is the largest at which it fits in Room, whatever the density, asked again at
  // each DensityChanged. A desktop window keeps to the density's scale.
  virtual bool FillsRoom() const = 0;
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

  // Takes a `width` x `height` picture in (0x00RRGGBB pixels, row by row: a frame is
  // 512 x 384, a picture woven in the screen's pixels that times the scale) and keeps it
  // in the cheapest form the system can draw from, until DropPicture. Throws WindowError.
  virtual PlatformPicture TakePicture(const DecodedFrame& picture, int width, int height) = 0;
  // Built-in frame `holder` as a picture just as it is built in (512 x 384), where the
  // system decodes its JPEG into a picture quicker than the frame's pixels can go through
  // the program and TakePicture (a browser, which would read its decoder's pixels back;
  // a backend that keeps pictures in its own memory, spared two copies); nullopt where
  // it has no such way. Throws FrameError as DecodeBuiltinFrame does.
  virtual std::optional<PlatformPicture> TakeBuiltinFrame(int holder) = 0;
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
  // viewer paces itself by the clock, at RefreshPeriod. Asked from the second frame on:
  // what it depends on is found by then (at Connect, at Open, or once the first frame
  // is flushed, where finding it would hold the first frame back).
  virtual bool KnowsRefreshes() = 0;
  virtual std::chrono::nanoseconds RefreshPeriod() = 0;
  // Asks to hear of the display's next refresh without showing anything new: the frame
  // shown is the same as before.
  virtual void RequestRefresh() = 0;
  // Waits until the refresh that shows the last PresentPicture (or answers the last
  // RequestRefresh) has come, or until `deadline`; false when the deadline came first.
  // Input stays queued meanwhile.
  virtual bool AwaitRefresh(std::chrono::steady_clock::time_point deadline) = 0;

  // --- Input. ---

  // Handles every pending native event, reporting each to the window's events as it
  // arises, and returns when none is left. Throws WindowError if the window was lost.
  virtual void PumpEvents() = 0;
  // The stereo mode the picture is shown in now: at the start and at each change. For a
  // backend whose own controls show it; a desktop window has none.
  virtual void ShowsStereoMode(StereoMode mode) = 0;
};

}  // namespace sf
