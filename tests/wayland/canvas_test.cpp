// The Wayland window's canvas, where the program magnifies each frame pixel into a
// whole block itself: every placement, scale and clipping gives exactly the blocks a
// pixel-by-pixel magnification gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "window/wayland/wayland_impl.h"

namespace sf {
namespace {

TEST(Canvas, DrawsEachPicturePixelAsAWholeBlockWhereverThePictureLies) {
  // A picture whose every pixel differs, so that a pixel taken from the wrong place shows.
  constexpr int kWidth = 7, kHeight = 5;
  std::vector<std::uint32_t> picture(kWidth * kHeight);
  for (std::size_t i = 0; i < picture.size(); ++i)
    picture[i] = 0xff000000u | static_cast<std::uint32_t>(i + 1);

  struct Case {
    int x, y, scale;
  };
  // Inside the canvas, across each edge (as in a full screen smaller than the picture),
  // and wholly outside.
  for (const Case c : {Case{0, 0, 1}, Case{3, 2, 1}, Case{2, 1, 3}, Case{-4, -2, 3}, Case{10, 9, 2},
                       Case{-5, 3, 4}, Case{0, 0, 5}, Case{20, 0, 2}, Case{0, -30, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " x" << c.scale);
    constexpr std::uint32_t kBackground = 0xff123456;
    Canvas canvas;
    canvas.Resize(17, 13, kBackground);
    const Rect changed = canvas.Draw(picture, kWidth, kHeight, c.x, c.y, c.scale);
    int least_x = canvas.width, least_y = canvas.height, most_x = -1, most_y = -1;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        const int px = x - c.x, py = y - c.y;
        const bool inside = px >= 0 && py >= 0 && px < kWidth * c.scale && py < kHeight * c.scale;
        const std::uint32_t expected =
            inside ? picture[static_cast<std::size_t>(py / c.scale) * kWidth +
                             static_cast<std::size_t>(px / c.scale)]
                   : kBackground;
        ASSERT_EQ(canvas.pixels[static_cast<std::size_t>(y * canvas.width + x)], expected)
            << "at " << x << "," << y;
        if (inside) {
          least_x = std::min(least_x, x), least_y = std::min(least_y, y);
          most_x = std::max(most_x, x), most_y = std::max(most_y, y);
        }
      }
    }
    if (most_x < 0) {
      EXPECT_TRUE(changed.width <= 0 || changed.height <= 0);
    } else {
      EXPECT_EQ(changed.x, least_x);
      EXPECT_EQ(changed.y, least_y);
      EXPECT_EQ(changed.width, most_x - least_x + 1);
      EXPECT_EQ(changed.height, most_y - least_y + 1);
    }
  }
}

}  // namespace
}  // namespace sf
