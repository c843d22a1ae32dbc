// The colours of the viewport's sunken border and of its plain background. Kept apart
// from the backend so that the real-window tests check the screen against the same
// values without pulling in SDL or Xlib.
#pragma once

#include <cstdint>

namespace sf {

// 0x00RRGGBB, like the decoded frames.
inline constexpr std::uint32_t kBorderShadow = 0x808080;        // top and left, outer line
inline constexpr std::uint32_t kBorderDarkShadow = 0x404040;    // top and left, inner line
inline constexpr std::uint32_t kBorderHighlight = 0xFFFFFF;     // right and bottom, outer line
inline constexpr std::uint32_t kBorderLight = 0xD4D0C8;         // right and bottom, inner line
inline constexpr std::uint32_t kViewportBackground = 0xC0C0C0;  // the interior before a frame

}  // namespace sf
