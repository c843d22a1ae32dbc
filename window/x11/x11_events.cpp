// X events into the viewer's: keys, buttons and moves as the handlers' codes, the window
// manager's messages, exposures, and the structure and property changes that carry the
// window manager's answers. Input reaches the viewer only from the pump.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <functional>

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
    if (XCheckIfEvent(display, &event, wanted, data)) {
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
      if (key >= XK_F1 && key <= XK_F24)
        events->FunctionKey(static_cast<int>(key - XK_F1) + 1, false);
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

void X11Platform::Impl::Pump() {
  if (TerminationRequested()) events->CloseRequested();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Handle(event);
    RaiseFaults();
  }
  RaiseFaults();
}

}  // namespace sf
