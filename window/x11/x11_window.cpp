// The window on Linux. Everything goes through one Xlib connection: the window selects
// all the input it needs when it is made, so a key or click from the first instant is
// queued for the loading pumps, and X's implicit pointer grab keeps reporting a drag
// that leaves the window. Native events become calls into the shared InputRouter; this
// file only translates and draws.
#include "window/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/quit.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/fit_scale.h"
#include "window/frames/builtin_frames.h"
#include "window/input_router.h"
#include "window/refresh_pacer.h"
#include "window/viewport.h"
#include "window/viewport_look.h"
#include "window/x11/extension_libraries.h"
#include "window/x11/termination.h"
#include "window/x11/xsettings.h"

namespace sf {

struct Picture {
  Pixmap pixmap = 0;
  ::Picture scaled = 0;  // above scale 1: the pixmap as a source magnified by the scale
};

namespace {

using Clock = std::chrono::steady_clock;

// A vertical blank that never comes (a compositor that dropped the request, a server
// that stalled) must not stop the animation for good; past this, a pass goes on.
constexpr std::chrono::milliseconds kLongestRefreshWait{250};

// What Xlib's error handler saw. It runs inside Xlib, where nothing may be thrown, so
// it only records; the next pump turns the record into an ending.
struct XFaults {
  ::Window our_window = 0;
  bool window_gone = false;
  std::string first_error;  // a request the server refused, for the user
};
XFaults faults;

int OnXError(Display* display, XErrorEvent* error) {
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
// handlers need, and nothing that would only have to be thrown away.
constexpr long kEventMask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            ExposureMask | StructureNotifyMask | FocusChangeMask;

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

struct X11Window::Impl {
  Impl(AnimationState& s, Options o) : router(s), options(o) {}
  ~Impl();

  void Open();
  void AwaitFirstExposure();
  double DesktopDpi();
  std::string OpenRender();
  ScreenSize WorkArea();
  ScreenSize FrameExtents(int desktop_scale);
  void StartScaling();
  void Describe();
  void FixSize();
  void StartPresenting();
  Picture Upload(const DecodedFrame& frame) const;
  void Paint() const;
  void Draw(const Picture& picture, Drawable target, ::Picture target_scaled, int x, int y) const;
  void FillRect(std::uint32_t colour, const Rect& rect) const;
  void Show(const Picture& picture);
  void AwaitRefresh();
  void Handle(XEvent& event);
  void HandleClientMessage(const XClientMessageEvent& message);
  bool IsOurCompletion(XEvent& event);
  ClickCounter::Rules DesktopClickRules();
  void RaiseFaults() const;

  InputRouter router;
  std::optional<ClickCounter> clicks;  // made at the first press, from the desktop's rules
  Options options;

  Display* display = nullptr;
  ::Window xwindow = 0;
  Visual* visual = nullptr;
  int depth = 0;
  PixelFormat format;
  GC gc = nullptr;
  Atom wm_protocols = 0;
  Atom wm_delete_window = 0;
  Atom net_wm_ping = 0;

  // Above scale 1 the server magnifies each frame with RENDER's nearest filter, so
  // the pair's pixels stay sharp and their disparity exact, and no scaled copy of a
  // frame is ever kept.
  int scale = 1;
  const RenderLibrary* render = nullptr;  // opened only above scale 1
  XRenderPictFormat* render_format = nullptr;
  ::Picture window_scaled = 0;
  std::array<Pixmap, 2> back{};  // what Present shows at a scale: one shown, one drawn
  std::array<::Picture, 2> back_scaled{};
  std::size_t next_back = 0;

  std::array<std::unique_ptr<Picture>, kFrameCount> pictures;
  const Picture* shown = nullptr;
  bool exposed = false;  // the window has been on screen

  // Present: each shown frame (or, for the frame already shown, a request to be told of
  // the next vertical blank) is answered by one completion event at that blank; the
  // next frame waits for it.
  bool present_checked = false;
  const PresentLibrary* present = nullptr;  // opened once the first frame is up
  int present_opcode = -1;                  // -1: frames are copied and paced by `pacer`
  std::uint32_t present_serial = 0;
  bool awaiting_completion = false;
  RefreshPacer pacer;
};

X11Window::Impl::~Impl() {
  if (display != nullptr) {
    for (const auto& picture : pictures) {
      if (!picture) continue;
      if (picture->scaled != 0) render->FreePicture(display, picture->scaled);
      XFreePixmap(display, picture->pixmap);
    }
    for (std::size_t i = 0; i < back.size(); ++i) {
      if (back_scaled[i] != 0) render->FreePicture(display, back_scaled[i]);
      if (back[i] != 0) XFreePixmap(display, back[i]);
    }
    if (window_scaled != 0 && !faults.window_gone) render->FreePicture(display, window_scaled);
    if (gc != nullptr) XFreeGC(display, gc);
    if (xwindow != 0 && !faults.window_gone) XDestroyWindow(display, xwindow);
    XCloseDisplay(display);
  }
  faults = XFaults{};
}

void X11Window::Impl::Open() {
  display = XOpenDisplay(nullptr);
  if (display == nullptr) throw WindowError("cannot open the X display " + DisplayName());
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnConnectionLost);

  const int screen = DefaultScreen(display);
  visual = DefaultVisual(display, screen);
  depth = DefaultDepth(display, screen);
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    throw WindowError("the X display offers no true-colour visual");
  }
  format = PixelFormat(*visual);
  // The desktop's density is only a wish: without RENDER, or with a screen too small
  // for the window at that scale, the automatic scale gives way. --scale is obeyed.
  const double dpi = options.scale ? 0 : DesktopDpi();
  scale = options.scale.value_or(ScaleForDpi(dpi));
  if (scale > 1) {
    if (const std::string missing = OpenRender(); !missing.empty()) {
      if (options.scale) throw WindowError(missing + "; try --scale 1");
      scale = 1;
    }
  }

  XSetWindowAttributes attributes{};
  // The server clears exposed parts to this colour before we repaint them, so the
  // interior is plain before the first frame and never flashes black.
  attributes.background_pixel = format.ToPixel(kViewportBackground);
  attributes.event_mask = kEventMask;
  // No position hint: the window manager puts it where it puts any new window.
  xwindow = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                          static_cast<unsigned>(kClientWidth * scale),
                          static_cast<unsigned>(kClientHeight * scale), 0, depth, InputOutput,
                          visual, CWBackPixel | CWEventMask, &attributes);
  faults.our_window = xwindow;
  Describe();
  if (!options.scale && scale > 1) {
    // Asked with the window described as it will be mapped: a window manager may frame
    // a window of fixed size differently.
    const int fitting = FitScale(dpi, WorkArea(), FrameExtents(scale));
    if (fitting != scale) {
      scale = fitting;
      XResizeWindow(display, xwindow, static_cast<unsigned>(kClientWidth * scale),
                    static_cast<unsigned>(kClientHeight * scale));
      FixSize();
    }
  }
  gc = XCreateGC(display, xwindow, 0, nullptr);
  XSetGraphicsExposures(display, gc, False);
  if (scale > 1) StartScaling();
  // Mapped now, so that the server puts the window up while the first frame is decoded;
  // the background keeps the interior plain until the frame arrives.
  XMapWindow(display, xwindow);
  XFlush(display);
}

void X11Window::Impl::AwaitFirstExposure() {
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

double X11Window::Impl::DesktopDpi() {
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

std::string X11Window::Impl::OpenRender() {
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

ScreenSize X11Window::Impl::WorkArea() {
  // The current desktop's work area, which the window manager keeps clear of panels
  // and docks; the whole screen where it publishes none. Never more than the screen,
  // whatever a property says.
  const int screen = DefaultScreen(display);
  ScreenSize area{DisplayWidth(display, screen), DisplayHeight(display, screen)};
  const ::Window root = RootWindow(display, screen);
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

ScreenSize X11Window::Impl::FrameExtents(int desktop_scale) {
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

  XSelectInput(display, xwindow, kEventMask | PropertyChangeMask);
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
  XSelectInput(display, xwindow, kEventMask);

  const auto sides =
      Property32(display, xwindow, extents, XA_CARDINAL);  // left, right, top, bottom
  if (sides.size() != 4) return allowance;
  return {Pixels(sides[0]) + Pixels(sides[1]), Pixels(sides[2]) + Pixels(sides[3])};
}

void X11Window::Impl::StartScaling() {
  // The library and the format are open by now (OpenRender).
  window_scaled = render->CreatePicture(display, xwindow, render_format, 0, nullptr);
  for (std::size_t i = 0; i < back.size(); ++i) {
    back[i] =
        XCreatePixmap(display, xwindow, static_cast<unsigned>(kFrameWidth * scale),
                      static_cast<unsigned>(kFrameHeight * scale), static_cast<unsigned>(depth));
    back_scaled[i] = render->CreatePicture(display, back[i], render_format, 0, nullptr);
  }
}

void X11Window::Impl::Describe() {
  // What a window manager reads: title, class, the fixed size, that we take the
  // keyboard, and that it should ask before closing the window and check we respond.
  std::array<const char*, 7> names = {"UTF8_STRING", "_NET_WM_NAME", "_NET_WM_ICON_NAME",
                                      "_NET_WM_PID", "WM_PROTOCOLS", "WM_DELETE_WINDOW",
                                      "_NET_WM_PING"};
  std::array<Atom, 7> atoms{};
  XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()), False,
               atoms.data());
  const auto [utf8, net_wm_name, net_wm_icon_name, net_wm_pid, protocols, delete_window, ping] =
      atoms;
  wm_protocols = protocols;
  wm_delete_window = delete_window;
  net_wm_ping = ping;

  XStoreName(display, xwindow, kWindowTitle);
  XSetIconName(display, xwindow, kWindowTitle);
  const auto* title = reinterpret_cast<const unsigned char*>(kWindowTitle);
  const int title_length = static_cast<int>(std::strlen(kWindowTitle));
  XChangeProperty(display, xwindow, net_wm_name, utf8, 8, PropModeReplace, title, title_length);
  XChangeProperty(display, xwindow, net_wm_icon_name, utf8, 8, PropModeReplace, title,
                  title_length);
  const long pid = getpid();
  XChangeProperty(display, xwindow, net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);

  XClassHint class_hint{const_cast<char*>("straight-four"), const_cast<char*>("straight-four")};
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  XSetWMProperties(display, xwindow, nullptr, nullptr, nullptr, 0, nullptr, &wm, &class_hint);
  FixSize();
  std::array<Atom, 2> wanted = {delete_window, ping};
  XSetWMProtocols(display, xwindow, wanted.data(), static_cast<int>(wanted.size()));
}

void X11Window::Impl::FixSize() {
  // The window has one size at its scale; the window manager should offer no other.
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize;
  size.min_width = size.max_width = kClientWidth * scale;
  size.min_height = size.max_height = kClientHeight * scale;
  XSetWMNormalHints(display, xwindow, &size);
}

void X11Window::Impl::StartPresenting() {
  // Once, for the first frame after the first; without the library or the extension:
  // copies and the timer.
  if (present_checked || !options.use_present) return;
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

Picture X11Window::Impl::Upload(const DecodedFrame& frame) const {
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

  if (scale > 1) {
    picture.scaled = render->CreatePicture(display, picture.pixmap, render_format, 0, nullptr);
    // The transform maps each screen pixel back to the frame pixel it lies in; the
    // nearest filter copies that pixel whole, with no blending between neighbours.
    XTransform magnify{};
    magnify.matrix[0][0] = XDoubleToFixed(1.0 / scale);
    magnify.matrix[1][1] = XDoubleToFixed(1.0 / scale);
    magnify.matrix[2][2] = XDoubleToFixed(1.0);
    render->SetPictureTransform(display, picture.scaled, &magnify);
    render->SetPictureFilter(display, picture.scaled, FilterNearest, nullptr, 0);
  }
  return picture;
}

void X11Window::Impl::FillRect(std::uint32_t colour, const Rect& rect) const {
  XSetForeground(display, gc, format.ToPixel(colour));
  XFillRectangle(display, xwindow, gc, rect.x * scale, rect.y * scale,
                 static_cast<unsigned>(rect.width * scale),
                 static_cast<unsigned>(rect.height * scale));
}

void X11Window::Impl::Draw(const Picture& picture, Drawable target, ::Picture target_scaled, int x,
                           int y) const {
  if (scale == 1) {
    XCopyArea(display, picture.pixmap, target, gc, 0, 0, kFrameWidth, kFrameHeight, x, y);
  } else {
    render->Composite(display, PictOpSrc, picture.scaled, None, target_scaled, 0, 0, 0, 0, x, y,
                      static_cast<unsigned>(kFrameWidth * scale),
                      static_cast<unsigned>(kFrameHeight * scale));
  }
}

void X11Window::Impl::Paint() const {
  for (const BorderLine& line : kBorderLines)
    FillRect(line.colour, line.rect);
  if (shown != nullptr) {
    Draw(*shown, xwindow, window_scaled, kVisibleInterior.x * scale, kVisibleInterior.y * scale);
  } else {
    FillRect(kViewportBackground, kVisibleInterior);
  }
}

void X11Window::Impl::Show(const Picture& picture) {
  const bool same = &picture == shown;
  shown = &picture;
  if (!exposed) {
    // The frame replaces only the plain background, so it is drawn with the border as
    // soon as the window is exposed, with no blank to wait for. Present is wanted only
    // from the next frame on.
    AwaitFirstExposure();
    if (!faults.window_gone) Paint();
    XFlush(display);
    StartPresenting();
    return;
  }
  StartPresenting();  // if a pump took the first exposure
  if (present_opcode < 0) {
    if (options.pace_to_refresh) std::this_thread::sleep_until(pacer.NextSlot(Clock::now()));
    if (!same) {
      Draw(picture, xwindow, window_scaled, kVisibleInterior.x * scale, kVisibleInterior.y * scale);
    }
    XFlush(display);
    return;
  }

  if (options.pace_to_refresh) AwaitRefresh();
  ++present_serial;
  if (same) {
    // Nothing to draw; only ask to hear of the next vertical blank, so that an idle
    // engine still makes at most one pass a refresh. (A divisor of 1 makes it the next
    // blank; with 0 the server would answer at once.)
    present->NotifyMSC(display, xwindow, present_serial, 0, 1, 0);
  } else {
    // Shown whole at the next vertical blank, so no scan-out ever catches it half-drawn.
    // At a scale, the magnified frame is drawn into the back buffer the previous frame
    // is not using.
    Pixmap source = picture.pixmap;
    if (scale > 1) {
      Draw(picture, back[next_back], back_scaled[next_back], 0, 0);
      source = back[next_back];
      next_back = (next_back + 1) % back.size();
    }
    present->Pixmap(display, xwindow, source, present_serial, None, None,
                    kVisibleInterior.x * scale, kVisibleInterior.y * scale, None, None, None,
                    PresentOptionNone, 0, 0, 0, nullptr, 0);
  }
  awaiting_completion = options.pace_to_refresh;
  XFlush(display);
}

bool X11Window::Impl::IsOurCompletion(XEvent& event) {
  if (event.type != GenericEvent || event.xcookie.extension != present_opcode) return false;
  if (!XGetEventData(display, &event.xcookie)) return true;  // consumed, nothing to read
  const auto* data = static_cast<const XPresentEvent*>(event.xcookie.data);
  if (data->evtype == PresentCompleteNotify) {
    const auto* complete = static_cast<const XPresentCompleteNotifyEvent*>(event.xcookie.data);
    if (complete->window == xwindow && complete->serial_number == present_serial) {
      awaiting_completion = false;
    }
  }
  XFreeEventData(display, &event.xcookie);
  return true;
}

void X11Window::Impl::AwaitRefresh() {
  // Only the completion is taken from the queue: input stays there for the next pump,
  // the only place where handlers may run.
  const auto deadline = Clock::now() + kLongestRefreshWait;
  const auto is_present_event = [](Display*, XEvent* event, XPointer opcode) -> Bool {
    return event->type == GenericEvent &&
           event->xcookie.extension == *reinterpret_cast<const int*>(opcode);
  };
  while (awaiting_completion) {
    XEvent event;
    if (XCheckIfEvent(display, &event, is_present_event,
                      reinterpret_cast<XPointer>(&present_opcode))) {
      IsOurCompletion(event);
      continue;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || TerminationRequested()) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left) + 1);
  }
  awaiting_completion = false;
  RaiseFaults();
}

ClickCounter::Rules X11Window::Impl::DesktopClickRules() {
  // The desktop's own double-click time and distance, where a settings manager
  // publishes them; GTK's defaults otherwise.
  ClickCounter::Rules rules;
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
  const ::Window manager =
      XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
  if (manager == None) return rules;
  const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
  Atom type = None;
  int format_bits = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, manager, settings, 0, 1 << 16, False, settings, &type,
                         &format_bits, &count, &after, &data) == Success &&
      data != nullptr) {
    rules = XSettingsClickRules({data, format_bits == 8 ? count : 0}, scale);
    XFree(data);
  }
  return rules;
}

void X11Window::Impl::RaiseFaults() const {
  if (faults.window_gone) throw WindowError("the window was destroyed by another program");
  if (!faults.first_error.empty()) throw WindowError(faults.first_error);
}

void X11Window::Impl::HandleClientMessage(const XClientMessageEvent& message) {
  if (message.message_type != wm_protocols) return;
  const auto protocol = static_cast<Atom>(message.data.l[0]);
  if (protocol == wm_delete_window) Quit();  // closed by the window manager: as Escape
  if (protocol == net_wm_ping) {
    // The window manager asks whether we still respond; answering from the pump tells
    // it the truth.
    XClientMessageEvent pong = message;
    pong.window = DefaultRootWindow(display);
    XSendEvent(display, pong.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
               reinterpret_cast<XEvent*>(&pong));
  }
}

void X11Window::Impl::Handle(XEvent& event) {
  switch (event.type) {
    case KeyPress: {
      // Latin-1, the handlers' 8-bit character set; keys with no character give none,
      // and a held key's repeats arrive as presses of their own.
      char text[16];
      const int length = XLookupString(&event.xkey, text, sizeof text, nullptr, nullptr);
      for (int i = 0; i < length; ++i)
        router.Character(static_cast<unsigned char>(text[i]));
      break;
    }
    case ButtonPress: {
      const int button = ButtonBit(event.xbutton.button);
      if (button == 0) break;
      const ClientPoint at = Unscale(event.xbutton.x, event.xbutton.y, scale);
      int count = 1;
      if (button == kLeftButton) {
        if (!clicks) clicks.emplace(DesktopClickRules());
        count = clicks->Press(at, std::chrono::milliseconds(event.xbutton.time));
      }
      router.Press(button, at, count);
      break;
    }
    case ButtonRelease:
      if (const int button = ButtonBit(event.xbutton.button); button != 0) {
        router.Release(button, Unscale(event.xbutton.x, event.xbutton.y, scale));
      }
      break;
    case MotionNotify:
      router.Move(Unscale(event.xmotion.x, event.xmotion.y, scale), ButtonCode(event.xmotion.state),
                  ShiftCode(event.xmotion.state));
      break;
    case Expose:
      exposed = true;
      if (event.xexpose.count == 0) Paint();
      break;
    case ClientMessage:
      HandleClientMessage(event.xclient);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == xwindow) faults.window_gone = true;
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      break;
    case GenericEvent:
      IsOurCompletion(event);
      break;
    default:
      break;  // focus changes and the rest of the structure events mean nothing here
  }
}

X11Window::X11Window(AnimationState& state, Options options)
    : impl_(std::make_unique<Impl>(state, options)) {
  impl_->Open();  // on failure impl_'s destructor releases what was opened
}

X11Window::~X11Window() = default;

bool X11Window::presenting() const {
  return impl_->present_opcode >= 0;
}

int X11Window::scale() const {
  return impl_->scale;
}

const Picture& X11Window::HolderPicture(int holder) {
  if (holder < 1 || holder > kFrameCount) {
    throw std::out_of_range("no frame holder " + std::to_string(holder));
  }
  auto& slot = impl_->pictures[static_cast<std::size_t>(holder - 1)];
  if (!slot) {
    // Decoded on first use, so the first frame shows before the others are decoded,
    // and the decoded pixels are dropped as soon as the server has them.
    slot = std::make_unique<Picture>(
        impl_->Upload(ShowInMode(DecodeBuiltinFrame(holder), impl_->options.stereo)));
  }
  return *slot;
}

void X11Window::ShowFrame(const Picture& picture) {
  impl_->Show(picture);
}

void X11Window::PumpEvents() {
  if (TerminationRequested()) Quit();
  while (XPending(impl_->display) > 0) {
    XEvent event;
    XNextEvent(impl_->display, &event);
    impl_->Handle(event);
    impl_->RaiseFaults();
  }
  impl_->RaiseFaults();
}

}  // namespace sf
