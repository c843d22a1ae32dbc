// The pictures platform-probe draws, made alike on both sides: on Windows to draw them,
// on Linux to compare the screen with. Every pixel of the large one differs from every
// other, so a picture drawn a pixel off, cut short or stretched shows.
#pragma once

#include <cstdint>

#include "frames/builtin_frames.h"

namespace sf::probe {

// As large as a picture woven at scale 2 (512 x 384 at twice the size), drawn at
// scale 1.
constexpr int kLargeWidth = 1024, kLargeHeight = 768;
// Of no size the viewer uses, drawn at scale 3 beside it.
constexpr int kSmallWidth = 37, kSmallHeight = 23, kSmallScale = 3;
constexpr int kSmallX = kLargeWidth + 6, kSmallY = 4;
constexpr int kClientWidth = kSmallX + kSmallWidth * kSmallScale + 6, kClientHeight = 780;

inline std::uint32_t LargePixel(int x, int y) {
  return static_cast<std::uint32_t>((((x >> 8) << 4 | (y >> 8)) << 16) | (x & 0xFF) << 8 |
                                    (y & 0xFF));
}
inline std::uint32_t SmallPixel(int x, int y) {
  return static_cast<std::uint32_t>((x * 6) << 16 | (y * 10) << 8 | 0x80);
}

template <class Pixel>
DecodedFrame MakePicture(int width, int height, Pixel pixel) {
  DecodedFrame picture;
  picture.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.pixels.push_back(pixel(x, y));
  }
  return picture;
}

}  // namespace sf::probe
