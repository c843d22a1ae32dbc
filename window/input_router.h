// The rules between the input a backend reports and the handlers: which positions
// belong to the picture, how presses and releases become clicks, and which characters
// the handlers see. The viewer calls them with what came through PlatformEvents, the
// scale and full screen's margins already taken off: client-area pixels at 96 dpi.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/animation_state.h"

namespace sf {

struct ClientPoint {
  int x = 0, y = 0;  // client-area pixels; negative or past the edges while captured
  bool operator==(const ClientPoint&) const = default;
};

// A screen pixel of a window drawn at `scale` times the size, as the pixel of the
// 96-dpi window it lies in: divided, rounding down, negative positions included, so the
// same point of the picture gives the same position at every scale.
ClientPoint Unscale(int x, int y, int scale);

// The handlers' Button and Shift codes.
enum ButtonBits : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
enum ShiftBits : int { kShiftKey = 1, kCtrlKey = 2, kAltKey = 4 };

// Whether a client pixel shows the picture: the visible interior, not its border.
bool OverPicture(ClientPoint at);

// The desktop's double-click rules. A platform gives them in its window's pixels; the
// viewer gives ClickCounter the distance in client pixels.
struct DoubleClickRules {
  std::chrono::milliseconds time{400};  // between two presses, at most
  int distance = 4;                     // pixels apart, at most, on either axis
};

// Counts presses of the primary button in quick succession, as desktops do for
// double-clicks. For toolkits (like X) that do not count them themselves.
class ClickCounter {
 public:
  ClickCounter() = default;
  explicit ClickCounter(DoubleClickRules rules) : rules_(rules) {}

  // The press's place in its run: 1 for a single press, 2 for the second of a
  // double-click, 3 for a third in the same run, and so on. `time` is the toolkit's
  // timestamp of the press.
  int Press(ClientPoint at, std::chrono::milliseconds time);

 private:
  DoubleClickRules rules_;
  int clicks_ = 0;
  ClientPoint last_at_;
  std::chrono::milliseconds last_time_{0};
};

class InputRouter {
 public:
  explicit InputRouter(AnimationState& state) : state_(state) {}

  // A typed character as a Unicode code point. The handlers speak an 8-bit character
  // set, Latin-1, so higher code points do nothing.
  void Character(std::uint32_t code_point);

  // A button went down or up. `clicks` is the press's place in a run of primary
  // presses (ClickCounter, or the toolkit's own count). An odd press of the primary
  // button on the picture starts a click that its release on the picture completes;
  // an even one is a double-click, which acts at once.
  void Press(int button, ClientPoint at, int clicks);
  void Release(int button, ClientPoint at);

  // The pointer is at `at` with `buttons` and `shift` held. It reaches the handler
  // over the picture, or anywhere while a button pressed on the picture is held.
  void Move(ClientPoint at, int buttons, int shift);

 private:
  AnimationState& state_;
  int held_from_picture_ = 0;  // ButtonBits pressed on the picture and still down
  bool click_armed_ = false;   // the primary button's press started a click
  std::optional<ClientPoint> last_move_;
};

}  // namespace sf
