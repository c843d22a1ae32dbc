// The committed frames judged from their decoded pixels, as a viewer sees them: each
// half holds the whole engine on black with a margin, the halves are one scene from
// two viewpoints with the right half's 13 to 29 pixels further left (more at the top
// than at the bottom) and no vertical offset, typically by the anaglyph's shift, and
// the parts have their colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frames/builtin_frames.h"
#include "tests/frames/stereo_measure.h"
#include "window/stereo.h"

namespace sf {
namespace {

using frames_test::Extent;

class committed_pictures : public testing::Test {
 protected:
  static void SetUpTestSuite() { frames_ = new std::vector<DecodedFrame>(DecodeBuiltinFrames()); }
  static void TearDownTestSuite() {
    delete frames_;
    frames_ = nullptr;
  }
  static const std::vector<std::uint32_t>& Pixels(int holder) {
    return (*frames_)[holder - 1].pixels;
  }

 private:
  static std::vector<DecodedFrame>* frames_;
};
std::vector<DecodedFrame>* committed_pictures::frames_ = nullptr;

TEST_F(committed_pictures, whole_engine_inside_each_half_on_black) {
  for (int holder = 1; holder <= 18; ++holder) {
    SCOPED_TRACE("Image" + std::to_string(holder));
    for (int half = 0; half < 2; ++half) {
      const Extent e = frames_test::ContentExtent(Pixels(holder), half);
      ASSERT_FALSE(e.empty());
      EXPECT_GE(e.left, 4);
      EXPECT_LE(e.right, 255 - 4);
      EXPECT_GE(e.top, 4);
      EXPECT_LE(e.bottom, 383 - 4);
      // Filling it well: most of the width and height.
      EXPECT_GE(e.right - e.left, 256 * 3 / 4);
      EXPECT_GE(e.bottom - e.top, 384 * 3 / 4);
    }
    const Extent left = frames_test::ContentExtent(Pixels(holder), 0);
    const Extent right = frames_test::ContentExtent(Pixels(holder), 1);
    EXPECT_NEAR(left.top, right.top, 1);
    EXPECT_NEAR(left.bottom, right.bottom, 1);
  }
}

TEST_F(committed_pictures, stereo_offset_grows_toward_the_top) {
  for (int holder = 1; holder <= 18; ++holder) {
    SCOPED_TRACE("Image" + std::to_string(holder));
    const Extent e = frames_test::ContentExtent(Pixels(holder), 0);
    ASSERT_FALSE(e.empty());
    const int band = (e.bottom - e.top) / 4;
    const frames_test::Offset top = frames_test::MeasureOffset(Pixels(holder), e.top, e.top + band);
    const frames_test::Offset bottom =
        frames_test::MeasureOffset(Pixels(holder), e.bottom - band - 16, e.bottom - 16);
    ASSERT_GE(top.blocks, 20);
    ASSERT_GE(bottom.blocks, 20);
    EXPECT_GE(top.leftward, 13);
    EXPECT_LE(top.leftward, 29);
    EXPECT_GE(bottom.leftward, 13);
    EXPECT_LE(bottom.leftward, 29);
    EXPECT_GT(top.leftward, bottom.leftward);
    EXPECT_EQ(top.vertical, 0);
    EXPECT_EQ(bottom.vertical, 0);
    // And nowhere in between does any part leave the range: the far end of the row or
    // the crankshaft's nose is where a too wide or badly placed spread would show.
    for (int y = e.top; y < e.bottom - 16; y += 32) {
      const frames_test::Offset strip = frames_test::MeasureOffset(Pixels(holder), y, y + 32);
      if (strip.blocks < 6) continue;
      EXPECT_GE(strip.leftward, 13) << "rows from " << y;
      EXPECT_LE(strip.leftward, 29) << "rows from " << y;
    }
  }
}

// The measurement the test above relies on, on a pair whose offset is known: the left
// half of a committed frame copied into the right half, moved left and down.
TEST_F(committed_pictures, offset_measure_finds_a_known_shift) {
  for (const auto& [left, down] : {std::pair{20, 0}, std::pair{14, 2}, std::pair{27, -1}}) {
    std::vector<std::uint32_t> pair = Pixels(1);
    for (int y = 0; y < frames_test::kHeight; ++y) {
      for (int x = 0; x < frames_test::kHalf; ++x) {
        const int from_x = x + left;
        const int from_y = y - down;
        const bool inside =
            from_x < frames_test::kHalf && from_y >= 0 && from_y < frames_test::kHeight;
        pair[y * frames_test::kWidth + frames_test::kHalf + x] =
            inside ? pair[from_y * frames_test::kWidth + from_x] : 0;
      }
    }
    const frames_test::Offset offset = frames_test::MeasureOffset(pair, 40, 340);
    EXPECT_EQ(offset.leftward, left);
    EXPECT_EQ(offset.vertical, down);
  }
}

// The anaglyph moves its views against each other by the frames' typical disparity, to
// put the engine's middle depth in the screen plane; frames rendered with another depth
// must bring a new shift with them.
TEST_F(committed_pictures, anaglyph_shift_is_the_typical_disparity) {
  std::vector<double> medians;
  for (int holder = 1; holder <= 18; ++holder) {
    const Extent e = frames_test::ContentExtent(Pixels(holder), 0);
    ASSERT_FALSE(e.empty());
    const frames_test::Offset whole = frames_test::MeasureOffset(Pixels(holder), e.top, e.bottom);
    ASSERT_GE(whole.blocks, 100) << "Image" << holder;
    // One shift suits every frame only if their middle depths agree.
    EXPECT_NEAR(whole.leftward, kAnaglyphShift, 1) << "Image" << holder;
    medians.push_back(whole.leftward);
  }
  std::sort(medians.begin(), medians.end());
  const double typical = (medians[8] + medians[9]) / 2;
  EXPECT_EQ(std::lround(typical), kAnaglyphShift) << "median of the frames' medians " << typical;
}

// Rough colour classes: enough to tell tan parts, green liners (lit outside, darker
// inside) and grey metal apart on a black ground.
struct ColourCounts {
  int tan = 0, light_green = 0, dark_green = 0, grey = 0;
};

ColourCounts CountColours(const std::vector<std::uint32_t>& pixels, int half) {
  ColourCounts c;
  for (int y = 0; y < frames_test::kHeight; ++y) {
    for (int x = half * frames_test::kHalf; x < (half + 1) * frames_test::kHalf; ++x) {
      const std::uint32_t p = pixels[y * frames_test::kWidth + x];
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      if (r > 110 && r > g + 12 && g > b + 20) ++c.tan;
      if (g > r + 40 && g > b + 40) (g >= 110 ? c.light_green : c.dark_green)++;
      if (r > 90 && std::abs(r - g) < 10 && std::abs(g - b) < 14) ++c.grey;
    }
  }
  return c;
}

TEST_F(committed_pictures, parts_have_their_colours) {
  const int share = 256 * 384 / 100;  // one per cent of a half
  for (int holder = 1; holder <= 18; ++holder) {
    SCOPED_TRACE("Image" + std::to_string(holder));
    for (int half = 0; half < 2; ++half) {
      const ColourCounts c = CountColours(Pixels(holder), half);
      EXPECT_GE(c.tan, 10 * share) << "pistons and yokes";
      EXPECT_GE(c.light_green, share / 2) << "liners";
      EXPECT_GE(c.dark_green, share) << "liners' insides";
      EXPECT_GE(c.grey, share) << "crankshaft";
    }
  }
}

}  // namespace
}  // namespace sf
