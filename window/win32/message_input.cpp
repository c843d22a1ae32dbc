// Input messages into the shared input rules.
#include "window/win32/message_input.h"

#include <windowsx.h>

#include <utility>

#include "engine/quit.h"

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

}  // namespace

template <class Call>
void MessageInput::Guarded(Call call) {
  if (pending_) return;
  try {
    call();
  } catch (...) {
    pending_ = std::current_exception();
  }
}

bool MessageInput::IsInput(UINT message) {
  switch (message) {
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
  if (!IsInput(message)) return false;
  if (held_) {
    kept_.push_back({window, message, wparam, lparam});
  } else {
    Dispatch(window, message, wparam, lparam);
  }
  return true;
}

void MessageInput::Release() {
  held_ = false;
  const std::vector<Kept> kept = std::exchange(kept_, {});
  for (const Kept& k : kept)
    Dispatch(k.window, k.message, k.wparam, k.lparam);
}

void MessageInput::Dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CHAR:
      OnChar(wparam);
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
      OnMouseMove(wparam, lparam);
      break;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lparam) != window) OnCaptureLost();
      break;
    default:
      break;
  }
}

ClientPoint MessageInput::PointOf(LPARAM lparam) const {
  // Signed: while the capture holds, a drag left of or above the window gives negative
  // client coordinates, which LOWORD would turn into large positive ones.
  return Unscale(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), scale_);
}

void MessageInput::OnChar(WPARAM wparam) {
  // A held key sends one message per repeat, each a character typed (the repeat count
  // in lparam stays 1 unless the queue backs up, and a repeat only writes n again). A
  // UTF-16 surrogate is above 255, which the router ignores.
  Guarded([&] { router_.Character(static_cast<std::uint32_t>(wparam)); });
}

void MessageInput::OnButtonDown(HWND window, int button, LPARAM lparam, int clicks) {
  // Moves outside the window keep coming while the button is held.
  if (captured_buttons_ == 0) SetCapture(window);
  captured_buttons_ |= button;
  Guarded([&] { router_.Press(button, PointOf(lparam), clicks); });
}

void MessageInput::OnButtonUp(int button, LPARAM lparam) {
  captured_buttons_ &= ~button;
  Guarded([&] { router_.Release(button, PointOf(lparam)); });
  if (captured_buttons_ == 0 && GetCapture() != nullptr) ReleaseCapture();
}

void MessageInput::OnMouseMove(WPARAM wparam, LPARAM lparam) {
  Guarded([&] { router_.Move(PointOf(lparam), ButtonsOf(wparam), ShiftOf(wparam)); });
}

void MessageInput::OnCaptureLost() {
  // Another window took the pointer (a system dialog, Alt+Tab during a drag): the
  // buttons' releases will not reach us, so end them here, off the picture, where a
  // release makes no click.
  for (int button : {kLeftButton, kRightButton, kMiddleButton}) {
    if (captured_buttons_ & button) {
      captured_buttons_ &= ~button;
      Guarded([&] { router_.Release(button, ClientPoint{-1, -1}); });
    }
  }
}

void MessageInput::RequestQuit() {
  Guarded([] { Quit(); });
}

void MessageInput::RaisePending() {
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

}  // namespace sf::win32
