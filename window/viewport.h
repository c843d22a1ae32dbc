// The window's fixed description: title, geometry and the viewport's coordinate
// scale. Shared by every backend so that none of them can drift from the others.
#pragma once

#include <optional>

#include "engine/frame_format.h"  // kFrameWidth, kFrameHeight
#include "window/event.h"

namespace sf {

inline constexpr char kWindowTitle[] =
    "ZAV Straight Four             Use: SpaceBar + - / * mouse , .        ESC to Quit";

inline constexpr int kClientWidth = 516;  // client area, fixed size
inline constexpr int kClientHeight = 386;
inline constexpr int kViewportOuterWidth = 516;        // at client (0, 0); its lower part lies
inline constexpr int kViewportOuterHeight = 768;       // outside the window
inline constexpr int kViewportBorder = 2;              // sunken 3-D border on every side
inline constexpr int kInteriorLeft = kViewportBorder;  // client position of the interior
inline constexpr int kInteriorTop = kViewportBorder;
inline constexpr int kInteriorWidth = kViewportOuterWidth - 2 * kViewportBorder;    // 512
inline constexpr int kInteriorHeight = kViewportOuterHeight - 2 * kViewportBorder;  // 764

struct ViewportPoint {
  float x;
  float y;
};

// The pointer position reported to the handlers for pixel (px, py) relative to the
// interior's top-left corner (negative outside it, while a drag holds the capture).
ViewportPoint ToViewport(int px, int py);

// Which handler event a press or release of the primary button makes, given the
// toolkit's running click count (1 for a single click, 2 for the second of a
// double-click, and so on). Nothing for the others.
enum class ButtonAction { kPress, kRelease };
std::optional<Event::Kind> ClickEventFor(ButtonAction action, int clicks);

}  // namespace sf
