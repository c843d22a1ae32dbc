// The window contract on Linux: an X11 window whose input comes through SDL2, with each
// built-in frame kept in the X server as a pixmap, uploaded once, so that showing a frame
// is a single server-side copy and the decoded pixels never stay in our memory.
#pragma once

#include <memory>
#include <stdexcept>

#include "engine/animation_state.h"
#include "window/window.h"

namespace sf {

// The window could not be made: no X display, or one we cannot draw on. what() is one
// line for the user.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SdlWindow final : public Window {
 public:
  struct Options {
    // At most one shown frame per display refresh. Benchmarks turn it off to time a
    // pass without the wait.
    bool pace_to_refresh = true;
  };

  // Opens the window on the X display and shows it, with the border drawn and the
  // interior blank. Events go to the handlers with `state`. Throws WindowError.
  explicit SdlWindow(AnimationState& state) : SdlWindow(state, Options{}) {}
  SdlWindow(AnimationState& state, Options options);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Decodes and uploads the holder's frame on first use; throws FrameError if the
  // built-in record is bad.
  const Picture& HolderPicture(int holder) override;
  void ShowFrame(const Picture& picture) override;
  void PumpEvents() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sf
