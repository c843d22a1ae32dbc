// The viewport's coordinate scale and the click rules, shared by every backend.
#include "window/viewport.h"

namespace sf {
namespace {

// The user scale: the interior is 14.882798 units wide and 29.84375 high. Both are
// single-precision values (0x416E1FF1 and 0x41EEC000); the visible 384 rows span
// exactly 15 units.
constexpr float kScaleWidth = 14.882798f;
constexpr float kScaleHeight = 29.84375f;

}  // namespace

ViewportPoint ToViewport(int px, int py) {
  // Computed in double and rounded once. 29.84375 / 764 is 1/25.6 = 5/128 exactly,
  // so Y is exact; X is the nearest float to px x 14.882798 / 512.
  return {static_cast<float>(px * static_cast<double>(kScaleWidth) / kInteriorWidth),
          static_cast<float>(py * static_cast<double>(kScaleHeight) / kInteriorHeight)};
}

std::optional<Event::Kind> ClickEventFor(ButtonAction action, int clicks) {
  // The toolkit counts presses in quick succession. An odd one starts a click that
  // its release completes; an even one is the second press of a double-click, which
  // acts at once, and its release makes no further click.
  const bool second_of_pair = clicks > 0 && clicks % 2 == 0;
  if (action == ButtonAction::kPress && second_of_pair) return Event::Kind::kDoubleClick;
  if (action == ButtonAction::kRelease && !second_of_pair) return Event::Kind::kClick;
  return std::nullopt;
}

}  // namespace sf
