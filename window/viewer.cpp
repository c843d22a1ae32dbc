// The viewer over the platform contract: every decision about the picture and its
// timing is made here, once, so that each backend only opens, draws and translates.
#include "window/viewer.h"

#include <cassert>
#include <string>
#include <utility>
#include <variant>

#include "engine/form_activate.h"
#include "engine/quit.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/frames/builtin_frames.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace sf {

int FittingScale(double dpi, std::optional<Size> room) {
  int scale = ScaleForDpi(dpi);
  if (!room) return scale;
  while (scale > 1 && (kClientWidth * scale > room->width || kClientHeight * scale > room->height))
    --scale;
  return scale;
}

Viewer::Viewer(Platform& platform, AnimationState& state, const ViewerOptions& options)
    : platform_(platform), options_(options), router_(state) {
  for (int i = 0; i < kFrameCount; ++i)
    holders_[static_cast<std::size_t>(i)].holder = i + 1;

  if (options_.scale) {
    // Asked for: obeyed as asked, or the user hears why not.
    scale_ = *options_.scale;
    platform_.Dpi();  // connects, so that a missing display is reported as such first
    if (const auto why = platform_.CannotScale(scale_)) throw WindowError(*why + "; try --scale 1");
  } else {
    // Chosen for the user: the largest that fits and can be drawn, else plain pixels.
    const double dpi = platform_.Dpi();
    scale_ = ScaleForDpi(dpi) > 1 ? FittingScale(dpi, platform_.Room()) : 1;
    if (scale_ > 1 && platform_.CannotScale(scale_)) scale_ = 1;
  }
  platform_.Open(kWindowTitle, kClientWidth * scale_, kClientHeight * scale_, kViewportBackground);
}

Viewer::~Viewer() {
  for (const auto& picture : taken_) {
    if (picture) platform_.DropPicture(*picture);
  }
}

const Picture& Viewer::HolderPicture(int holder) {
  assert(holder >= 1 && holder <= kFrameCount && "no such frame holder");
  const auto index = static_cast<std::size_t>(holder - 1);
  if (!taken_[index]) {
    // Decoded on first use, so the first frame shows before the others are decoded,
    // and the decoded pixels are dropped as soon as the platform has them.
    taken_[index] = platform_.TakePicture(ShowInMode(DecodeBuiltinFrame(holder), options_.stereo));
  }
  return holders_[index];
}

Rect Viewer::Scaled(const Rect& rect) const {
  return {rect.x * scale_, rect.y * scale_, rect.width * scale_, rect.height * scale_};
}

ClientPoint Viewer::ToClient(int x, int y) const {
  return Unscale(x, y, scale_);
}

void Viewer::Paint() {
  // The border first, then the picture or the plain background inside it.
  for (const BorderLine& line : kBorderLines)
    platform_.FillRect(line.colour, Scaled(line.rect));
  const Rect interior = Scaled(kVisibleInterior);
  if (shown_ != nullptr) {
    platform_.DrawPicture(*taken_[static_cast<std::size_t>(shown_->holder - 1)], interior.x,
                          interior.y, scale_);
  } else {
    platform_.FillRect(kViewportBackground, interior);
  }
}

void Viewer::AwaitRefresh() {
  using Clock = std::chrono::steady_clock;
  if (!options_.pace_to_refresh) return;
  if (!platform_.KnowsRefreshes()) {
    platform_.Clock().SleepUntil(pacer_.NextSlot(Clock::now()));
    return;
  }
  if (awaiting_refresh_) platform_.AwaitRefresh(Clock::now() + kLongestRefreshWait);
  awaiting_refresh_ = false;
  // Some systems answer at once when nothing is waiting to be shown; never more than two
  // passes per refresh even then.
  const auto floor = last_pass_ + kAssumedRefreshPeriod / 2;
  if (Clock::now() < floor) platform_.Clock().SleepUntil(floor);
  last_pass_ = Clock::now();
}

void Viewer::ShowFrame(const Picture& picture) {
  assert(taken_[static_cast<std::size_t>(picture.holder - 1)] && "a picture not taken");
  const bool same = &picture == shown_;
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
    const Rect interior = Scaled(kVisibleInterior);
    platform_.PresentPicture(*taken_[static_cast<std::size_t>(picture.holder - 1)], interior.x,
                             interior.y, scale_);
    awaiting_refresh_ = options_.pace_to_refresh;
  }
  // On screen before Delay waits, whatever the system would do meanwhile.
  platform_.Flush();
}

void Viewer::PumpEvents() {
  platform_.PumpEvents(*this);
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
  Guarded([&] { router_.Character(code_point); });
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
          clicks_.emplace(ClickCounter::Rules{rules.time, (rules.distance + scale_ - 1) / scale_});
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
  return options_.scale.value_or(ScaleForDpi(dpi));
}

void Viewer::DensityChanged(double dpi) {
  Guarded([&] {
    const int scale = ScaleAt(dpi);
    if (scale != scale_ && !platform_.CannotScale(scale)) scale_ = scale;
    clicks_.reset();  // its distance was in the old scale's pixels
    platform_.SetClientSize(kClientWidth * scale_, kClientHeight * scale_);
  });
}

int RunViewer(Platform& platform, std::span<const std::string_view> args) {
  const auto parsed = ParseCommandLine(args);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    platform.Tell(UsageErrorText(*error), Platform::Message::kError);
    return kExitUsage;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  if (line.help || line.version) {
    const HelpLayout layout =
        platform.TellsInProportionalFont() ? HelpLayout::kProportional : HelpLayout::kTerminal;
    platform.Tell(line.help ? HelpText(layout) : VersionText(), Platform::Message::kInformation);
    return kExitQuit;
  }

  AnimationState state;  // outlives the viewer, whose handlers write it
  const Ending ending = RunToEnd([&] {
    Viewer viewer(platform, state, {.scale = line.scale, .stereo = line.stereo});
    Form_Activate(state, viewer, platform.Clock());
  });
  if (!ending.message.empty()) platform.Tell(ending.message, Platform::Message::kError);
  return ending.exit_code;
}

}  // namespace sf
