// The viewer: the frame loop's window, written once for every system over the platform
// contract (window/platform.h). It owns what the user sees and when: the frames
// (decoded on first use and put into the stereo mode once), the paint order and the
// border's look, the scale, the pacing to the display's refreshes, the input rules,
// and the program's flow from its arguments to its exit code.
#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <span>
#include <string_view>

#include "engine/animation_state.h"
#include "engine/window_port.h"
#include "window/input_router.h"
#include "window/platform.h"
#include "window/refresh_pacer.h"
#include "window/stereo.h"

namespace sf {

struct ViewerOptions {
  // Each frame pixel as scale x scale screen pixels, and everything else in step; by
  // default the desktop's density, as large as still fits the screen.
  std::optional<int> scale;
  // How each stereo pair is shown; each frame is turned into it once, when first taken.
  StereoMode stereo = StereoMode::kCross;
  // At most one shown frame per display refresh. Benchmarks turn it off to time a pass
  // without the wait.
  bool pace_to_refresh = true;
};

// A vertical blank that never comes (a compositor that dropped the request, a server
// that stalled) must not stop the animation for good; past this, a pass goes on.
inline constexpr std::chrono::milliseconds kLongestRefreshWait{250};

// The largest scale from the density table (ScaleForDpi) whose window still fits
// `room`, never less than 1; the density's own scale when the room is not known.
int FittingScale(double dpi, std::optional<Size> room);

class Viewer final : public WindowPort, private PlatformEvents {
 public:
  // Chooses the scale and opens the window on `platform`. Throws WindowError.
  Viewer(Platform& platform, AnimationState& state, const ViewerOptions& options);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // Decodes the holder's frame, puts it into the stereo mode and hands it to the
  // platform on first use; throws FrameError if the built-in record is bad.
  const Picture& HolderPicture(int holder) override;
  void ShowFrame(const Picture& picture) override;
  void PumpEvents() override;

  int scale() const { return scale_; }

 private:
  // PlatformEvents: each call is guarded, so nothing unwinds through the platform.
  void Character(std::uint32_t code_point) override;
  void Press(int button, int x, int y, int clicks, std::chrono::milliseconds time) override;
  void Release(int button, int x, int y) override;
  void Move(int x, int y, int buttons, int shift) override;
  void Damaged() override;
  void CloseRequested() override;
  int ScaleAt(double dpi) const override;
  void DensityChanged(double dpi) override;

  template <class Call>
  void Guarded(Call call);
  ClientPoint ToClient(int x, int y) const;
  Rect Scaled(const Rect& rect) const;
  void Paint();
  void AwaitRefresh();

  Platform& platform_;
  ViewerOptions options_;
  InputRouter router_;
  std::optional<ClickCounter> clicks_;  // made at the first press the viewer counts
  std::exception_ptr pending_;          // a Quit or an error from inside a pump
  int scale_ = 1;

  std::array<Picture, kFrameCount> holders_{};
  std::array<std::optional<PlatformPicture>, kFrameCount> taken_{};
  const Picture* shown_ = nullptr;
  bool visible_ = false;  // the first frame has been drawn on a visible window

  bool awaiting_refresh_ = false;  // a refresh was asked for and has not been seen
  RefreshPacer pacer_;
  std::chrono::steady_clock::time_point last_pass_{};
};

// The program on `platform`, from the arguments after its name to its exit code:
// help, version or a bad option said through Platform::Tell; otherwise the viewer runs
// until it ends, and a failure is told in one line.
int RunViewer(Platform& platform, std::span<const std::string_view> args);

}  // namespace sf
