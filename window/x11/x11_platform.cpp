// The platform on Linux. Everything goes through one Xlib connection: the window selects
// all the input it needs when it is made, so a key or click from the first instant is
// queued for the loading pumps, and X's implicit pointer grab keeps reporting a drag
// that leaves the window. Native events become calls into the viewer's events; the
// backend only translates, draws and waits. This file connects and makes the window, and
// holds the platform's primitives, each handing its work to the file of its concern:
// x11_events.cpp, x11_present.cpp, x11_window_manager.cpp and x11_pictures.cpp.
#include "window/x11/x11_platform.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "window/command_line.h"
#include "window/ending.h"
#include "window/refresh_pacer.h"
#include "window/viewport.h"
#include "window/x11/x11_impl.h"
#include "window/x11/xsettings.h"

namespace sf {

XFaults faults;

namespace {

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
    Xlib().XGetErrorText(display, error->error_code, text, sizeof text);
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

}  // namespace

X11Platform::Impl::~Impl() {
  if (display == nullptr) return;
  pictures.ForEach([this](const Picture& picture) { FreePicture(picture); });
  DropBackBuffers();
  if (window_scaled != 0 && !faults.window_gone) render->FreePicture(display, window_scaled);
  if (gc != nullptr) Xlib().XFreeGC(display, gc);
  if (xwindow != 0 && !faults.window_gone) Xlib().XDestroyWindow(display, xwindow);
  Xlib().XCloseDisplay(display);
  faults = XFaults{};
}

void X11Platform::Impl::Connect() {
  std::string why;
  if (OpenXlibLibrary(&why) == nullptr) {
    throw WindowError("cannot load the X11 client library (" + why + ")");
  }
  display = Xlib().XOpenDisplay(nullptr);
  if (display == nullptr) throw WindowError("cannot open the X display " + DisplayName());
  Xlib().XSetErrorHandler(OnXError);
  Xlib().XSetIOErrorHandler(OnConnectionLost);

  const int screen_number = DefaultScreen(display);
  visual = DefaultVisual(display, screen_number);
  depth = DefaultDepth(display, screen_number);
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    throw WindowError("the X display offers no true-colour visual");
  }
  format = PixelFormat(*visual);
  dpi = DesktopDpi();

  // Made now, not shown, for the window manager to say what frame it would put around
  // it; described as it will be mapped at the desktop's own scale, as a window manager
  // may frame a window of fixed size differently. Open gives it its size.
  const int desktop_scale = ScaleForDpi(dpi);
  Create(kClientWidth * desktop_scale, kClientHeight * desktop_scale);
}

void X11Platform::Impl::Create(int client_width, int client_height) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = kEventMask;
  // No position hint: the window manager puts it where it puts any new window.
  xwindow = Xlib().XCreateWindow(display, RootWindow(display, DefaultScreen(display)), 0, 0,
                                 static_cast<unsigned>(client_width),
                                 static_cast<unsigned>(client_height), 0, depth, InputOutput,
                                 visual, CWEventMask, &attributes);
  faults.our_window = xwindow;
  parent = RootWindow(display, DefaultScreen(display));
  // The screen's size as it changes, for full screen without a window manager.
  Xlib().XSelectInput(display, RootWindow(display, DefaultScreen(display)), StructureNotifyMask);
  screen = {DisplayWidth(display, DefaultScreen(display)),
            DisplayHeight(display, DefaultScreen(display))};
  Describe();
  FixSize(client_width, client_height);
  gc = Xlib().XCreateGC(display, xwindow, 0, nullptr);
  Xlib().XSetGraphicsExposures(display, gc, False);
}

void X11Platform::Impl::AwaitFirstExposure() {
  // Only the exposure is taken from the queue; input that arrives meanwhile stays there
  // for the first pump. A window destroyed before it was ever shown would never be
  // exposed, so its destruction ends the wait too, for the pump to report.
  XEvent event;
  Xlib().XIfEvent(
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
  const char* resources = Xlib().XResourceManagerString(display);
  if (resources == nullptr) return 96;
  Xlib().XrmInitialize();
  XrmDatabase database = Xlib().XrmGetStringDatabase(resources);
  double found = 96;
  char* type = nullptr;
  XrmValue value{};
  if (Xlib().XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
      value.addr != nullptr) {
    found = std::strtod(value.addr, nullptr);
  }
  Xlib().XrmDestroyDatabase(database);
  return found;
}

void X11Platform::Impl::RaiseFaults() const {
  if (faults.window_gone) throw WindowError("the window was destroyed by another program");
  if (!faults.first_error.empty()) throw WindowError(faults.first_error);
}

X11Platform::X11Platform() : impl_(std::make_unique<Impl>()) {}

X11Platform::~X11Platform() = default;

void X11Platform::Connect() {
  impl_->Connect();
}

double X11Platform::Dpi() {
  return impl_->dpi;
}

std::optional<ScreenRoom> X11Platform::Room() {
  return ScreenRoom{impl_->WorkArea(), impl_->FrameExtents(ScaleForDpi(impl_->dpi))};
}

std::optional<std::string> X11Platform::CannotScale(int scale) {
  // RENDER is opened at the first ask above scale 1, and the answer kept: at scale 1
  // the program never needs it.
  if (scale == 1) return std::nullopt;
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
      Xlib().XGetSelectionOwner(display, Xlib().XInternAtom(display, selection.c_str(), False));
  if (manager != None) {
    const Atom settings = Xlib().XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format_bits = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (Xlib().XGetWindowProperty(display, manager, settings, 0, 1 << 16, False, settings, &type,
                                  &format_bits, &count, &after, &data) == Success &&
        data != nullptr) {
      rules = XSettingsClickRules({data, format_bits == 8 ? count : 0});
      Xlib().XFree(data);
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
  Xlib().XResizeWindow(x.display, x.xwindow, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
  x.FixSize(width, height);
  // The server clears exposed parts to this colour before they are painted, so the
  // interior is plain before the first frame and never flashes black.
  Xlib().XSetWindowBackground(x.display, x.xwindow, x.format.ToPixel(background));

  const std::string name(title);
  Xlib().XStoreName(x.display, x.xwindow, name.c_str());
  Xlib().XSetIconName(x.display, x.xwindow, name.c_str());
  std::array<const char*, 3> names = {"UTF8_STRING", "_NET_WM_NAME", "_NET_WM_ICON_NAME"};
  std::array<Atom, 3> atoms{};
  Xlib().XInternAtoms(x.display, const_cast<char**>(names.data()), static_cast<int>(names.size()),
                      False, atoms.data());
  const auto* text = reinterpret_cast<const unsigned char*>(name.data());
  const int length = static_cast<int>(name.size());
  Xlib().XChangeProperty(x.display, x.xwindow, atoms[1], atoms[0], 8, PropModeReplace, text,
                         length);
  Xlib().XChangeProperty(x.display, x.xwindow, atoms[2], atoms[0], 8, PropModeReplace, text,
                         length);

  // Mapped now, so that the server puts the window up while the first frame is decoded;
  // the background keeps the interior plain until the frame arrives.
  Xlib().XMapWindow(x.display, x.xwindow);
  Xlib().XFlush(x.display);
}

void X11Platform::SetFullScreen(bool on) {
  Impl& i = *impl_;
  i.full_screen_wanted = on;
  i.SettleFullScreen();
  Xlib().XFlush(i.display);
}

void X11Platform::AwaitVisible() {
  if (!impl_->exposed) impl_->AwaitFirstExposure();
}

void X11Platform::SetClientSize(int width, int height) {
  Xlib().XResizeWindow(impl_->display, impl_->xwindow, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
  impl_->FixSize(width, height);
}

PlatformPicture X11Platform::TakePicture(const DecodedFrame& frame, int width, int height) {
  return impl_->pictures.Add(impl_->Upload(frame, width, height));
}

void X11Platform::DropPicture(PlatformPicture picture) {
  if (const auto p = impl_->pictures.Remove(picture)) impl_->FreePicture(*p);
}

void X11Platform::FillRect(std::uint32_t colour, const Rect& rect) {
  if (faults.window_gone) return;
  impl_->LetFrameLand();
  Xlib().XSetForeground(impl_->display, impl_->gc, impl_->format.ToPixel(colour));
  Xlib().XFillRectangle(impl_->display, impl_->xwindow, impl_->gc, rect.x, rect.y,
                        static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
}

void X11Platform::DrawPicture(PlatformPicture picture, int x, int y, int scale) {
  impl_->DrawAtOnce(picture, x, y, scale);
}

void X11Platform::Flush() {
  Xlib().XFlush(impl_->display);
  // Present once the first frame is up, not before it: its libraries would hold that
  // frame back, and it needs none.
  if (impl_->exposed) impl_->StartPresenting();
}

void X11Platform::PresentPicture(PlatformPicture picture, int x, int y, int scale) {
  impl_->Present(picture, x, y, scale);
}

bool X11Platform::KnowsRefreshes() {
  return impl_->present_opcode >= 0;
}

std::chrono::nanoseconds X11Platform::RefreshPeriod() {
  return kAssumedRefreshPeriod;  // without Present, X tells nothing of the refresh rate
}

void X11Platform::RequestRefresh() {
  impl_->RequestRefresh();
}

bool X11Platform::AwaitRefresh(std::chrono::steady_clock::time_point deadline) {
  return impl_->AwaitRefresh(deadline);
}

void X11Platform::PumpEvents() {
  impl_->Pump();
}

}  // namespace sf
