// The Wayland window's canvas, where the program magnifies each frame pixel into a
// whole block itself: every placement, scale and clipping gives exactly the blocks a
// pixel-by-pixel magnification gives. And a buffer taken again for the next frame,
// brought up to date only where it is behind and the frame drew nothing.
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
    // Inside rows a pixel longer than the canvas, as a window in a buffer a pixel wider.
    constexpr int kStride = 18;
    std::vector<std::uint32_t> pixels(kStride * 13, kBackground);
    const Canvas canvas{pixels.data(), 17, 13, kStride};
    const Rect changed = canvas.Draw(picture, kWidth, kHeight, c.x, c.y, c.scale);
    int least_x = canvas.width, least_y = canvas.height, most_x = -1, most_y = -1;
    for (int y = 0; y < canvas.height; ++y) {
      ASSERT_EQ(pixels[static_cast<std::size_t>(y * kStride + 17)], kBackground)
          << "beyond the canvas, row " << y;
      for (int x = 0; x < canvas.width; ++x) {
        const int px = x - c.x, py = y - c.y;
        const bool inside = px >= 0 && py >= 0 && px < kWidth * c.scale && py < kHeight * c.scale;
        const std::uint32_t expected =
            inside ? picture[static_cast<std::size_t>(py / c.scale) * kWidth +
                             static_cast<std::size_t>(px / c.scale)]
                   : kBackground;
        ASSERT_EQ(pixels[static_cast<std::size_t>(y * kStride + x)], expected)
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

TEST(CatchUp, CopiesWhatIsBehindAndNothingDrawnSince) {
  constexpr int kWidth = 6, kHeight = 5;
  constexpr std::uint32_t kBlank = 0xb1a4c;
  std::vector<std::uint32_t> newest(kWidth * kHeight);
  for (std::size_t i = 0; i < newest.size(); ++i)
    newest[i] = 0x100 + static_cast<std::uint32_t>(i);

  struct Case {
    const char* what;
    Rect stale;
    std::vector<Rect> drawn;
    bool from_newest;
  };
  const Case cases[] = {
      {"all behind, nothing drawn", {0, 0, kWidth, kHeight}, {}, true},
      {"nothing shown yet: blank", {0, 0, kWidth, kHeight}, {{1, 1, 2, 2}}, false},
      {"a part behind, drawn over in places",
       {1, 1, 4, 3},
       {{0, 0, 2, 2}, {3, 2, 5, 1}, {2, 3, 1, 1}},
       true},
      {"drawn spans overlapping, in no order",
       {0, 0, kWidth, kHeight},
       {{3, 0, 2, 2}, {1, 0, 3, 5}, {2, 3, 1, 2}},
       true},
      {"behind beyond the edges", {-2, 3, 20, 9}, {{4, 4, 1, 1}}, true},
      {"all drawn over", {1, 1, 3, 3}, {{0, 0, kWidth, kHeight}}, true},
      {"nothing behind", {2, 2, 0, 0}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the frame drew, and what is left over from an older one, alike kept.
    std::vector<std::uint32_t> target(kWidth * kHeight);
    for (std::size_t i = 0; i < target.size(); ++i)
      target[i] = 0xd000 + static_cast<std::uint32_t>(i);
    const std::vector<std::uint32_t> before = target;
    CatchUp({target.data(), kWidth, kHeight, kWidth}, c.from_newest ? newest.data() : nullptr,
            c.stale, c.drawn, kBlank);
    const auto in = [](const Rect& r, int x, int y) {
      return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
    };
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        bool drawn = false;
        for (const Rect& r : c.drawn)
          drawn = drawn || in(r, x, y);
        const auto i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
        const std::uint32_t expected = !in(c.stale, x, y) || drawn ? before[i]
                                       : c.from_newest             ? newest[i]
                                                                   : kBlank;
        ASSERT_EQ(target[i], expected) << "at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace sf
