// The window on Linux, in plain Xlib on one connection. Each built-in frame is kept in
// the X server as a pixmap, uploaded once, so that showing a frame is one request and
// the decoded pixels never stay in our memory. Where the server has the Present
// extension, frames go up at a vertical blank and passes follow the display's refresh.
#pragma once

#include <memory>
#include <optional>

#include "engine/animation_state.h"
#include "engine/window_port.h"
#include "window/stereo.h"

namespace sf {

class X11Window final : public WindowPort {
 public:
  struct Options {
    // At most one shown frame per display refresh. Benchmarks turn it off to time a
    // pass without the wait.
    bool pace_to_refresh = true;
    // Present frames with the Present extension where the server has it; off, or
    // without it, frames are copied in and paced by a 60 Hz timer.
    bool use_present = true;
    // Each frame pixel as scale x scale screen pixels, and everything else in step;
    // by default from the screen's density (Xft.dpi), as desktop toolkits do.
    std::optional<int> scale;
    // How each stereo pair is shown; each frame is turned into it once, when loaded.
    StereoMode stereo = StereoMode::kCross;
  };

  // Opens the window on the X display and shows it, with the border drawn and the
  // interior blank. Events go to the handlers with `state`. Throws WindowError.
  explicit X11Window(AnimationState& state) : X11Window(state, Options{}) {}
  X11Window(AnimationState& state, Options options);
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Decodes and uploads the holder's frame on first use; throws FrameError if the
  // built-in record is bad.
  const Picture& HolderPicture(int holder) override;
  void ShowFrame(const Picture& picture) override;
  void PumpEvents() override;

  // Whether frames go up through the Present extension.
  bool presenting() const;
  // The scale the window is drawn at.
  int scale() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sf
