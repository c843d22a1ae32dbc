// X events into the viewer's: keys, buttons and moves as the handlers' codes, the window
// manager's messages, exposures, and the structure and property changes that carry the
// window manager's answers. Input reaches the viewer only from the pump.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <optional>

#include "window/input_router.h"
#include "window/posix/termination.h"
#include "window/x11/x11_impl.h"

namespace sf {
namespace {

// The handlers' Button and Shift codes from an X event's state.
int ButtonCode(unsigned state) {
  return ((state & Button1Mask) ? kLeftButton : 0) | ((state & Button3Mask) ? kRightButton : 0) |
         ((state & Button2Mask) ? kMiddleButton : 0);
}

int ShiftCode(unsigned state) {
  return ((state & ShiftMask) ? kShiftKey : 0) | ((state & ControlMask) ? kCtrlKey : 0) |
         ((state & Mod1Mask) ? kAltKey : 0);
}

// The arrows and Home the viewer answers, from the main keys or the keypad's (which
// the keymap makes arrows or digits by Num Lock and Shift).
std::optional<NavigationKey> Navigation(KeySym key) {
  switch (key) {
    case XK_Left:
    case XK_KP_Left:
      return NavigationKey::kLeft;
    case XK_Right:
    case XK_KP_Right:
      return NavigationKey::kRight;
    case XK_Home:
    case XK_KP_Home:
      return NavigationKey::kHome;
    default:
      return std::nullopt;
  }
}

// Whether Shift is held as a key of its own for `press`, which gave `key`: not where the
// keymap needed it to make the key what it is (a keypad digit made an arrow with Num
// Lock on), or one press would be read as two asks.
bool ShiftBeyond(const XKeyEvent& press, KeySym key) {
  if ((press.state & ShiftMask) == 0) return false;
  XKeyEvent unshifted = press;
  unshifted.state &= ~static_cast<unsigned>(ShiftMask);
  char text[16];
  KeySym plain = NoSymbol;
  Xlib().XLookupString(&unshifted, text, sizeof text, &plain, nullptr);
  return plain == key;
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

}  // namespace

bool AwaitEvents(Display* display, EventPicker wanted, XPointer data,
                 std::chrono::steady_clock::time_point deadline,
                 const std::function<bool(XEvent&)>& take) {
  for (;;) {
    XEvent event;
    if (Xlib().XCheckIfEvent(display, &event, wanted, data)) {
      if (take(event)) return true;
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || TerminationRequested()) return false;
    // Rounded up, so that the wait never ends just short of its deadline.
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left) + 1);
  }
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
    Xlib().XSendEvent(display, pong.window, False,
                      SubstructureNotifyMask | SubstructureRedirectMask,
                      reinterpret_cast<XEvent*>(&pong));
  }
}

void X11Platform::Impl::Handle(XEvent& event) {
  switch (event.type) {
    case KeyPress: {
      // Latin-1, the handlers' 8-bit character set; keys with no character give none.
      // Only presses are selected, so a held key's repeats, which X sends as a release
      // and a press each, arrive as presses of their own.
      char text[16];
      KeySym key = NoSymbol;
      const int length = Xlib().XLookupString(&event.xkey, text, sizeof text, &key, nullptr);
      for (int i = 0; i < length; ++i)
        events->Character(static_cast<unsigned char>(text[i]));
      const bool shift = (event.xkey.state & ShiftMask) != 0;
      // A function key is the same key at every level: Shift must not make it another
      // keysym, nor none, in keymaps that give it levels.
      const KeySym plain = Xlib().XLookupKeysym(&event.xkey, 0);
      if (plain >= XK_F1 && plain <= XK_F24) {
        events->FunctionKey(static_cast<int>(plain - XK_F1) + 1, shift);
      } else if (const auto navigation = Navigation(key)) {
        events->NavigationKeyPressed(*navigation, ShiftBeyond(event.xkey, key));
      }
      break;
    }
    case ConfigureNotify:
      if (event.xconfigure.window == xwindow) {
        // A real one says where the window is in its parent; only where that is the
        // root is it the screen. A window manager's synthetic one is meant to give the
        // screen's, but not every one does, and a frame's move sends the window none.
        const XConfigureEvent& c = event.xconfigure;
        if (!c.send_event && parent == DefaultRootWindow(display)) {
          if (mapped) Moved(c.x + c.border_width, c.y + c.border_width);
        } else {
          FollowPosition();
        }
        Configured(c.width, c.height);
      } else if (event.xconfigure.window == DefaultRootWindow(display)) {
        ScreenResized(event.xconfigure.width, event.xconfigure.height);
      }
      break;
    case ReparentNotify:
      if (event.xreparent.window == xwindow) {
        parent = event.xreparent.parent;
        FollowPosition();
      }
      break;
    case MapNotify:
      if (event.xmap.window == xwindow) {
        mapped = true;
        FollowPosition();
      }
      break;
    case UnmapNotify:
      if (event.xunmap.window == xwindow) mapped = false;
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
      Xlib().XRefreshKeyboardMapping(&event.xmapping);
      break;
    case GenericEvent:
      if (event.xcookie.extension == present_opcode) TakeCompletion(event);
      break;
    default:
      break;  // focus changes and the rest of the structure events mean nothing here
  }
}

void X11Platform::Impl::Pump() {
  if (TerminationRequested()) events->CloseRequested();
  while (Xlib().XPending(display) > 0) {
    XEvent event;
    Xlib().XNextEvent(display, &event);
    Handle(event);
    RaiseFaults();
  }
  RaiseFaults();
}

}  // namespace sf
