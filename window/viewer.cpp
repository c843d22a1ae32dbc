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
  options_.convergence = ClampedConvergence(options_.convergence);
  wiggle_start_ = clock_.Now();
  full_screen_asked_ = options_.fullscreen;
  if (full_screen_asked_) platform_.SetFullScreen(true);
}

Viewer::~Viewer() {
  for (auto& taken : taken_)
    Drop(taken);
  Drop(dressed_);
}

std::string_view Viewer::note() const {
  return NoteShown(clock_.Now()) ? std::string_view(note_) : std::string_view();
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
  std::optional<Shown> shown;
  if (shown_ != nullptr) shown = ShownFor(shown_->holder);
  const bool apart = shown && shown->count == 2;
  if (full_screen_) {
    // Black all round the pictures, each part once, so that nothing flickers.
    const auto around = [&](const Rect& room, const Rect& inner) {
      const int right = inner.x + inner.width, bottom = inner.y + inner.height;
      const int room_right = room.x + room.width, room_bottom = room.y + room.height;
      const Rect parts[] = {
          {room.x, room.y, room.width, std::max(0, inner.y - room.y)},
          {room.x, bottom, room.width, std::max(0, room_bottom - bottom)},
          {room.x, inner.y, std::max(0, inner.x - room.x), inner.height},
          {right, inner.y, std::max(0, room_right - right), inner.height},
      };
      for (const Rect& r : parts) {
        if (r.width > 0 && r.height > 0) platform_.FillRect(kFullScreenBackground, r);
      }
    };
    if (apart) {
      const bool side_by_side = options_.stereo == StereoMode::kSideBySideHalf;
      const int w = window_size_.width, h = window_size_.height;
      around(side_by_side ? Rect{0, 0, w / 2, h} : Rect{0, 0, w, h / 2}, shown->placed[0].rect);
      around(side_by_side ? Rect{w / 2, 0, w - w / 2, h} : Rect{0, h / 2, w, h - h / 2},
             shown->placed[1].rect);
    } else {
      around({0, 0, window_size_.width, window_size_.height}, interior);
    }
  }
  // The border first where it fits, then the picture or the plain background inside it.
  if (layout_.left >= 0 && layout_.top >= 0 && !apart) {
    for (const BorderLine& line : kBorderLines)
      platform_.FillRect(line.colour, ToWindow(line.rect));
  }
  if (shown) {
    for (int i = 0; i < shown->count; ++i) {
      const Placed& placed = shown->placed[static_cast<std::size_t>(i)];
      platform_.DrawPicture(placed.picture, placed.rect.x, placed.rect.y, placed.scale);
    }
    drawn_ = shown;
  } else {
    platform_.FillRect(kViewportBackground, interior);
  }
}

void Viewer::Present(const Shown& shown) {
  if (shown.count == 1) {
    const Placed& placed = shown.placed[0];
    platform_.PresentPicture(placed.picture, placed.rect.x, placed.rect.y, placed.scale);
    awaiting_refresh_ = options_.pace_to_refresh;
  } else {
    // Two pictures cannot be presented as one; drawn together at once instead, and the
    // next refresh asked for to pace the loop as a presentation would.
    for (int i = 0; i < shown.count; ++i) {
      const Placed& placed = shown.placed[static_cast<std::size_t>(i)];
      platform_.DrawPicture(placed.picture, placed.rect.x, placed.rect.y, placed.scale);
    }
    if (options_.pace_to_refresh && platform_.KnowsRefreshes()) {
      platform_.RequestRefresh();
      awaiting_refresh_ = true;
    }
  }
  drawn_ = shown;
}

void Viewer::AwaitRefresh() {
  if (!options_.pace_to_refresh) return;
  if (!platform_.KnowsRefreshes()) {
    if (!pacer_) pacer_.emplace(platform_.RefreshPeriod());
    clock_.SleepUntil(pacer_->NextSlot(clock_.Now()));
    return;
  }
  if (awaiting_refresh_) platform_.AwaitRefresh(clock_.Now() + kLongestRefreshWait);
  awaiting_refresh_ = false;
  const auto floor = last_pass_ + kShortestPass;
  if (clock_.Now() < floor) clock_.SleepUntil(floor);
  last_pass_ = clock_.Now();
}

void Viewer::ShowFrame(const Picture& picture) {
  ExpectHolder(picture.holder);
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
  const Shown shown = ShownFor(picture.holder);
  if (shown == drawn_) {
    // Nothing to draw; only ask to hear of the next refresh, so that an idle engine
    // still makes at most one pass a refresh.
    if (options_.pace_to_refresh && platform_.KnowsRefreshes()) {
      platform_.RequestRefresh();
      awaiting_refresh_ = true;
    }
  } else {
    Present(shown);
  }
  // On screen before Delay waits, whatever the system would do meanwhile.
  platform_.Flush();
}

std::optional<Viewer::TimePoint> Viewer::NextChange() const {
  if (!visible_ || shown_ == nullptr) return std::nullopt;
  const TimePoint now = clock_.Now();
  std::optional<TimePoint> next;
  if (Info().output == StereoOutput::kAlternating) {
    const auto period = std::chrono::nanoseconds(std::chrono::seconds(1)) /
                        std::clamp(options_.wiggle_rate, kLeastWiggleRate, kMostWiggleRate);
    const auto changes = now < wiggle_start_ ? 0 : (now - wiggle_start_) / period + 1;
    next = wiggle_start_ + changes * period;
  }
  if (NoteShown(now) && (!next || note_until_ < *next)) next = note_until_;
  return next;
}

void Viewer::OnTime() {
  if (!visible_ || shown_ == nullptr) return;
  const Shown shown = ShownFor(shown_->holder);
  if (shown == drawn_) return;
  // Shown no sooner than the frame before it, as the loop would show it.
  if (awaiting_refresh_ && options_.pace_to_refresh && platform_.KnowsRefreshes())
    platform_.AwaitRefresh(clock_.Now() + kLongestRefreshWait);
  awaiting_refresh_ = false;
  Present(shown);
  platform_.Flush();
}

void Viewer::SleepUntil(TimePoint deadline) {
  // The loop's wait, broken where something changes by the clock; its end stays where
  // the loop put it, so the engine's pace is the same with or without the breaks.
  for (auto next = NextChange(); next && *next < deadline; next = NextChange()) {
    clock_.SleepUntil(*next);
    OnTime();
  }
  clock_.SleepUntil(deadline);
}

void Viewer::PumpEvents() {
  platform_.PumpEvents();
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
  // Once for all the keys of a pump: a held arrow's repeats make one picture, not many.
  if (std::exchange(repaint_, false) && visible_ && shown_ != nullptr) {
    Paint();
    platform_.Flush();
  }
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
      repaint_ = true;
    }
    router_.Character(code_point);
  });
}

void Viewer::FunctionKey(int number, bool shift) {
  Guarded([&] {
    if (const auto key = ViewerKeyFor(number, shift)) Act(*key);
  });
}

void Viewer::NavigationKeyPressed(NavigationKey navigation, bool shift) {
  Guarded([&] {
    if (const auto key = ViewerKeyFor(navigation, shift)) Act(*key);
  });
}

void Viewer::Act(const ViewerKey& key) {
  switch (key.action) {
    case ViewerAction::kKeysPanel:
      panel_ = !panel_;
      repaint_ = true;
      break;
    case ViewerAction::kStereoMode:
      SetStereo(StereoModeAfter(options_.stereo, key.amount));
      break;
    case ViewerAction::kSwapEyes:
      options_.swap = !options_.swap;
      Changed(options_.swap ? "eyes swapped" : "eyes as built");
      break;
    case ViewerAction::kConvergence:
    case ViewerAction::kDefaultConvergence:
      // A press beyond a limit stops there, and still says where the scene is.
      options_.convergence = key.action == ViewerAction::kDefaultConvergence
                                 ? 0
                                 : ClampedConvergence(options_.convergence + key.amount);
      Changed(ConvergenceText(options_.convergence));
      break;
    case ViewerAction::kFullScreen:
      full_screen_asked_ = !full_screen_asked_;
      platform_.SetFullScreen(full_screen_asked_);
      break;
  }
}

void Viewer::StereoModeChosen(StereoMode mode) {
  Guarded([&] { SetStereo(mode); });
}

void Viewer::SetStereo(StereoMode mode) {
  options_.stereo = mode;
  platform_.ShowsStereoMode(mode);
  // Wiggle starts on the left eye's view, its first change a whole period away.
  if (Info().output == StereoOutput::kAlternating) wiggle_start_ = clock_.Now();
  Changed(std::string(StereoModeName(mode)));
}

void Viewer::Changed(std::string note) {
  note_ = std::move(note);
  ++note_number_;
  note_until_ = clock_.Now() + kNoteTime;
  // Each frame is made again in the new setting when it is next shown; what was made in
  // the old one goes now, rather than frame by frame.
  DropStale();
  repaint_ = true;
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
    DropStale();  // full screen parts the halves, and moves the screen's pixels
    if (visible_) Paint();
  });
}

void Viewer::FullScreenSetBySystem(bool on) {
  full_screen_asked_ = on;
}

void Viewer::ScreenPositionChanged(int x, int y) {
  Guarded([&] {
    const Made before = MadeNow();
    screen_position_ = ClientPoint{x, y};
    // Woven in the screen's pixels: drawn again at once where the parity has changed.
    if (MadeNow() != before) repaint_ = true;
  });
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
    Form_Activate(state, viewer, viewer.loop_clock());
  });
  if (!ending.message.empty()) system.Tell(ending.message, System::Message::kError);
  return ending.exit_code;
}

}  // namespace sf
