// The platform on Linux. Everything goes through one Xlib connection: the window selects
// all the input it needs when it is made, so a key or click from the first instant is
// queued for the loading pumps, and X's implicit pointer grab keeps reporting a drag
// that leaves the window. Native events become calls into the viewer's events; this
// file only translates, draws and waits.
#include "window/x11/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/command_line.h"
#include "window/ending.h"
#include "window/input_router.h"
#include "window/picture_slots.h"
#include "window/refresh_pacer.h"
#include "window/viewport.h"
#include "window/x11/extension_libraries.h"
#include "window/x11/termination.h"
#include "window/x11/xsettings.h"

namespace sf {
namespace {

using Clock = std::chrono::steady_clock;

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
XFaults faults;

int OnXError(Display* display, XErrorEvent* error) {
  if (faults.probed != 0 && error->resourceid == faults.probed) {
    faults.probed_gone = true;
    return 0;
  }
  const bool about_our_window =
      (error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid == faults.our_window;
  if (about_our_window) {
    faults.window_gone = true;
  } else if (faults.first_error.empty()) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    faults.first_error = "the X server refused a request (" + std::string(text) + ")";
  }
  return 0;
}

// The default handler prints a cryptic "XIO: fatal IO error" line; the user deserves
// to know why the picture is gone. Nothing may be cleaned up here: every resource
// lived in the server that has just gone away.
int OnConnectionLost(Display*) {
  std::fputs("straight-four: lost the connection to the X server\n", stderr);
  std::_Exit(kExitFailure);
}

// How a 0x00RRGGBB colour becomes a pixel value of the window's visual.
class PixelFormat {
 public:
  PixelFormat() = default;
  explicit PixelFormat(const Visual& visual)
      : red_(visual.red_mask), green_(visual.green_mask), blue_(visual.blue_mask) {}

  // True when the pixel values are the colours themselves, as on every common
  // 24- and 32-bit visual, so frames go to the server without conversion.
  bool IsRgb888() const {
    return red_.mask == 0xFF0000 && green_.mask == 0x00FF00 && blue_.mask == 0x0000FF;
  }

  unsigned long ToPixel(std::uint32_t rgb) const {
    return red_.Place(rgb >> 16 & 0xFF) | green_.Place(rgb >> 8 & 0xFF) | blue_.Place(rgb & 0xFF);
  }

 private:
  struct Channel {
    Channel() = default;
    explicit Channel(unsigned long m)
        : mask(m),
          shift(m == 0 ? 0 : std::countr_zero(m)),
          max(m == 0 ? 0 : (m >> std::countr_zero(m))) {}
    unsigned long Place(unsigned long value8) const {
      return ((value8 * max + 127) / 255) << shift & mask;
    }
    unsigned long mask = 0;
    int shift = 0;
    unsigned long max = 0;
  };
  Channel red_, green_, blue_;
};

// The handlers' Button and Shift codes from an X event's state.
int ButtonCode(unsigned state) {
  return ((state & Button1Mask) ? kLeftButton : 0) | ((state & Button3Mask) ? kRightButton : 0) |
         ((state & Button2Mask) ? kMiddleButton : 0);
}

int ShiftCode(unsigned state) {
  return ((state & ShiftMask) ? kShiftKey : 0) | ((state & ControlMask) ? kCtrlKey : 0) |
         ((state & Mod1Mask) ? kAltKey : 0);
}

// X button numbers as the handlers' button bits; the wheel's "buttons" are none.
int ButtonBit(unsigned x_button) {
  switch (x_button) {
    case Button1:
      return kLeftButton;
    case Button2:
      return kMiddleButton;
    case Button3:
      return kRightButton;
    default:
      return 0;
  }
}

std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0' ? "\"" + std::string(name) + "\""
                                          : std::string("(DISPLAY is not set)");
}

// What the window asks of the server from the moment it exists: everything the
// handlers need, and nothing that would only have to be thrown away. Its properties'
// changes carry the window manager's answers: the frame it puts around the window, and
// the full screen it holds the window in.
constexpr long kEventMask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            ExposureMask | StructureNotifyMask | FocusChangeMask |
                            PropertyChangeMask;

// The frame the window manager will put around the window, both sides together, when
// it does not say (before the window is mapped it can only answer
// _NET_REQUEST_FRAME_EXTENTS, which not every one does): a title bar and thin borders
// as common desktops draw them at 96 dpi, grown by the desktop's own scale, at which
// the window manager draws too. Too little would put the title bar and its close button
// off screen; too much only costs the larger scale on a screen it would just fit.
constexpr ScreenSize kFrameAllowance{8, 40};

// How long the window manager has to answer _NET_REQUEST_FRAME_EXTENTS; one that says
// it answers does so in a round trip or two.
constexpr std::chrono::milliseconds kLongestFrameExtentsWait{200};
// How long drawing at once waits for a frame still on its way to the screen.
constexpr std::chrono::milliseconds kLongestFrameLandingWait{200};

// A property of 32-bit items, as Xlib hands them over (one to a long); nothing if it is
// missing or of another type or format.
std::vector<unsigned long> Property32(Display* display, ::Window window, Atom property, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actual_type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (actual_type == type && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i)
        items.push_back(values[i] & 0xFFFFFFFFul);  // a CARDINAL or an ATOM is 32 bits
    }
    XFree(data);
  }
  return items;
}

// A length the server reported, as a count of pixels no screen exceeds.
int Pixels(unsigned long value) {
  return static_cast<int>(std::min<unsigned long>(value, 1ul << 16));
}

}  // namespace

struct X11Platform::Impl {
  // A frame in the server, and above scale 1 the same pixmap as a RENDER source
  // magnified by `scaled_at`, so that no magnified copy is ever kept.
  struct Picture {
    Pixmap pixmap = 0;
    ::Picture scaled = 0;
    int scaled_at = 1;
  };

  ~Impl();

  void Connect();
  void Create(int client_width, int client_height);
  double DesktopDpi();
  std::string OpenRender();
  ScreenSize WorkArea();
  ScreenSize FrameExtents(int desktop_scale);
  void Describe();
  void FixSize(int client_width, int client_height);
  void AwaitFirstExposure();
  void StartPresenting();
  Picture Upload(const DecodedFrame& frame) const;
  void Draw(Picture& picture, Drawable target, ::Picture target_scaled, int x, int y, int scale);
  ::Picture ScaledSource(Picture& picture, int scale);
  void FreePicture(const Picture& picture);
  void DropBackBuffers();
  void Handle(XEvent& event);
  void HandleClientMessage(const XClientMessageEvent& message);
  void TakeCompletion(XEvent& event);
  bool AwaitPresentEvents(const bool& waiting, Clock::time_point deadline);
  void LetFrameLand();
  void RaiseFaults() const;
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

  PlatformEvents* events = nullptr;
  Display* display = nullptr;
  ::Window xwindow = 0;
  Visual* visual = nullptr;
  int depth = 0;
  PixelFormat format;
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
  int back_scale = 0;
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
};

X11Platform::Impl::~Impl() {
  if (display == nullptr) return;
  pictures.ForEach([this](const Picture& picture) { FreePicture(picture); });
  DropBackBuffers();
  if (window_scaled != 0 && !faults.window_gone) render->FreePicture(display, window_scaled);
  if (gc != nullptr) XFreeGC(display, gc);
  if (xwindow != 0 && !faults.window_gone) XDestroyWindow(display, xwindow);
  XCloseDisplay(display);
  faults = XFaults{};
}

void X11Platform::Impl::Connect() {
  if (display != nullptr) return;
  display = XOpenDisplay(nullptr);
  if (display == nullptr) throw WindowError("cannot open the X display " + DisplayName());
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnConnectionLost);

  const int screen_number = DefaultScreen(display);
  visual = DefaultVisual(display, screen_number);
  depth = DefaultDepth(display, screen_number);
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    throw WindowError("the X display offers no true-colour visual");
  }
  format = PixelFormat(*visual);
}

void X11Platform::Impl::Create(int client_width, int client_height) {
  if (xwindow != 0) return;
  Connect();
  XSetWindowAttributes attributes{};
  attributes.event_mask = kEventMask;
  // No position hint: the window manager puts it where it puts any new window.
  xwindow = XCreateWindow(display, RootWindow(display, DefaultScreen(display)), 0, 0,
                          static_cast<unsigned>(client_width), static_cast<unsigned>(client_height),
                          0, depth, InputOutput, visual, CWEventMask, &attributes);
  faults.our_window = xwindow;
  // The screen's size as it changes, for full screen without a window manager.
  XSelectInput(display, RootWindow(display, DefaultScreen(display)), StructureNotifyMask);
  screen = {DisplayWidth(display, DefaultScreen(display)),
            DisplayHeight(display, DefaultScreen(display))};
  Describe();
  FixSize(client_width, client_height);
  gc = XCreateGC(display, xwindow, 0, nullptr);
  XSetGraphicsExposures(display, gc, False);
}

void X11Platform::Impl::AwaitFirstExposure() {
  // Only the exposure is taken from the queue; input that arrives meanwhile stays there
  // for the first pump. A window destroyed before it was ever shown would never be
  // exposed, so its destruction ends the wait too, for the pump to report.
  XEvent event;
  XIfEvent(
      display, &event,
      [](Display*, XEvent* candidate, XPointer ours) {
        const auto window = *reinterpret_cast<Window*>(ours);
        return static_cast<Bool>(
            (candidate->type == Expose && candidate->xexpose.window == window) ||
            (candidate->type == DestroyNotify && candidate->xdestroywindow.window == window));
      },
      reinterpret_cast<XPointer>(&xwindow));
  if (event.type == DestroyNotify) faults.window_gone = true;
  exposed = true;
}

double X11Platform::Impl::DesktopDpi() {
  // The density the desktop set for its fonts, as every toolkit reads it; 96 dpi when
  // none is set.
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 96;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  double dpi = 96;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    dpi = std::strtod(value.addr, nullptr);
  }
  XrmDestroyDatabase(database);
  return dpi;
}

std::string X11Platform::Impl::OpenRender() {
  // What scaling needs before there is a window; what is missing if it cannot be had.
  std::string why;
  render = OpenRenderLibrary(&why);
  if (render == nullptr) return "cannot scale pictures: " + why;
  int event_base = 0, error_base = 0;
  render_format = render->QueryExtension(display, &event_base, &error_base)
                      ? render->FindVisualFormat(display, visual)
                      : nullptr;
  if (render_format == nullptr) return "the X display cannot scale pictures (no RENDER extension)";
  return "";
}

ScreenSize X11Platform::Impl::WorkArea() {
  // The current desktop's work area, which the window manager keeps clear of panels
  // and docks; the whole screen where it publishes none. Never more than the screen,
  // whatever a property says.
  const int screen_number = DefaultScreen(display);
  ScreenSize area{DisplayWidth(display, screen_number), DisplayHeight(display, screen_number)};
  const ::Window root = RootWindow(display, screen_number);
  std::array<const char*, 2> names = {"_NET_CURRENT_DESKTOP", "_NET_WORKAREA"};
  std::array<Atom, 2> atoms{};
  XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()), False,
               atoms.data());
  const auto current = Property32(display, root, atoms[0], XA_CARDINAL);
  const auto areas = Property32(display, root, atoms[1], XA_CARDINAL);  // x, y, w, h each
  const unsigned long desktop = current.size() == 1 ? current[0] : 0;
  if (desktop < areas.size() / 4) {
    area.width = std::min(area.width, Pixels(areas[desktop * 4 + 2]));
    area.height = std::min(area.height, Pixels(areas[desktop * 4 + 3]));
  }
  return area;
}

ScreenSize X11Platform::Impl::FrameExtents(int desktop_scale) {
  // Where the window manager offers, it says what frame it would put around the window
  // before the window is mapped.
  const ScreenSize allowance{kFrameAllowance.width * desktop_scale,
                             kFrameAllowance.height * desktop_scale};
  const ::Window root = DefaultRootWindow(display);
  std::array<const char*, 3> names = {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                                      "_NET_FRAME_EXTENTS"};
  std::array<Atom, 3> atoms{};
  XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()), False,
               atoms.data());
  const auto [supported, request, extents] = atoms;
  const auto offered = Property32(display, root, supported, XA_ATOM);
  if (std::find(offered.begin(), offered.end(), request) == offered.end()) return allowance;

  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = xwindow;
  ask.xclient.message_type = request;
  ask.xclient.format = 32;
  XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &ask);
  XFlush(display);
  // Only the answer is taken from the queue; anything else stays for the pumps.
  struct Awaited {
    ::Window window;
    Atom property;
  } awaited{xwindow, extents};
  const auto is_answer = [](Display*, XEvent* event, XPointer data) -> Bool {
    const auto& a = *reinterpret_cast<const Awaited*>(data);
    return event->type == PropertyNotify && event->xproperty.window == a.window &&
           event->xproperty.atom == a.property;
  };
  const auto deadline = Clock::now() + kLongestFrameExtentsWait;
  XEvent answer;
  while (!XCheckIfEvent(display, &answer, is_answer, reinterpret_cast<XPointer>(&awaited))) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || TerminationRequested()) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left) + 1);
  }

  const auto sides =
      Property32(display, xwindow, extents, XA_CARDINAL);  // left, right, top, bottom
  if (sides.size() != 4) return allowance;
  return {Pixels(sides[0]) + Pixels(sides[1]), Pixels(sides[2]) + Pixels(sides[3])};
}

void X11Platform::Impl::Describe() {
  // What a window manager reads: class, pid, that we take the keyboard, and that it
  // should ask before closing the window and check we respond.
  std::array<const char*, 6> names = {"_NET_WM_PID",  "WM_PROTOCOLS",  "WM_DELETE_WINDOW",
                                      "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"};
  std::array<Atom, 6> atoms{};
  XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()), False,
               atoms.data());
  const auto [net_wm_pid, protocols, delete_window, ping, state, fullscreen] = atoms;
  wm_protocols = protocols;
  wm_delete_window = delete_window;
  net_wm_ping = ping;
  net_wm_state = state;
  net_wm_state_fullscreen = fullscreen;

  const long pid = getpid();
  XChangeProperty(display, xwindow, net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XClassHint class_hint{const_cast<char*>("straight-four"), const_cast<char*>("straight-four")};
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  XSetWMProperties(display, xwindow, nullptr, nullptr, nullptr, 0, nullptr, &wm, &class_hint);
  std::array<Atom, 2> wanted = {delete_window, ping};
  XSetWMProtocols(display, xwindow, wanted.data(), static_cast<int>(wanted.size()));
}

void X11Platform::Impl::FixSize(int client_width, int client_height) {
  // The window has one size at its scale; the window manager should offer no other.
  fixed_width = client_width;
  fixed_height = client_height;
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize;
  size.min_width = size.max_width = client_width;
  size.min_height = size.max_height = client_height;
  XSetWMNormalHints(display, xwindow, &size);
}

void X11Platform::Impl::StartPresenting() {
  // Once, for the first frame after the first; without the library or the extension:
  // copies and the timer.
  if (present_checked) return;
  present_checked = true;
  present = OpenPresentLibrary();
  if (present == nullptr) return;
  int opcode = 0, event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!present->QueryExtension(display, &opcode, &event_base, &error_base) ||
      !present->QueryVersion(display, &major, &minor)) {
    return;
  }
  present->SelectInput(display, xwindow, PresentCompleteNotifyMask);
  present_opcode = opcode;
}

X11Platform::Impl::Picture X11Platform::Impl::Upload(const DecodedFrame& frame) const {
  if (frame.pixels.size() != static_cast<std::size_t>(kFrameWidth) * kFrameHeight) {
    throw FrameError("a built-in frame is not " + std::to_string(kFrameWidth) + " x " +
                     std::to_string(kFrameHeight) + " pixels");
  }
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               kFrameWidth, kFrameHeight, 32, 0);
  if (image == nullptr) throw WindowError("cannot describe a frame to the X server");

  std::vector<char> converted;
  if (format.IsRgb888() && image->bits_per_pixel == 32) {
    // Our pixels are already the server's; XPutImage swaps bytes if its order differs.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image->bytes_per_line = kFrameWidth * 4;
    image->data = const_cast<char*>(reinterpret_cast<const char*>(frame.pixels.data()));
  } else {
    converted.resize(static_cast<std::size_t>(image->bytes_per_line) * kFrameHeight);
    image->data = converted.data();
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        XPutPixel(image, x, y,
                  format.ToPixel(frame.pixels[static_cast<std::size_t>(y) * kFrameWidth + x]));
      }
    }
  }

  Picture picture;
  picture.pixmap =
      XCreatePixmap(display, xwindow, kFrameWidth, kFrameHeight, static_cast<unsigned>(depth));
  XPutImage(display, picture.pixmap, gc, image, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
  image->data = nullptr;  // the buffer is not Xlib's to free
  XDestroyImage(image);

  return picture;
}

::Picture X11Platform::Impl::ScaledSource(Picture& picture, int scale) {
  if (picture.scaled == 0) {
    picture.scaled = render->CreatePicture(display, picture.pixmap, render_format, 0, nullptr);
    render->SetPictureFilter(display, picture.scaled, FilterNearest, nullptr, 0);
    picture.scaled_at = 1;
  }
  if (picture.scaled_at != scale) {
    // The transform maps each screen pixel back to the frame pixel it lies in; the
    // nearest filter copies that pixel whole, with no blending between neighbours.
    XTransform magnify{};
    magnify.matrix[0][0] = XDoubleToFixed(1.0 / scale);
    magnify.matrix[1][1] = XDoubleToFixed(1.0 / scale);
    magnify.matrix[2][2] = XDoubleToFixed(1.0);
    render->SetPictureTransform(display, picture.scaled, &magnify);
    picture.scaled_at = scale;
  }
  return picture.scaled;
}

void X11Platform::Impl::Draw(Picture& picture, Drawable target, ::Picture target_scaled, int x,
                             int y, int scale) {
  if (scale == 1) {
    XCopyArea(display, picture.pixmap, target, gc, 0, 0, kFrameWidth, kFrameHeight, x, y);
  } else {
    render->Composite(display, PictOpSrc, ScaledSource(picture, scale), None, target_scaled, 0, 0,
                      0, 0, x, y, static_cast<unsigned>(kFrameWidth * scale),
                      static_cast<unsigned>(kFrameHeight * scale));
  }
}

void X11Platform::Impl::FreePicture(const Picture& picture) {
  if (picture.scaled != 0) render->FreePicture(display, picture.scaled);
  if (picture.pixmap != 0) XFreePixmap(display, picture.pixmap);
}

void X11Platform::Impl::DropBackBuffers() {
  // Back buffers serve one scale; drawn at another (full screen left, a new density),
  // they are only memory, megabytes of it on a large screen. A frame still on its way
  // in one keeps its pixels in the server until it is shown.
  for (std::size_t b = 0; b < back.size(); ++b) {
    if (back_scaled[b] != 0) render->FreePicture(display, back_scaled[b]);
    if (back[b] != 0) XFreePixmap(display, back[b]);
    back_scaled[b] = 0;
    back[b] = 0;
  }
  back_scale = 0;
  next_back = 0;
}

void X11Platform::Impl::TakeCompletion(XEvent& event) {
  // A Present event: the awaited refresh has come if it completes our latest request.
  if (!XGetEventData(display, &event.xcookie)) return;  // consumed, nothing to read
  const auto* data = static_cast<const XPresentEvent*>(event.xcookie.data);
  if (data->evtype == PresentCompleteNotify) {
    const auto* complete = static_cast<const XPresentCompleteNotifyEvent*>(event.xcookie.data);
    if (complete->window == xwindow && complete->serial_number == present_serial) {
      awaiting_completion = false;
    }
    if (complete->window == xwindow && complete->serial_number == frame_serial) {
      frame_in_flight = false;
    }
  }
  XFreeEventData(display, &event.xcookie);
}

bool X11Platform::Impl::AwaitPresentEvents(const bool& waiting, Clock::time_point deadline) {
  // Only Present's events are taken from the queue: input stays there for the next
  // pump, the only place where handlers may run.
  const auto is_present_event = [](Display*, XEvent* event, XPointer opcode) -> Bool {
    return event->type == GenericEvent &&
           event->xcookie.extension == *reinterpret_cast<const int*>(opcode);
  };
  while (waiting) {
    XEvent event;
    if (XCheckIfEvent(display, &event, is_present_event,
                      reinterpret_cast<XPointer>(&present_opcode))) {
      TakeCompletion(event);
      continue;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || TerminationRequested()) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left) + 1);
  }
  return !waiting;
}

void X11Platform::Impl::LetFrameLand() {
  // A frame the server has yet to show would land over what is drawn now: after a new
  // size or full screen, a picture of the old layout left where the new one has none.
  if (!frame_in_flight) return;
  XFlush(display);
  AwaitPresentEvents(frame_in_flight, Clock::now() + kLongestFrameLandingWait);
  frame_in_flight = false;
}

void X11Platform::Impl::RaiseFaults() const {
  if (faults.window_gone) throw WindowError("the window was destroyed by another program");
  if (!faults.first_error.empty()) throw WindowError(faults.first_error);
}

void X11Platform::Impl::HandleClientMessage(const XClientMessageEvent& message) {
  if (message.message_type != wm_protocols) return;
  const auto protocol = static_cast<Atom>(message.data.l[0]);
  if (protocol == wm_delete_window) events->CloseRequested();  // closed by the window manager
  if (protocol == net_wm_ping) {
    // The window manager asks whether we still respond; answering from the pump tells
    // it the truth.
    XClientMessageEvent pong = message;
    pong.window = DefaultRootWindow(display);
    XSendEvent(display, pong.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
               reinterpret_cast<XEvent*>(&pong));
  }
}

void X11Platform::Impl::Handle(XEvent& event) {
  switch (event.type) {
    case KeyPress: {
      // Latin-1, the handlers' 8-bit character set; keys with no character give none,
      // and a held key's repeats arrive as presses of their own.
      char text[16];
      KeySym key = NoSymbol;
      const int length = XLookupString(&event.xkey, text, sizeof text, &key, nullptr);
      for (int i = 0; i < length; ++i)
        events->Character(static_cast<unsigned char>(text[i]));
      if (key >= XK_F1 && key <= XK_F24) events->FunctionKey(static_cast<int>(key - XK_F1) + 1);
      break;
    }
    case ConfigureNotify:
      if (event.xconfigure.window == xwindow) {
        Configured(event.xconfigure.width, event.xconfigure.height);
      } else if (event.xconfigure.window == DefaultRootWindow(display)) {
        ScreenResized(event.xconfigure.width, event.xconfigure.height);
      }
      break;
    case PropertyNotify:
      if (event.xproperty.window == xwindow && event.xproperty.atom == net_wm_state)
        FullScreenStateChanged();
      break;
    case ButtonPress:
      // X counts no double-clicks: the viewer does, by the press's timestamp.
      if (const int button = ButtonBit(event.xbutton.button); button != 0) {
        events->Press(button, event.xbutton.x, event.xbutton.y, 0,
                      std::chrono::milliseconds(event.xbutton.time));
      }
      break;
    case ButtonRelease:
      if (const int button = ButtonBit(event.xbutton.button); button != 0) {
        events->Release(button, event.xbutton.x, event.xbutton.y);
      }
      break;
    case MotionNotify:
      events->Move(event.xmotion.x, event.xmotion.y, ButtonCode(event.xmotion.state),
                   ShiftCode(event.xmotion.state));
      break;
    case Expose:
      exposed = true;
      if (event.xexpose.count == 0) events->Damaged();
      break;
    case ClientMessage:
      HandleClientMessage(event.xclient);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == xwindow) {
        faults.window_gone = true;
      } else if (manager_check != 0 && event.xdestroywindow.window == manager_check) {
        ManagerGone();
      }
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      break;
    case GenericEvent:
      if (event.xcookie.extension == present_opcode) TakeCompletion(event);
      break;
    default:
      break;  // focus changes and the rest of the structure events mean nothing here
  }
}

::Window X11Platform::Impl::FullScreenManager() {
  // A window manager that runs names a check window of its own on the root, which names
  // itself; the root's property outlives one that was killed, its window does not.
  std::array<const char*, 2> names = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"};
  std::array<Atom, 2> atoms{};
  XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()), False,
               atoms.data());
  const auto [check_atom, supported] = atoms;
  const ::Window root = DefaultRootWindow(display);
  const auto named = Property32(display, root, check_atom, XA_WINDOW);
  if (named.size() != 1 || named[0] == 0) return 0;
  const ::Window check = named[0];
  faults.probed = check;
  faults.probed_gone = false;
  const auto itself = Property32(display, check, check_atom, XA_WINDOW);
  // Its end is news for as long as it holds the window or is asked to.
  XSelectInput(display, check, StructureNotifyMask);
  XSync(display, False);
  faults.probed = 0;
  if (faults.probed_gone || itself.size() != 1 || itself[0] != check) return 0;
  const auto offered = Property32(display, root, supported, XA_ATOM);
  if (std::find(offered.begin(), offered.end(), net_wm_state_fullscreen) == offered.end()) return 0;
  return check;
}

bool X11Platform::Impl::ManagerHoldsFullScreen() {
  const auto states = Property32(display, xwindow, net_wm_state, XA_ATOM);
  return std::find(states.begin(), states.end(), net_wm_state_fullscreen) != states.end();
}

XRectangle X11Platform::Impl::Place() {
  ::Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(fixed_width),
          static_cast<unsigned short>(fixed_height)};
}

void X11Platform::Impl::LetSizeGo() {
  // A window of one fixed size may not be made larger, not even by the window manager.
  XSizeHints any{};
  XSetWMNormalHints(display, xwindow, &any);
}

void X11Platform::Impl::AskManager(bool on) {
  // The window manager answers by changing the state and resizing the window.
  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = xwindow;
  ask.xclient.message_type = net_wm_state;
  ask.xclient.format = 32;
  ask.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  ask.xclient.data.l[1] = static_cast<long>(net_wm_state_fullscreen);
  ask.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &ask);
  asked_manager = on;
}

void X11Platform::Impl::DropFullScreenState() {
  // Left by a window manager that has gone: the next one would take it for an ask.
  auto states = Property32(display, xwindow, net_wm_state, XA_ATOM);
  std::erase(states, net_wm_state_fullscreen);
  XChangeProperty(display, xwindow, net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
}

void X11Platform::Impl::SettleFullScreen() {
  if (asked_manager) return;  // the answer first
  if (full_screen_wanted == (full_screen_by != FullScreenBy::kNone)) return;
  if (full_screen_wanted) {
    EnterFullScreen();
  } else {
    LeaveFullScreen();
  }
}

void X11Platform::Impl::EnterFullScreen() {
  before_full_screen = Place();
  LetSizeGo();
  if (const ::Window manager = FullScreenManager()) {
    manager_check = manager;
    // Before the window manager has seen the window, the state is also written on it,
    // as it reads it when the window is first mapped.
    if (!exposed) {
      XChangeProperty(display, xwindow, net_wm_state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&net_wm_state_fullscreen), 1);
    }
    AskManager(true);
  } else {
    // No window manager to ask: the window covers the screen itself.
    full_screen_by = FullScreenBy::kItself;
    XMoveResizeWindow(display, xwindow, 0, 0, static_cast<unsigned>(screen.width),
                      static_cast<unsigned>(screen.height));
  }
}

void X11Platform::Impl::LeaveFullScreen() {
  if (full_screen_by == FullScreenBy::kManager) {
    // A window manager frames the window as its hints are when it leaves full screen
    // and may not frame it again when they change afterwards (Openbox kept a resize
    // handle on a window that could not be resized): the size is fixed first.
    FixSize(fixed_width, fixed_height);
    AskManager(false);
    return;
  }
  // Covering the screen itself, it goes back by itself, also where a window manager
  // has started since: that one never held it in full screen.
  full_screen_by = FullScreenBy::kNone;
  XMoveResizeWindow(display, xwindow, before_full_screen.x, before_full_screen.y,
                    before_full_screen.width, before_full_screen.height);
  FixSize(fixed_width, fixed_height);
}

void X11Platform::Impl::FullScreenStateChanged() {
  const bool held = ManagerHoldsFullScreen();
  if (asked_manager) {
    // The window manager's answer; the state changes for other reasons too.
    if (held != *asked_manager) return;
    asked_manager.reset();
    full_screen_by = held ? FullScreenBy::kManager : FullScreenBy::kNone;
  } else if (held && full_screen_by != FullScreenBy::kManager) {
    // The window manager's own doing (its key, a pager, wmctrl), or one that started
    // while the window covered the screen taking it over: it holds the window now. It
    // can make the window as large as the screen only once the fixed size is let go.
    const ::Window manager = FullScreenManager();
    if (manager == 0) return;  // written by some other program: no window manager acts on it
    manager_check = manager;
    if (full_screen_by == FullScreenBy::kNone) {
      before_full_screen = Place();
      full_screen_wanted = true;
      events->FullScreenSetBySystem(true);
    }
    full_screen_by = FullScreenBy::kManager;
    LetSizeGo();
  } else if (!held && full_screen_by == FullScreenBy::kManager) {
    // The window manager's own way out: one size again.
    full_screen_by = FullScreenBy::kNone;
    FixSize(fixed_width, fixed_height);
    full_screen_wanted = false;
    events->FullScreenSetBySystem(false);
  }
  SettleFullScreen();
  Report();
}

void X11Platform::Impl::ManagerGone() {
  manager_check = 0;
  asked_manager.reset();  // it will never answer
  if (full_screen_by == FullScreenBy::kManager) {
    // The window is its own again.
    DropFullScreenState();
    if (width == screen.width && height == screen.height) {
      // Left as it was, covering the screen: from now on by itself.
      full_screen_by = FullScreenBy::kItself;
    } else {
      // Given back at its size first, as Openbox does when it is asked to end.
      full_screen_by = FullScreenBy::kNone;
      FixSize(fixed_width, fixed_height);
      if (full_screen_wanted) {
        full_screen_wanted = false;
        events->FullScreenSetBySystem(false);
      }
    }
  }
  SettleFullScreen();
  Report();
}

void X11Platform::Impl::ScreenResized(int new_width, int new_height) {
  screen = {new_width, new_height};
  // A window manager keeps the windows it holds in full screen on the screen itself.
  if (full_screen_by == FullScreenBy::kItself) {
    XMoveResizeWindow(display, xwindow, 0, 0, static_cast<unsigned>(new_width),
                      static_cast<unsigned>(new_height));
  }
}

void X11Platform::Impl::Configured(int new_width, int new_height) {
  width = new_width;
  height = new_height;
  Report();
}

void X11Platform::Impl::Report() {
  // Moves come here too; only a new size or a new state is news.
  const bool full = full_screen_by != FullScreenBy::kNone;
  if (width == reported_width && height == reported_height && full == reported_full_screen) return;
  reported_width = width;
  reported_height = height;
  reported_full_screen = full;
  events->Resized(width, height, full);
}

X11Platform::X11Platform() : impl_(std::make_unique<Impl>()) {}

X11Platform::~X11Platform() = default;

double X11Platform::Dpi() {
  impl_->Connect();
  return impl_->DesktopDpi();
}

std::optional<ScreenRoom> X11Platform::Room() {
  // The frame is asked with the window described as it will be mapped: a window
  // manager may frame a window of fixed size differently.
  const int desktop_scale = ScaleForDpi(Dpi());
  impl_->Create(kClientWidth * desktop_scale, kClientHeight * desktop_scale);
  return ScreenRoom{impl_->WorkArea(), impl_->FrameExtents(desktop_scale)};
}

std::optional<std::string> X11Platform::CannotScale(int scale) {
  if (scale == 1) return std::nullopt;
  impl_->Connect();
  if (!impl_->render_checked) {
    impl_->render_checked = true;
    impl_->render_missing = impl_->OpenRender();
  }
  if (impl_->render_missing.empty()) return std::nullopt;
  return impl_->render_missing;
}

DoubleClickRules X11Platform::DoubleClicks() {
  // The desktop's own double-click time and distance, where a settings manager
  // publishes them; otherwise DoubleClickRules' 400 ms and 4 pixels (GTK's time,
  // and Windows' distance rather than GTK's 5).
  Display* display = impl_->display;
  DoubleClickRules rules;
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
  const ::Window manager =
      XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
  if (manager != None) {
    const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format_bits = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, manager, settings, 0, 1 << 16, False, settings, &type,
                           &format_bits, &count, &after, &data) == Success &&
        data != nullptr) {
      rules = XSettingsClickRules({data, format_bits == 8 ? count : 0});
      XFree(data);
    }
  }
  return rules;
}

void X11Platform::Open(std::string_view title, int width, int height, std::uint32_t background,
                       PlatformEvents& events) {
  Impl& x = *impl_;
  x.events = &events;
  x.width = x.reported_width = width;
  x.height = x.reported_height = height;
  x.Create(width, height);
  XResizeWindow(x.display, x.xwindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  x.FixSize(width, height);
  // The server clears exposed parts to this colour before they are painted, so the
  // interior is plain before the first frame and never flashes black.
  XSetWindowBackground(x.display, x.xwindow, x.format.ToPixel(background));

  const std::string name(title);
  XStoreName(x.display, x.xwindow, name.c_str());
  XSetIconName(x.display, x.xwindow, name.c_str());
  std::array<const char*, 3> names = {"UTF8_STRING", "_NET_WM_NAME", "_NET_WM_ICON_NAME"};
  std::array<Atom, 3> atoms{};
  XInternAtoms(x.display, const_cast<char**>(names.data()), static_cast<int>(names.size()), False,
               atoms.data());
  const auto* text = reinterpret_cast<const unsigned char*>(name.data());
  const int length = static_cast<int>(name.size());
  XChangeProperty(x.display, x.xwindow, atoms[1], atoms[0], 8, PropModeReplace, text, length);
  XChangeProperty(x.display, x.xwindow, atoms[2], atoms[0], 8, PropModeReplace, text, length);

  // Mapped now, so that the server puts the window up while the first frame is decoded;
  // the background keeps the interior plain until the frame arrives.
  XMapWindow(x.display, x.xwindow);
  XFlush(x.display);
}

void X11Platform::SetFullScreen(bool on) {
  Impl& i = *impl_;
  i.full_screen_wanted = on;
  i.SettleFullScreen();
  XFlush(i.display);
}

std::optional<std::string> X11Platform::SettingsPath() {
  // The XDG base directories: $XDG_CONFIG_HOME if it is an absolute path, else
  // ~/.config.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return std::nullopt;
  }
  return folder + "/straight-four/straight-four.conf";
}

FileText X11Platform::ReadFile(const std::string& path, std::size_t longest) {
  // The system's own calls: a file stream would set up the C++ locales first, which
  // costs the start-up almost half a megabyte of the library's pages. Opened without
  // blocking, for a named pipe would otherwise wait for a writer before the window
  // ever shows, and only read once it has proved a regular file.
  const auto unreadable = [](int error) {
    return FileText{FileText::State::kUnreadable, {}, false, std::strerror(error)};
  };
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file < 0) return errno == ENOENT ? FileText{} : unreadable(errno);
  struct stat status {};
  if (fstat(file, &status) != 0) {
    const int error = errno;
    close(file);
    return unreadable(error);
  }
  if (!S_ISREG(status.st_mode)) {
    close(file);
    return {FileText::State::kNotAFile, {}, false, {}};
  }
  // A byte more than is asked for tells a longer file from one of exactly that size.
  std::string text(longest + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = read(file, text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(file);
      return unreadable(error);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  close(file);
  const bool cut = size > longest;
  text.resize(std::min(size, longest));
  return {FileText::State::kRead, std::move(text), cut, {}};
}

void X11Platform::AwaitVisible() {
  if (!impl_->exposed) impl_->AwaitFirstExposure();
}

void X11Platform::SetClientSize(int width, int height) {
  XResizeWindow(impl_->display, impl_->xwindow, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  impl_->FixSize(width, height);
}

PlatformPicture X11Platform::TakePicture(const DecodedFrame& frame) {
  return impl_->pictures.Add(impl_->Upload(frame));
}

void X11Platform::DropPicture(PlatformPicture picture) {
  if (const auto p = impl_->pictures.Remove(picture)) impl_->FreePicture(*p);
}

void X11Platform::FillRect(std::uint32_t colour, const Rect& rect) {
  if (faults.window_gone) return;
  impl_->LetFrameLand();
  XSetForeground(impl_->display, impl_->gc, impl_->format.ToPixel(colour));
  XFillRectangle(impl_->display, impl_->xwindow, impl_->gc, rect.x, rect.y,
                 static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
}

void X11Platform::DrawPicture(PlatformPicture picture, int x, int y, int scale) {
  Impl& i = *impl_;
  if (faults.window_gone) return;
  i.LetFrameLand();
  if (i.back_scale != 0 && i.back_scale != scale) i.DropBackBuffers();
  if (scale > 1 && i.window_scaled == 0) {
    i.window_scaled = i.render->CreatePicture(i.display, i.xwindow, i.render_format, 0, nullptr);
  }
  i.Draw(i.pictures.At(picture), i.xwindow, i.window_scaled, x, y, scale);
}

void X11Platform::Flush() {
  XFlush(impl_->display);
}

void X11Platform::PresentPicture(PlatformPicture picture, int x, int y, int scale) {
  Impl& i = *impl_;
  if (i.present_opcode < 0) {
    DrawPicture(picture, x, y, scale);
    return;
  }
  // Shown whole at the next vertical blank, so no scan-out ever catches it half-drawn.
  // At a scale, the magnified frame is drawn into the back buffer the previous frame is
  // not using.
  Impl::Picture& shown = i.pictures.At(picture);
  Pixmap source = shown.pixmap;
  if (i.back_scale != scale) {
    i.DropBackBuffers();  // at scale 1 there are none: the frame's own pixmap is shown
    if (scale > 1) {
      for (std::size_t b = 0; b < i.back.size(); ++b) {
        i.back[b] = XCreatePixmap(i.display, i.xwindow, static_cast<unsigned>(kFrameWidth * scale),
                                  static_cast<unsigned>(kFrameHeight * scale),
                                  static_cast<unsigned>(i.depth));
        i.back_scaled[b] =
            i.render->CreatePicture(i.display, i.back[b], i.render_format, 0, nullptr);
      }
      i.back_scale = scale;
    }
  }
  if (scale > 1) {
    i.Draw(shown, i.back[i.next_back], i.back_scaled[i.next_back], 0, 0, scale);
    source = i.back[i.next_back];
    i.next_back = (i.next_back + 1) % i.back.size();
  }
  ++i.present_serial;
  i.present->Pixmap(i.display, i.xwindow, source, i.present_serial, None, None, x, y, None, None,
                    None, PresentOptionNone, 0, 0, 0, nullptr, 0);
  i.awaiting_completion = true;
  i.frame_serial = i.present_serial;
  i.frame_in_flight = true;
}

bool X11Platform::KnowsRefreshes() {
  impl_->StartPresenting();  // once the first frame is up, not before it
  return impl_->present_opcode >= 0;
}

std::chrono::nanoseconds X11Platform::RefreshPeriod() {
  return kAssumedRefreshPeriod;  // without Present, X tells nothing of the refresh rate
}

void X11Platform::RequestRefresh() {
  Impl& i = *impl_;
  // A divisor of 1 makes it the next blank; with 0 the server would answer at once.
  ++i.present_serial;
  i.present->NotifyMSC(i.display, i.xwindow, i.present_serial, 0, 1, 0);
  i.awaiting_completion = true;
}

bool X11Platform::AwaitRefresh(std::chrono::steady_clock::time_point deadline) {
  // Only the completion is taken from the queue: input stays there for the next pump,
  // the only place where handlers may run.
  Impl& i = *impl_;
  const bool came = i.AwaitPresentEvents(i.awaiting_completion, deadline);
  i.awaiting_completion = false;
  i.RaiseFaults();
  return came;
}

void X11Platform::PumpEvents() {
  Impl& i = *impl_;
  if (TerminationRequested()) i.events->CloseRequested();
  while (XPending(i.display) > 0) {
    XEvent event;
    XNextEvent(i.display, &event);
    i.Handle(event);
    i.RaiseFaults();
  }
  i.RaiseFaults();
}

CountClock& X11Platform::Clock() {
  return MonotonicCountClock();
}

void X11Platform::Tell(std::string_view text, Message kind) {
  // Only what was asked for (help, the version) is output; a warning or an error must
  // not end up in a pipe meant for it.
  std::FILE* to = kind == Message::kInformation ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), to);
  if (!text.ends_with('\n')) std::fputc('\n', to);
}

}  // namespace sf
