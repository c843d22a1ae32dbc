// The viewer: the frame loop's window, written once for every system over the platform
// contract (window/platform.h). It owns what the user sees and when: the frames
// (decoded on first use and put into the stereo mode once), the paint order and the
// border's look, the scale and full screen, the keys panel, the pacing to the display's
// refreshes, the input rules, and the program's flow from its arguments to its exit code.
#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <span>
#include <string_view>

#include "engine/animation_state.h"
#include "engine/window_port.h"
#include "window/command_line.h"
#include "window/input_router.h"
#include "window/platform.h"
#include "window/refresh_pacer.h"
#include "window/stereo.h"
#include "window/system.h"

namespace sf {

struct ViewerOptions {
  // Each frame pixel as scale x scale screen pixels, and everything else in step; by
  // default the desktop's density, as large as still fits the screen.
  std::optional<int> scale;
  // How each stereo pair is shown; each frame is turned into it once, when first shown.
  StereoMode stereo = StereoMode::kCross;
  // Start in full screen.
  bool fullscreen = false;
  // From the mode's default, in frame pixels; the two views exchanged; wiggle's changes
  // a second.
  int convergence = 0;
  bool swap = false;
  int wiggle_rate = kDefaultWiggleRate;
  // At most one shown frame per display refresh. Benchmarks turn it off to time a pass
  // without the wait.
  bool pace_to_refresh = true;
};

// A vertical blank that never comes (a compositor that dropped the request, a server
// that stalled) must not stop the animation for good; past this, a pass goes on.
inline constexpr std::chrono::milliseconds kLongestRefreshWait{250};
// Some systems answer a wait for the refresh at once when nothing is waiting to be
// shown; even then no two passes come closer than this, two a refresh at most.
inline constexpr std::chrono::nanoseconds kShortestPass = kAssumedRefreshPeriod / 2;

// The function keys the viewer answers; they type no character, so the keyboard
// handler never sees them.
inline constexpr int kKeysPanelKey = 1;    // F1
inline constexpr int kNextStereoKey = 2;   // F2
inline constexpr int kFullScreenKey = 11;  // F11

// Where the 96-dpi client area lies in the window: client pixel (x, y) is the window's
// pixels from (left + x * scale, top + y * scale) on. In a window of its own size that is
// the whole window; in full screen, the largest whole scale at which the picture fits,
// centred.
struct Layout {
  int scale = 1;
  int left = 0;
  int top = 0;
};
Layout FullScreenLayout(ScreenSize screen);

// The next stereo mode on F2: cross, parallel, anaglyph, left, right, then cross again.
StereoMode NextStereoMode(StereoMode mode);

class Viewer final : public WindowPort, private PlatformEvents {
 public:
  // Connects `platform`, chooses the scale and opens the window. Passes wait on `clock`.
  // Throws WindowError.
  Viewer(Platform& platform, CountClock& clock, AnimationState& state,
         const ViewerOptions& options);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // Decodes the holder's frame, puts it into the stereo mode and hands it to the
  // platform on first use; throws FrameError if the built-in record is bad.
  const Picture& HolderPicture(int holder) override;
  void ShowFrame(const Picture& picture) override;
  void PumpEvents() override;

  int scale() const { return layout_.scale; }
  StereoMode stereo() const { return options_.stereo; }
  bool panel_shown() const { return panel_; }

 private:
  // What the platform holds for a holder, and the mode it was made in.
  struct Taken {
    PlatformPicture picture;
    StereoMode mode;
  };

  // PlatformEvents: each call is guarded, so nothing unwinds through the platform.
  void Character(std::uint32_t code_point) override;
  void FunctionKey(int number, bool shift) override;
  void NavigationKeyPressed(NavigationKey key, bool shift) override;
  void Press(int button, int x, int y, int clicks, std::chrono::milliseconds time) override;
  void Release(int button, int x, int y) override;
  void Move(int x, int y, int buttons, int shift) override;
  void Damaged() override;
  void CloseRequested() override;
  ScreenSize ClientSizeAt(double dpi) const override;
  void DensityChanged(double dpi) override;
  void Resized(int width, int height, bool full_screen) override;
  void FullScreenSetBySystem(bool on) override;
  void ScreenPositionChanged(int x, int y) override;
  void StereoModeChosen(StereoMode mode) override;

  template <class Call>
  void Guarded(Call call);
  int ScaleAt(double dpi) const;
  int RoomScale() const;
  void SetStereo(StereoMode mode);
  ClientPoint ToClient(int x, int y) const;
  Rect ToWindow(const Rect& rect) const;
  PlatformPicture PictureFor(const Picture& picture);
  void Paint();
  void AwaitRefresh();
  void Drop(std::optional<Taken>& taken);

  Platform& platform_;
  CountClock& clock_;
  ViewerOptions options_;
  InputRouter router_;
  std::optional<ClickCounter> clicks_;  // made at the first press the viewer counts
  std::exception_ptr pending_;          // a Quit or an error from inside a pump

  int window_scale_ = 1;      // the scale of the window's own size
  Layout layout_;             // where the picture is drawn now
  bool full_screen_ = false;  // as the platform last reported
  // As last asked, by F11 or by the system itself: the state F11 turns from, as the
  // platform may not have reported what it was asked a moment ago.
  bool full_screen_asked_ = false;
  ScreenSize window_size_{};

  std::array<Picture, kFrameCount> holders_{};
  std::array<std::optional<Taken>, kFrameCount> taken_{};
  const Picture* shown_ = nullptr;
  bool visible_ = false;  // the first frame has been drawn on a visible window

  // The keys panel: while it is up, the shown frame with the panel drawn over it.
  bool panel_ = false;
  std::optional<Taken> with_panel_;
  int with_panel_holder_ = 0;

  bool awaiting_refresh_ = false;      // a refresh was asked for and has not been seen
  std::optional<RefreshPacer> pacer_;  // where the platform cannot wait for refreshes
  std::chrono::steady_clock::time_point last_pass_{};
};

// The program on `platform` and `system`, from the arguments after its name (in `form`)
// to its exit code: help, version or a bad option said through System::Tell, with no
// window system asked for; otherwise the settings file's defaults under the command
// line's, and the viewer runs until it ends, a failure told in one line.
int RunViewer(Platform& platform, System& system, std::span<const std::string_view> args,
              OptionForm form = OptionForm::kCommandLine);

}  // namespace sf
