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
#include <string>
#include <string_view>

#include "engine/animation_state.h"
#include "engine/window_port.h"
#include "window/command_line.h"
#include "window/input_router.h"
#include "window/platform.h"
#include "window/refresh_pacer.h"
#include "window/stereo.h"
#include "window/system.h"
#include "window/viewer_keys.h"

namespace sf {

struct ViewerOptions {
  // Each frame pixel as scale x scale screen pixels, and everything else in step; by
  // default the desktop's density, as large as still fits the screen.
  std::optional<int> scale = std::nullopt;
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
// How long the note on a change of setting stays on the picture: long enough to read a
// few words, short enough not to be in the way.
inline constexpr std::chrono::milliseconds kNoteTime{1500};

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

  // The clock the frame loop waits on: the viewer's own, which also wakes the viewer
  // while the loop waits, for what changes by the clock rather than by the engine
  // (wiggle's views, a note's end), so that these keep their time whatever the pace.
  CountClock& loop_clock() { return loop_clock_; }

  int scale() const { return layout_.scale; }
  StereoMode stereo() const { return options_.stereo; }
  int convergence() const { return options_.convergence; }
  bool swapped() const { return options_.swap; }
  bool panel_shown() const { return panel_; }
  // The note on the picture now (a change of setting), or empty.
  std::string_view note() const;

 private:
  using TimePoint = CountClock::time_point;

  // All of the setting that a picture's pixels depend on.
  struct Made {
    StereoMode mode = StereoMode::kCross;
    bool swap = false;
    int convergence = 0;
    bool halves_apart = false;  // kHalves in full screen: each half a picture of its own
    int scale = 0;              // kScreenPixels: the screen pixels a frame pixel, else 0
    int parity_x = 0;           // kScreenPixels: the picture's screen position's parity,
    int parity_y = 0;           // as far as the mode depends on it
    friend bool operator==(const Made&, const Made&) = default;
  };
  // What the platform holds for a frame: one picture, or two (wiggle's two views, or
  // the halves apart), made in `made`.
  struct Taken {
    std::array<PlatformPicture, 2> pictures{};
    int count = 0;
    Made made;
  };
  // A picture made for one frame as it is shown now: woven for the screen's pixels, or
  // with the keys panel or a note drawn in. Its own setting besides `made`:
  struct Dressed {
    int holder = 0;
    int view = 0;  // which of wiggle's views
    bool panel = false;
    int note = 0;  // the note's number, 0 for none
    friend bool operator==(const Dressed&, const Dressed&) = default;
  };
  // A picture as drawn: where, at what scale and how large on the window.
  struct Placed {
    PlatformPicture picture = 0;
    Rect rect;
    int scale = 1;
    friend bool operator==(const Placed& a, const Placed& b) {
      return a.picture == b.picture && a.scale == b.scale && a.rect.x == b.rect.x &&
             a.rect.y == b.rect.y && a.rect.width == b.rect.width && a.rect.height == b.rect.height;
    }
  };
  struct Shown {
    std::array<Placed, 2> placed{};
    int count = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  class LoopClock final : public CountClock {
   public:
    explicit LoopClock(Viewer& viewer) : viewer_(viewer) {}
    time_point Now() override { return viewer_.clock_.Now(); }
    void SleepUntil(time_point deadline) override { viewer_.SleepUntil(deadline); }

   private:
    Viewer& viewer_;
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
  void Act(const ViewerKey& key);
  void SetStereo(StereoMode mode);
  void Changed(std::string note);
  ClientPoint ToClient(int x, int y) const;
  Rect ToWindow(const Rect& rect) const;

  const StereoModeInfo& Info() const { return StereoModeInfoOf(options_.stereo); }
  Made MadeNow() const;
  StereoSettings SettingsFor(const Made& made) const;
  int ViewAt(TimePoint now) const;
  bool NoteShown(TimePoint now) const { return note_number_ != 0 && now < note_until_; }
  Taken Make(int holder, const Made& made, const std::optional<Dressed>& dressed);
  void Cache(int holder);
  Shown ShownFor(int holder);
  void DropStale();
  void Drop(std::optional<Taken>& taken);

  void Paint();
  void Present(const Shown& shown);
  void AwaitRefresh();
  std::optional<TimePoint> NextChange() const;
  void OnTime();
  void SleepUntil(TimePoint deadline);

  Platform& platform_;
  CountClock& clock_;
  LoopClock loop_clock_{*this};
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
  // Where the client area's top-left lies on the screen, where the system has said.
  std::optional<ClientPoint> screen_position_;

  std::array<Picture, kFrameCount> holders_{};
  std::array<std::optional<Taken>, kFrameCount> taken_{};  // each frame as the mode shows it
  std::optional<Taken> dressed_;  // the one frame's picture made as it is shown now
  Dressed dressed_as_;
  StereoPictures composed_;  // the last composition, its memory used again
  const Picture* shown_ = nullptr;
  std::optional<Shown> drawn_;  // what is on the window now, as far as the viewer knows
  bool visible_ = false;        // the first frame has been drawn on a visible window
  bool repaint_ = false;        // a key changed what is shown: painted after the pump

  bool panel_ = false;  // the keys panel is up
  // The note a change of setting puts on the picture for a moment.
  std::string note_;
  int note_number_ = 0;  // counts the notes; 0 before the first
  TimePoint note_until_{};
  TimePoint wiggle_start_{};  // when wiggle showed its first view

  bool awaiting_refresh_ = false;      // a refresh was asked for and has not been seen
  std::optional<RefreshPacer> pacer_;  // where the platform cannot wait for refreshes
  TimePoint last_pass_{};
};

// The program on `platform` and `system`, from the arguments after its name (in `form`)
// to its exit code: help, version or a bad option said through System::Tell, with no
// window system asked for; otherwise the settings file's defaults under the command
// line's, and the viewer runs until it ends, a failure told in one line.
int RunViewer(Platform& platform, System& system, std::span<const std::string_view> args,
              OptionForm form = OptionForm::kCommandLine);

}  // namespace sf
