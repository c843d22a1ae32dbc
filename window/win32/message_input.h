// The input half of the window procedure: each input message becomes exactly one call
// into the viewer's events, in window pixels. The viewer holds whatever a handler starts
// (a Quit, an error) until the pump returns, so nothing unwinds through Windows' code.
#pragma once

#include <windows.h>

#include <vector>

#include "window/platform.h"

namespace sf::win32 {

class MessageInput {
 public:
  // Handles `message` if it is keyboard or pointer input for `window`, and says whether
  // it was.
  bool Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // The input rules may run only while the frame loop pumps events. Yet a message
  // another thread sends runs inside whatever Windows call this thread is in, such as
  // the look at the queue that lets a drawn frame reach the screen. So input is kept, in
  // order, except between Release and Hold: Release hands what was kept to `events`, and
  // from then on input goes there as it comes.
  void Release(PlatformEvents& events);
  void Hold() { events_ = nullptr; }

 private:
  void Dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool shift);
  void OnKeyDown(WPARAM key, LPARAM lparam, bool shift);
  void OnButtonDown(HWND window, int button, LPARAM lparam, int clicks);
  void OnButtonUp(int button, LPARAM lparam);
  void OnCaptureLost();

  struct Kept {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool shift;  // for a key: Shift as it was at the key, not at the pump that hands it on
  };
  static bool IsInput(UINT message, WPARAM wparam);

  PlatformEvents* events_ = nullptr;  // while released
  std::vector<Kept> kept_;
  int captured_buttons_ = 0;  // ButtonBits pressed in the window and not yet released
};

}  // namespace sf::win32
