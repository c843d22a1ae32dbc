// The window manager's side of the window: the work area and the frame it will put
// around the window, the fixed size it should offer no other than, and full screen,
// held by the window manager through _NET_WM_STATE or by the window itself where there
// is none, followed as the screen's size changes and as a window manager comes or goes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "window/x11/x11_impl.h"

namespace sf {
namespace {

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
  if (Xlib().XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actual_type,
                                &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (actual_type == type && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i)
        items.push_back(values[i] & 0xFFFFFFFFul);  // a CARDINAL or an ATOM is 32 bits
    }
    Xlib().XFree(data);
  }
  return items;
}

// A length the server reported, as a count of pixels no screen exceeds.
int Pixels(unsigned long value) {
  return static_cast<int>(std::min<unsigned long>(value, 1ul << 16));
}

}  // namespace

ScreenSize X11Platform::Impl::WorkArea() {
  // The current desktop's work area, which the window manager keeps clear of panels
  // and docks; the whole screen where it publishes none. Never more than the screen,
  // whatever a property says.
  const int screen_number = DefaultScreen(display);
  ScreenSize area{DisplayWidth(display, screen_number), DisplayHeight(display, screen_number)};
  const ::Window root = RootWindow(display, screen_number);
  std::array<const char*, 2> names = {"_NET_CURRENT_DESKTOP", "_NET_WORKAREA"};
  std::array<Atom, 2> atoms{};
  Xlib().XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()),
                      False, atoms.data());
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
  Xlib().XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()),
                      False, atoms.data());
  const auto [supported, request, extents] = atoms;
  const auto offered = Property32(display, root, supported, XA_ATOM);
  if (std::find(offered.begin(), offered.end(), request) == offered.end()) return allowance;

  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = xwindow;
  ask.xclient.message_type = request;
  ask.xclient.format = 32;
  Xlib().XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &ask);
  Xlib().XFlush(display);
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
  AwaitEvents(display, is_answer, reinterpret_cast<XPointer>(&awaited),
              Clock::now() + kLongestFrameExtentsWait, [](XEvent&) { return true; });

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
  Xlib().XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()),
                      False, atoms.data());
  const auto [net_wm_pid, protocols, delete_window, ping, state, fullscreen] = atoms;
  wm_protocols = protocols;
  wm_delete_window = delete_window;
  net_wm_ping = ping;
  net_wm_state = state;
  net_wm_state_fullscreen = fullscreen;

  const long pid = getpid();
  Xlib().XChangeProperty(display, xwindow, net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(&pid), 1);
  XClassHint class_hint{const_cast<char*>("straight-four"), const_cast<char*>("straight-four")};
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  Xlib().XSetWMProperties(display, xwindow, nullptr, nullptr, nullptr, 0, nullptr, &wm,
                          &class_hint);
  std::array<Atom, 2> wanted = {delete_window, ping};
  Xlib().XSetWMProtocols(display, xwindow, wanted.data(), static_cast<int>(wanted.size()));
}

void X11Platform::Impl::FixSize(int client_width, int client_height) {
  // The window has one size at its scale; the window manager should offer no other.
  fixed_width = client_width;
  fixed_height = client_height;
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize;
  size.min_width = size.max_width = client_width;
  size.min_height = size.max_height = client_height;
  Xlib().XSetWMNormalHints(display, xwindow, &size);
}

::Window X11Platform::Impl::FullScreenManager() {
  // A window manager that runs names a check window of its own on the root, which names
  // itself; the root's property outlives one that was killed, its window does not.
  std::array<const char*, 2> names = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"};
  std::array<Atom, 2> atoms{};
  Xlib().XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()),
                      False, atoms.data());
  const auto [check_atom, supported] = atoms;
  const ::Window root = DefaultRootWindow(display);
  const auto named = Property32(display, root, check_atom, XA_WINDOW);
  if (named.size() != 1 || named[0] == 0) return 0;
  const ::Window check = named[0];
  faults.probed = check;
  faults.probed_gone = false;
  const auto itself = Property32(display, check, check_atom, XA_WINDOW);
  // Its end is news for as long as it holds the window or is asked to.
  Xlib().XSelectInput(display, check, StructureNotifyMask);
  Xlib().XSync(display, False);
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
  Xlib().XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(fixed_width),
          static_cast<unsigned short>(fixed_height)};
}

void X11Platform::Impl::LetSizeGo() {
  // A window of one fixed size may not be made larger, not even by the window manager.
  XSizeHints any{};
  Xlib().XSetWMNormalHints(display, xwindow, &any);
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
  Xlib().XSendEvent(display, DefaultRootWindow(display), False,
                    SubstructureNotifyMask | SubstructureRedirectMask, &ask);
  asked_manager = on;
}

void X11Platform::Impl::DropFullScreenState() {
  // Left by a window manager that has gone: the next one would take it for an ask.
  auto states = Property32(display, xwindow, net_wm_state, XA_ATOM);
  std::erase(states, net_wm_state_fullscreen);
  Xlib().XChangeProperty(display, xwindow, net_wm_state, XA_ATOM, 32, PropModeReplace,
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
      Xlib().XChangeProperty(display, xwindow, net_wm_state, XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(&net_wm_state_fullscreen), 1);
    }
    AskManager(true);
  } else {
    // No window manager to ask: the window covers the screen itself.
    full_screen_by = FullScreenBy::kItself;
    Xlib().XMoveResizeWindow(display, xwindow, 0, 0, static_cast<unsigned>(screen.width),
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
  Xlib().XMoveResizeWindow(display, xwindow, before_full_screen.x, before_full_screen.y,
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
  FollowPosition();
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
  FollowPosition();
  Report();
}

void X11Platform::Impl::ScreenResized(int new_width, int new_height) {
  screen = {new_width, new_height};
  // A window manager keeps the windows it holds in full screen on the screen itself.
  if (full_screen_by == FullScreenBy::kItself) {
    Xlib().XMoveResizeWindow(display, xwindow, 0, 0, static_cast<unsigned>(new_width),
                             static_cast<unsigned>(new_height));
  }
}

void X11Platform::Impl::Moved(int x, int y) {
  if (reported_position == std::make_pair(x, y)) return;
  reported_position = {x, y};
  events->ScreenPositionChanged(x, y);
}

void X11Platform::Impl::FollowPosition() {
  if (!mapped || faults.window_gone) return;
  ::Window child = 0;
  int x = 0, y = 0;
  if (Xlib().XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &x, &y,
                                   &child)) {
    Moved(x, y);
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

}  // namespace sf
