// Input messages into the viewer's events.
#include "window/win32/message_input.h"

#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "window/input_router.h"  // ButtonBits, ShiftBits

namespace sf::win32 {
namespace {

int ButtonsOf(WPARAM wparam) {
  return ((wparam & MK_LBUTTON) ? kLeftButton : 0) | ((wparam & MK_RBUTTON) ? kRightButton : 0) |
         ((wparam & MK_MBUTTON) ? kMiddleButton : 0);
}

int ShiftOf(WPARAM wparam) {
  return ((wparam & MK_SHIFT) ? kShiftKey : 0) | ((wparam & MK_CONTROL) ? kCtrlKey : 0) |
         (GetKeyState(VK_MENU) < 0 ? kAltKey : 0);
}

// The main keys and the keypad's with Num Lock off give the same virtual keys (only
// lparam's extended-key bit tells them apart), and both are meant alike. With Num Lock
// on the keypad's give VK_NUMPAD4 and so on, and type digits.
std::optional<NavigationKey> NavigationKeyOf(WPARAM key) {
  switch (key) {
    case VK_LEFT:
      return NavigationKey::kLeft;
    case VK_RIGHT:
      return NavigationKey::kRight;
    case VK_HOME:
      return NavigationKey::kHome;
    default:
      return std::nullopt;
  }
}

// Signed: while the capture holds, a drag left of or above the window gives negative
// client coordinates, which LOWORD would turn into large positive ones.
int XOf(LPARAM lparam) {
  return GET_X_LPARAM(lparam);
}
int YOf(LPARAM lparam) {
  return GET_Y_LPARAM(lparam);
}

}  // namespace

bool MessageInput::IsInput(UINT message, WPARAM wparam) {
  switch (message) {
    case WM_KEYDOWN:
      // Of the keys, only these are ours; the rest become characters (TranslateMessage)
      // or are Windows' own, as are WM_SYSKEYDOWN's (F10, Alt with a key).
      return (wparam >= VK_F1 && wparam <= VK_F24) || NavigationKeyOf(wparam).has_value();
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_CAPTURECHANGED:
      return true;
    default:
      return false;
  }
}

bool MessageInput::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsInput(message, wparam)) return false;
  // The thread's key state is the one as of the message being handled now; by the
  // pump that hands on a kept key, Shift may be up again.
  const bool shift = message == WM_KEYDOWN && GetKeyState(VK_SHIFT) < 0;
  if (events_ == nullptr) {
    kept_.push_back({window, message, wparam, lparam, shift});
  } else {
    Dispatch(window, message, wparam, lparam, shift);
  }
  return true;
}

void MessageInput::Release(PlatformEvents& events) {
  events_ = &events;
  const std::vector<Kept> kept = std::exchange(kept_, {});
  for (const Kept& k : kept)
    Dispatch(k.window, k.message, k.wparam, k.lparam, k.shift);
}

void MessageInput::Dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool shift) {
  switch (message) {
    case WM_CHAR:
      // A held key sends one message per repeat, each a character typed (the repeat
      // count in lparam stays 1 unless the queue backs up, and a repeat only writes n
      // again). A UTF-16 surrogate is above 255, which the input rules ignore.
      events_->Character(static_cast<std::uint32_t>(wparam));
      break;
    case WM_KEYDOWN:
      OnKeyDown(wparam, lparam, shift);
      break;
    case WM_LBUTTONDOWN:
      OnButtonDown(window, kLeftButton, lparam, 1);
      break;
    case WM_LBUTTONDBLCLK:  // CS_DBLCLKS: Windows counts with the user's own settings
      OnButtonDown(window, kLeftButton, lparam, 2);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      OnButtonDown(window, kRightButton, lparam, 1);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      OnButtonDown(window, kMiddleButton, lparam, 1);
      break;
    case WM_LBUTTONUP:
      OnButtonUp(kLeftButton, lparam);
      break;
    case WM_RBUTTONUP:
      OnButtonUp(kRightButton, lparam);
      break;
    case WM_MBUTTONUP:
      OnButtonUp(kMiddleButton, lparam);
      break;
    case WM_MOUSEMOVE:
      events_->Move(XOf(lparam), YOf(lparam), ButtonsOf(wparam), ShiftOf(wparam));
      break;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lparam) != window) OnCaptureLost();
      break;
    default:
      break;
  }
}

void MessageInput::OnKeyDown(WPARAM key, LPARAM lparam, bool shift) {
  // A held key repeats as presses. The count is 1 unless the queue backed up, when one
  // message stands for the repeats it could not take in time; each is a press.
  const int presses = std::max(1, static_cast<int>(lparam & 0xFFFF));
  for (int i = 0; i < presses; ++i) {
    if (const std::optional<NavigationKey> navigation = NavigationKeyOf(key)) {
      events_->NavigationKeyPressed(*navigation, shift);
    } else {
      events_->FunctionKey(static_cast<int>(key - VK_F1) + 1, shift);
    }
  }
}

void MessageInput::OnButtonDown(HWND window, int button, LPARAM lparam, int clicks) {
  // Moves outside the window keep coming while the button is held.
  if (captured_buttons_ == 0) SetCapture(window);
  captured_buttons_ |= button;
  events_->Press(button, XOf(lparam), YOf(lparam), clicks, std::chrono::milliseconds(0));
}

void MessageInput::OnButtonUp(int button, LPARAM lparam) {
  captured_buttons_ &= ~button;
  events_->Release(button, XOf(lparam), YOf(lparam));
  if (captured_buttons_ == 0 && GetCapture() != nullptr) ReleaseCapture();
}

void MessageInput::OnCaptureLost() {
  // Another window took the pointer (a system dialog, Alt+Tab during a drag): the
  // buttons' releases will not reach us, so end them here, off the picture, where a
  // release makes no click.
  for (int button : {kLeftButton, kRightButton, kMiddleButton}) {
    if (captured_buttons_ & button) {
      captured_buttons_ &= ~button;
      events_->Release(button, -1, -1);
    }
  }
}

}  // namespace sf::win32
