// How the viewport looks around and before its picture: the sunken border and the plain
// background. Every backend draws exactly these, and the real-window tests check the
// screen against the same values.
#pragma once

#include <array>
#include <cstdint>

#include "window/viewport.h"

namespace sf {

// 0x00RRGGBB, like the decoded frames.
inline constexpr std::uint32_t kBorderShadow = 0x808080;        // top and left, outer line
inline constexpr std::uint32_t kBorderDarkShadow = 0x404040;    // top and left, inner line
inline constexpr std::uint32_t kBorderHighlight = 0xFFFFFF;     // right and bottom, outer line
inline constexpr std::uint32_t kBorderLight = 0xD4D0C8;         // right and bottom, inner line
inline constexpr std::uint32_t kViewportBackground = 0xC0C0C0;  // the interior before a frame

struct Rect {
  int x, y, width, height;  // in client pixels
};

struct BorderLine {
  std::uint32_t colour;
  Rect rect;
};

// A sunken edge: light from the top left, so the top and left lines are in shadow.
// Drawn in this order, the right-hand lines own the top-right corner. The viewport
// runs on below the client area, so its bottom lines are never seen and not drawn.
inline constexpr std::array<BorderLine, 6> kBorderLines{{
    {kBorderShadow, {0, 0, kViewportOuterWidth - 1, 1}},
    {kBorderShadow, {0, 0, 1, kClientHeight}},
    {kBorderDarkShadow, {1, 1, kViewportOuterWidth - 3, 1}},
    {kBorderDarkShadow, {1, 1, 1, kClientHeight - 1}},
    {kBorderHighlight, {kViewportOuterWidth - 1, 0, 1, kClientHeight}},
    {kBorderLight, {kViewportOuterWidth - 2, 1, 1, kClientHeight - 1}},
}};

// The part of the interior inside the client area: where a frame shows.
inline constexpr Rect kVisibleInterior{kInteriorLeft, kInteriorTop, kInteriorWidth,
                                       kClientHeight - kInteriorTop};
static_assert(kVisibleInterior.height == kFrameHeight, "a frame fills the visible interior");

}  // namespace sf
