// The X11 platform's state and the helpers its files share; only window/x11/ includes
// it. One struct holds everything the server gave us, so each file (connecting, events,
// presenting, the window manager, pictures) works on the same connection and window.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xpresent.h>
#include <X11/extensions/Xrender.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "window/picture_slots.h"
#include "window/x11/x11_libraries.h"
#include "window/x11/x11_platform.h"

namespace sf {

// What Xlib's error handler saw. It runs inside Xlib, where nothing may be thrown, so
// it only records; the next pump turns the record into an ending.
struct XFaults {
  ::Window our_window = 0;
  bool window_gone = false;
  std::string first_error;  // a request the server refused, for the user
  // Another client's window looked at while it may be gone (a window manager's that was
  // killed): an error about it only says that it is.
  ::Window probed = 0;
  bool probed_gone = false;
};
// One for the process, as Xlib's error handler is.
extern XFaults faults;

// How a 0x00RRGGBB colour becomes a pixel value of the window's visual.
class PixelFormat {
 public:
  PixelFormat() = default;
  explicit PixelFormat(const Visual& visual);

  // True when the pixel values are the colours themselves, as on every common
  // 24- and 32-bit visual, so frames go to the server without conversion.
  bool IsRgb888() const;
  unsigned long ToPixel(std::uint32_t rgb) const;

 private:
  struct Channel {
    Channel() = default;
    explicit Channel(unsigned long m);
    unsigned long Place(unsigned long value8) const;
    unsigned long mask = 0;
    int shift = 0;
    unsigned long max = 0;
  };
  Channel red_, green_, blue_;
};

// Waits for the events `wanted` picks out of the queue (given `data`), handing each to
// `take`, until `take` says the wait is over (true) or `deadline` or a termination
// signal comes first (false). Everything else stays queued for the next pump, the only
// place where the viewer's handlers may run.
using EventPicker = Bool (*)(Display*, XEvent*, XPointer);
bool AwaitEvents(Display* display, EventPicker wanted, XPointer data,
                 std::chrono::steady_clock::time_point deadline,
                 const std::function<bool(XEvent&)>& take);

struct X11Platform::Impl {
  using Clock = std::chrono::steady_clock;

  // A picture in the server, of its own size, and above scale 1 the same pixmap as a
  // RENDER source magnified by `scaled_at`, so that no magnified copy is ever kept.
  struct Picture {
    Pixmap pixmap = 0;
    int width = 0, height = 0;
    ::Picture scaled = 0;
    int scaled_at = 1;
  };

  ~Impl();

  // x11_platform.cpp: the connection and the window.
  void Connect();
  void Create(int client_width, int client_height);
  void AwaitFirstExposure();
  double DesktopDpi();
  void RaiseFaults() const;

  // x11_events.cpp: native events into the viewer's.
  void Handle(XEvent& event);
  void HandleClientMessage(const XClientMessageEvent& message);
  void Pump();

  // x11_present.cpp: frames at the vertical blank, and the waits for it.
  void StartPresenting();
  void Present(PlatformPicture picture, int x, int y, int scale);
  void RequestRefresh();
  void TakeCompletion(XEvent& event);
  bool AwaitPresentEvents(const bool& waiting, Clock::time_point deadline);
  bool AwaitRefresh(Clock::time_point deadline);
  void LetFrameLand();

  // x11_window_manager.cpp: the work area, the frame, the size hints and full screen.
  ScreenSize WorkArea();
  ScreenSize FrameExtents(int desktop_scale);
  void Describe();
  void FixSize(int client_width, int client_height);
  ::Window FullScreenManager();
  bool ManagerHoldsFullScreen();
  XRectangle Place();
  void LetSizeGo();
  void AskManager(bool on);
  void DropFullScreenState();
  void SettleFullScreen();
  void EnterFullScreen();
  void LeaveFullScreen();
  void FullScreenStateChanged();
  void ManagerGone();
  void ScreenResized(int width, int height);
  void Configured(int width, int height);
  void Report();
  // Where the client area lies on the screen, reported to the viewer when it changes:
  // (x, y) as known, or asked of the server where a window manager's frame holds the
  // window and its events say where it is in the frame.
  void Moved(int x, int y);
  void FollowPosition();

  // x11_pictures.cpp: frames in the server, drawn at a scale.
  std::string OpenRender();
  Picture Upload(const DecodedFrame& frame, int width, int height) const;
  void DrawAtOnce(PlatformPicture picture, int x, int y, int scale);
  void Draw(Picture& picture, Drawable target, ::Picture target_scaled, int x, int y, int scale);
  ::Picture ScaledSource(Picture& picture, int scale);
  // The pixmap to present `shown` from: its own at scale 1, else a back buffer it is drawn
  // into magnified.
  Pixmap FrameToPresent(Picture& shown, int scale);
  void FreePicture(const Picture& picture);
  void DropBackBuffers();

  PlatformEvents* events = nullptr;
  Display* display = nullptr;
  ::Window xwindow = 0;
  Visual* visual = nullptr;
  int depth = 0;
  PixelFormat format;
  double dpi = 96;  // the desktop's, as it was when we connected
  GC gc = nullptr;
  Atom wm_protocols = 0;
  Atom wm_delete_window = 0;
  Atom net_wm_ping = 0;
  bool exposed = false;  // the window has been on screen

  // The window's own fixed size, what it is now, and what the viewer last heard.
  int fixed_width = 0, fixed_height = 0;
  int width = 0, height = 0;
  int reported_width = 0, reported_height = 0;
  bool reported_full_screen = false;
  ScreenSize screen{};  // the root window's, followed as it changes

  // The window's parent: the root, or a window manager's frame. Where it is on the
  // screen is news only while it is mapped, and once for each change.
  ::Window parent = 0;
  bool mapped = false;
  std::optional<std::pair<int, int>> reported_position;

  // Full screen is held by the window manager through _NET_WM_STATE, or the window
  // covers the screen itself where there is none to ask; it is left the way it was
  // entered.
  enum class FullScreenBy { kNone, kManager, kItself };
  FullScreenBy full_screen_by = FullScreenBy::kNone;
  bool full_screen_wanted = false;  // as the viewer last asked
  // An ask of the window manager it has not answered yet: to add the state (true) or to
  // remove it. Later asks wait for the answer, and only the last of them is made.
  std::optional<bool> asked_manager;
  // The check window of the window manager that holds the window or was asked to,
  // watched so that its end is seen.
  ::Window manager_check = 0;
  XRectangle before_full_screen{};  // where the window was, to go back by itself
  Atom net_wm_state = 0;
  Atom net_wm_state_fullscreen = 0;

  // Above scale 1 the server magnifies each frame with RENDER's nearest filter, so
  // the pair's pixels stay sharp and their disparity exact.
  bool render_checked = false;
  std::string render_missing;             // why RENDER cannot be had, once asked
  const RenderLibrary* render = nullptr;  // opened only when a scale above 1 is asked for
  XRenderPictFormat* render_format = nullptr;
  ::Picture window_scaled = 0;
  std::array<Pixmap, 2> back{};  // what Present shows at a scale: one shown, one drawn
  std::array<::Picture, 2> back_scaled{};
  int back_scale = 0;  // 0: there are none
  int back_width = 0, back_height = 0;
  std::size_t next_back = 0;

  PictureSlots<Picture> pictures;

  // Present: each shown frame (or a request to be told of the next vertical blank) is
  // answered by one completion event at that blank.
  bool present_checked = false;
  const PresentLibrary* present = nullptr;  // opened once the first frame is up
  int present_opcode = -1;                  // -1: frames are copied, paced by the clock
  std::uint32_t present_serial = 0;
  bool awaiting_completion = false;
  // The last frame given to Present, until the server has shown it: the loop may stop
  // waiting for it at its deadline, and drawing at once must not be overtaken by it.
  std::uint32_t frame_serial = 0;
  bool frame_in_flight = false;
  // One that drawing at once stopped waiting for, as a loaded server can take longer: it
  // lands over what was drawn meanwhile, so the window is drawn again once it has.
  std::optional<std::uint32_t> late_frame;
};

}  // namespace sf
