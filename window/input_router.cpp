// Input rules shared by every backend.
#include "window/input_router.h"

#include <cstdlib>

#include "window/event.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace sf {

ClientPoint Unscale(int x, int y, int scale) {
  const auto floor_div = [scale](int v) {
    return v >= 0 ? v / scale : -((-v + scale - 1) / scale);
  };
  return {floor_div(x), floor_div(y)};
}

bool OverPicture(ClientPoint at) {
  const Rect& r = kVisibleInterior;
  return at.x >= r.x && at.x < r.x + r.width && at.y >= r.y && at.y < r.y + r.height;
}

int ClickCounter::Press(ClientPoint at, std::chrono::milliseconds time) {
  const bool in_run = clicks_ > 0 && time - last_time_ <= rules_.time && time >= last_time_ &&
                      std::abs(at.x - last_at_.x) <= rules_.distance &&
                      std::abs(at.y - last_at_.y) <= rules_.distance;
  clicks_ = in_run ? clicks_ + 1 : 1;
  last_at_ = at;
  last_time_ = time;
  return clicks_;
}

void InputRouter::Character(std::uint32_t code_point) {
  if (code_point <= 0xFF) {
    Dispatch(Event{.kind = Event::Kind::kCharacter, .key_ascii = static_cast<int>(code_point)},
             state_);
  }
}

void InputRouter::Press(int button, ClientPoint at, int clicks) {
  if (!OverPicture(at)) {
    if (button == kLeftButton) click_armed_ = false;
    return;
  }
  held_from_picture_ |= button;
  if (button != kLeftButton) return;
  if (const auto kind = ClickEventFor(ButtonAction::kPress, clicks)) {
    click_armed_ = false;
    Dispatch(Event{.kind = *kind}, state_);  // a double-click: it quits
  } else {
    click_armed_ = ClickEventFor(ButtonAction::kRelease, clicks).has_value();
  }
}

void InputRouter::Release(int button, ClientPoint at) {
  held_from_picture_ &= ~button;
  if (button != kLeftButton || !click_armed_) return;
  click_armed_ = false;
  // Like a push button: a press dragged off the picture and let go elsewhere is no
  // click, so cranking outside the window does not leave hand-crank mode.
  if (OverPicture(at)) Dispatch(Event{.kind = Event::Kind::kClick}, state_);
}

void InputRouter::Move(ClientPoint at, int buttons, int shift) {
  // A toolkit may report the same place again (focus changes, a grab starting); that
  // is no movement, and in hand-crank mode it would turn the crank on its own.
  if (last_move_ == at) return;
  last_move_ = at;
  if (!OverPicture(at) && held_from_picture_ == 0) return;  // over the border or outside
  const ViewportPoint p = ToViewport(at.x - kInteriorLeft, at.y - kInteriorTop);
  Dispatch(
      Event{
          .kind = Event::Kind::kPointerMove, .button = buttons, .shift = shift, .x = p.x, .y = p.y},
      state_);
}

}  // namespace sf
