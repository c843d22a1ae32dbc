// The viewer over the platform contract: every decision about the picture and its
// timing is made here, once, so that each backend only opens, draws and translates.
#include "window/viewer.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>
#include <variant>

#include "engine/form_activate.h"
#include "engine/quit.h"
#include "frames/builtin_frames.h"
#include "input/keyboard.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/fit_scale.h"
#include "window/keys_panel.h"
#include "window/settings.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace sf {
namespace {

constexpr std::uint32_t kFullScreenBackground = 0x000000;

bool IsCommandKey(std::uint32_t code_point) {
  return code_point <= 0xFF && CommandKeyFor(static_cast<int>(code_point)) != nullptr;
}

// The picture centred; the client area's origin lies its border's width up and left.
Layout CentredLayout(ScreenSize screen, int scale) {
  return {scale, (screen.width - kFrameWidth * scale) / 2 - kInteriorLeft * scale,
          (screen.height - kFrameHeight * scale) / 2 - kInteriorTop * scale};
}

}  // namespace

Layout FullScreenLayout(ScreenSize screen) {
  const int scale = std::max(1, std::min(screen.width / kFrameWidth, screen.height / kFrameHeight));
  return CentredLayout(screen, scale);
}

StereoMode NextStereoMode(StereoMode mode) {
  switch (mode) {
    case StereoMode::kCross:
      return StereoMode::kParallel;
    case StereoMode::kParallel:
      return StereoMode::kAnaglyph;
    case StereoMode::kAnaglyph:
      return StereoMode::kLeft;
    case StereoMode::kLeft:
      return StereoMode::kRight;
    case StereoMode::kRight:
    default:
      break;
  }
  return StereoMode::kCross;
}

Viewer::Viewer(Platform& platform, CountClock& clock, AnimationState& state,
               const ViewerOptions& options)
    : platform_(platform), clock_(clock), options_(options), router_(state) {
  for (int i = 0; i < kFrameCount; ++i)
    holders_[static_cast<std::size_t>(i)].holder = i + 1;

  // First, so that a missing window system is reported as such, whatever else is wrong.
  platform_.Connect();
  int scale = 1;
  if (options_.scale) {
    // Asked for: obeyed as asked, or the user hears why not.
    scale = *options_.scale;
    if (const auto why = platform_.CannotScale(scale)) throw WindowError(*why + "; try --scale 1");
  } else if (platform_.FillsRoom()) {
    platform_.Dpi();
    scale = RoomScale();
    if (scale > 1 && platform_.CannotScale(scale)) scale = 1;
  } else {
    // Chosen for the user: the largest that fits and can be drawn, else plain pixels.
    const double dpi = platform_.Dpi();
    scale = ScaleForDpi(dpi);
    if (scale > 1) {
      if (const auto room = platform_.Room()) scale = FitScale(dpi, room->work_area, room->frame);
    }
    if (scale > 1 && platform_.CannotScale(scale)) scale = 1;
  }
  window_scale_ = scale;
  layout_ = {scale, 0, 0};
  window_size_ = {kClientWidth * scale, kClientHeight * scale};
  platform_.Open(kWindowTitle, window_size_.width, window_size_.height, kViewportBackground, *this);
  platform_.ShowsStereoMode(options_.stereo);
  full_screen_asked_ = options_.fullscreen;
  if (full_screen_asked_) platform_.SetFullScreen(true);
}

Viewer::~Viewer() {
  for (auto& taken : taken_)
    Drop(taken);
  Drop(with_panel_);
}

void Viewer::Drop(std::optional<Taken>& taken) {
  if (taken) platform_.DropPicture(taken->picture);
  taken.reset();
}

const Picture& Viewer::HolderPicture(int holder) {
  ExpectHolder(holder);
  const auto index = static_cast<std::size_t>(holder - 1);
  // Decoded on first use, so the first frame shows before the others are decoded, and
  // the decoded pixels are dropped as soon as the platform has them.
  if (!taken_[index]) PictureFor(holders_[index]);
  return holders_[index];
}

PlatformPicture Viewer::PictureFor(const Picture& picture) {
  ExpectHolder(picture.holder);
  std::optional<Taken>& taken = taken_[static_cast<std::size_t>(picture.holder - 1)];
  if (taken && taken->mode != options_.stereo) Drop(taken);  // F2: once, when next shown
  if (!taken) {
    taken =
        Taken{platform_.TakePicture(ShowInMode(DecodeBuiltinFrame(picture.holder), options_.stereo),
                                    kFrameWidth, kFrameHeight),
              options_.stereo};
  }
  if (!panel_) return taken->picture;

  // With the panel up, the frame with the panel over it, made again for each new frame
  // (decoding one is quicker than a refresh) and never kept beyond it.
  if (!with_panel_ || with_panel_holder_ != picture.holder ||
      with_panel_->mode != options_.stereo) {
    Drop(with_panel_);
    with_panel_ =
        Taken{platform_.TakePicture(
                  WithKeysPanel(ShowInMode(DecodeBuiltinFrame(picture.holder), options_.stereo),
                                options_.stereo),
                  kFrameWidth, kFrameHeight),
              options_.stereo};
    with_panel_holder_ = picture.holder;
  }
  return with_panel_->picture;
}

Rect Viewer::ToWindow(const Rect& rect) const {
  return {layout_.left + rect.x * layout_.scale, layout_.top + rect.y * layout_.scale,
          rect.width * layout_.scale, rect.height * layout_.scale};
}

ClientPoint Viewer::ToClient(int x, int y) const {
  return Unscale(x - layout_.left, y - layout_.top, layout_.scale);
}

void Viewer::Paint() {
  const Rect interior = ToWindow(kVisibleInterior);
  if (full_screen_) {
    // Black all round the picture, each part once, so that nothing flickers.
    const int right = interior.x + interior.width, bottom = interior.y + interior.height;
    const Rect around[] = {
        {0, 0, window_size_.width, std::max(0, interior.y)},
        {0, bottom, window_size_.width, std::max(0, window_size_.height - bottom)},
        {0, interior.y, std::max(0, interior.x), interior.height},
        {right, interior.y, std::max(0, window_size_.width - right), interior.height},
    };
    for (const Rect& r : around) {
      if (r.width > 0 && r.height > 0) platform_.FillRect(kFullScreenBackground, r);
    }
  }
  // The border first where it fits, then the picture or the plain background inside it.
  if (layout_.left >= 0 && layout_.top >= 0) {
    for (const BorderLine& line : kBorderLines)
      platform_.FillRect(line.colour, ToWindow(line.rect));
  }
  if (shown_ != nullptr) {
    platform_.DrawPicture(PictureFor(*shown_), interior.x, interior.y, layout_.scale);
  } else {
    platform_.FillRect(kViewportBackground, interior);
  }
}

void Viewer::AwaitRefresh() {
  using Clock = std::chrono::steady_clock;
  if (!options_.pace_to_refresh) return;
  if (!platform_.KnowsRefreshes()) {
    if (!pacer_) pacer_.emplace(platform_.RefreshPeriod());
    clock_.SleepUntil(pacer_->NextSlot(Clock::now()));
    return;
  }
  if (awaiting_refresh_) platform_.AwaitRefresh(Clock::now() + kLongestRefreshWait);
  awaiting_refresh_ = false;
  const auto floor = last_pass_ + kShortestPass;
  if (Clock::now() < floor) clock_.SleepUntil(floor);
  last_pass_ = Clock::now();
}

void Viewer::ShowFrame(const Picture& picture) {
  ExpectHolder(picture.holder);
  const bool same = &picture == shown_ && !(panel_ && with_panel_holder_ != picture.holder) &&
                    taken_[static_cast<std::size_t>(picture.holder - 1)] &&
                    taken_[static_cast<std::size_t>(picture.holder - 1)]->mode == options_.stereo;
  shown_ = &picture;
  if (!visible_) {
    // The first frame replaces only the plain background: drawn with the border as soon
    // as the window is on screen, with no refresh to wait for.
    platform_.AwaitVisible();
    visible_ = true;
    Paint();
    platform_.Flush();
    return;
  }
  AwaitRefresh();
  if (same) {
    // Nothing to draw; only ask to hear of the next refresh, so that an idle engine
    // still makes at most one pass a refresh.
    if (options_.pace_to_refresh && platform_.KnowsRefreshes()) {
      platform_.RequestRefresh();
      awaiting_refresh_ = true;
    }
  } else {
    const Rect interior = ToWindow(kVisibleInterior);
    platform_.PresentPicture(PictureFor(picture), interior.x, interior.y, layout_.scale);
    awaiting_refresh_ = options_.pace_to_refresh;
  }
  // On screen before Delay waits, whatever the system would do meanwhile.
  platform_.Flush();
}

void Viewer::PumpEvents() {
  platform_.PumpEvents();
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

template <class Call>
void Viewer::Guarded(Call call) {
  // Once a Quit or an error is pending, no handler runs again: the program is ending.
  if (pending_) return;
  try {
    call();
  } catch (...) {
    pending_ = std::current_exception();
  }
}

void Viewer::Character(std::uint32_t code_point) {
  Guarded([&] {
    // A command key still acts; the panel makes way for the picture it changes.
    if (panel_ && IsCommandKey(code_point)) {
      panel_ = false;
      if (shown_ != nullptr) Paint();
    }
    router_.Character(code_point);
  });
}

void Viewer::FunctionKey(int number, bool shift) {
  (void)shift;
  Guarded([&] {
    switch (number) {
      case kKeysPanelKey:
        panel_ = !panel_;
        if (!panel_) Drop(with_panel_);
        if (shown_ != nullptr) Paint();
        break;
      case kNextStereoKey:
        SetStereo(NextStereoMode(options_.stereo));
        break;
      case kFullScreenKey:
        full_screen_asked_ = !full_screen_asked_;
        platform_.SetFullScreen(full_screen_asked_);
        break;
      default:
        break;
    }
  });
}

void Viewer::StereoModeChosen(StereoMode mode) {
  Guarded([&] { SetStereo(mode); });
}

void Viewer::SetStereo(StereoMode mode) {
  // Each frame is put into the new mode once, when it is next shown.
  options_.stereo = mode;
  platform_.ShowsStereoMode(mode);
  if (shown_ != nullptr) Paint();
}

void Viewer::Press(int button, int x, int y, int clicks, std::chrono::milliseconds time) {
  Guarded([&] {
    const ClientPoint at = ToClient(x, y);
    int count = clicks;
    if (count == 0) {
      if (button != kLeftButton) {
        count = 1;
      } else {
        if (!clicks_) {
          // The desktop's distance is in its pixels; ours are scale times larger.
          const DoubleClickRules rules = platform_.DoubleClicks();
          const int scale = layout_.scale;
          clicks_.emplace(DoubleClickRules{rules.time, (rules.distance + scale - 1) / scale});
        }
        count = clicks_->Press(at, time);
      }
    }
    router_.Press(button, at, count);
  });
}

void Viewer::Release(int button, int x, int y) {
  Guarded([&] { router_.Release(button, ToClient(x, y)); });
}

void Viewer::Move(int x, int y, int buttons, int shift) {
  Guarded([&] { router_.Move(ToClient(x, y), buttons, shift); });
}

void Viewer::Damaged() {
  Guarded([&] { Paint(); });
}

void Viewer::CloseRequested() {
  Guarded([] { Quit(); });  // closed by the user or the session: as Escape
}

int Viewer::ScaleAt(double dpi) const {
  if (options_.scale) return *options_.scale;
  return platform_.FillsRoom() ? RoomScale() : ScaleForDpi(dpi);
}

int Viewer::RoomScale() const {
  const auto room = platform_.Room();
  return room ? FillScale(room->work_area) : 1;
}

ScreenSize Viewer::ClientSizeAt(double dpi) const {
  return {kClientWidth * ScaleAt(dpi), kClientHeight * ScaleAt(dpi)};
}

void Viewer::DensityChanged(double dpi) {
  Guarded([&] {
    const int scale = ScaleAt(dpi);
    if (scale != window_scale_ && !platform_.CannotScale(scale)) window_scale_ = scale;
    clicks_.reset();           // its distance was in the old scale's pixels
    if (full_screen_) return;  // the window's own size is for when full screen ends
    layout_ = {window_scale_, 0, 0};
    window_size_ = {kClientWidth * window_scale_, kClientHeight * window_scale_};
    platform_.SetClientSize(window_size_.width, window_size_.height);
  });
}

void Viewer::Resized(int width, int height, bool full_screen) {
  Guarded([&] {
    const bool was_full_screen = full_screen_;
    full_screen_ = full_screen;
    window_size_ = {width, height};
    Layout layout = full_screen ? FullScreenLayout(window_size_) : Layout{window_scale_, 0, 0};
    // A full-screen scale the pictures cannot be drawn at gives way to the window's.
    if (layout.scale > window_scale_ && platform_.CannotScale(layout.scale))
      layout = CentredLayout(window_size_, window_scale_);
    if (layout.scale != layout_.scale) clicks_.reset();
    layout_ = layout;
    if (was_full_screen && !full_screen) {
      // Back from full screen: the window's one fixed size again.
      window_size_ = {kClientWidth * window_scale_, kClientHeight * window_scale_};
      if (width != window_size_.width || height != window_size_.height)
        platform_.SetClientSize(window_size_.width, window_size_.height);
    }
    if (visible_) Paint();
  });
}

void Viewer::FullScreenSetBySystem(bool on) {
  full_screen_asked_ = on;
}

void Viewer::NavigationKeyPressed(NavigationKey key, bool shift) {
  (void)key;
  (void)shift;
}

void Viewer::ScreenPositionChanged(int x, int y) {
  (void)x;
  (void)y;
}

int RunViewer(Platform& platform, System& system, std::span<const std::string_view> args,
              OptionForm form) {
  const auto parsed = ParseCommandLine(args, form);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    // An address's refusal is a whole sentence of its own: there is no command to try.
    system.Tell(form == OptionForm::kAddress ? *error : UsageErrorText(*error),
                System::Message::kError);
    return kExitUsage;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  if (line.help || line.version) {
    const HelpLayout layout =
        system.TellsInProportionalFont() ? HelpLayout::kProportional : HelpLayout::kTerminal;
    system.Tell(line.help ? HelpText(layout, form) : VersionText(), System::Message::kInformation);
    return kExitQuit;
  }

  // The user's own defaults, under whatever the command line says.
  Settings settings;
  if (const auto path = system.SettingsPath()) {
    const ReadSettings read = SettingsFromFile(system.ReadFile(*path, kLongestSettingsFile), *path);
    // One message for the whole file: on Windows each message is a box to close.
    std::string warning;
    for (const std::string& said : read.warnings)
      warning.append(warning.empty() ? "" : "\n").append("straight-four: ").append(said);
    if (!warning.empty()) system.Tell(warning, System::Message::kWarning);
    settings = read.settings;
  }
  const ViewerOptions options{
      .scale = line.scale ? line.scale : settings.scale,
      .stereo = line.stereo.value_or(settings.stereo.value_or(StereoMode::kCross)),
      .fullscreen = settings.fullscreen.value_or(false),
      .convergence = line.convergence.value_or(settings.convergence.value_or(0)),
      .swap = line.swap || settings.swap.value_or(false),
      .wiggle_rate = line.wiggle_rate.value_or(settings.wiggle_rate.value_or(kDefaultWiggleRate)),
      .pace_to_refresh = true,
  };

  AnimationState state;  // outlives the viewer, whose handlers write it
  const Ending ending = RunToEnd([&] {
    CountClock& clock = system.Clock();
    Viewer viewer(platform, clock, state, options);
    Form_Activate(state, viewer, clock);
  });
  if (!ending.message.empty()) system.Tell(ending.message, System::Message::kError);
  return ending.exit_code;
}

}  // namespace sf
