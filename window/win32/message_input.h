// The input half of the window procedure: each input message becomes exactly one call
// into the shared InputRouter. Nothing may unwind through Windows' code, so whatever a
// handler throws (a Quit, an error) is kept here until the pump, back in our own code
// after DispatchMessage, raises it.
#pragma once

#include <windows.h>

#include <exception>
#include <vector>

#include "engine/animation_state.h"
#include "window/input_router.h"

namespace sf::win32 {

class MessageInput {
 public:
  explicit MessageInput(AnimationState& state) : router_(state) {}

  // The window's scale: positions are divided by it, rounding down, before the shared
  // rules see them, so the same point of the picture acts the same at every scale.
  void SetScale(int scale) { scale_ = scale; }

  // Handles `message` if it is keyboard or pointer input for `window`, and says whether
  // it was. Once something is pending, input is dropped: no handler runs after a Quit.
  bool Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // The shared rules see input only while the frame loop pumps events. Yet a message
  // another thread sends runs inside whatever Windows call this thread is in, such as
  // the look at the queue that lets a drawn frame reach the screen. Between Hold and
  // Release, input is kept in order instead; Release handles what was kept, and from
  // then on input as it comes.
  void Hold() { held_ = true; }
  void Release();

  // The window was closed or the session ends: the program ends as Quit() ends it.
  void RequestQuit();

  // Throws what a handler threw, or the quit requested, if any.
  void RaisePending();

 private:
  void OnChar(WPARAM wparam);
  void OnButtonDown(HWND window, int button, LPARAM lparam, int clicks);
  void OnButtonUp(int button, LPARAM lparam);
  void OnMouseMove(WPARAM wparam, LPARAM lparam);
  void OnCaptureLost();
  ClientPoint PointOf(LPARAM lparam) const;

  template <class Call>
  void Guarded(Call call);

  struct Kept {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
  };
  static bool IsInput(UINT message);
  void Dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  bool held_ = false;
  std::vector<Kept> kept_;
  InputRouter router_;
  std::exception_ptr pending_;
  int captured_buttons_ = 0;  // ButtonBits pressed in the window and not yet released
  int scale_ = 1;
};

}  // namespace sf::win32
