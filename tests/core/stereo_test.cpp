// The stereo modes' transforms on small, telling frames.
#include "window/stereo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "window/command_line.h"
#include "window/viewport.h"

namespace sf {
namespace {

constexpr int kView = kFrameWidth / 2;

// A pair whose right eye's view (the left half) is `right_eye` and whose left eye's
// view is `left_eye`, with one marked pixel in each view to show where it went.
DecodedFrame Pair(std::uint32_t right_eye, std::uint32_t left_eye) {
  DecodedFrame frame;
  frame.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x)
      frame.pixels[static_cast<std::size_t>(y) * kFrameWidth + x] =
          x < kView ? right_eye : left_eye;
  }
  frame.pixels[10 * kFrameWidth + 3] = 0x010203;          // in the right eye's view
  frame.pixels[10 * kFrameWidth + kView + 3] = 0x040506;  // in the left eye's view
  return frame;
}

std::uint32_t At(const DecodedFrame& frame, int x, int y) {
  return frame.pixels[static_cast<std::size_t>(y) * kFrameWidth + x];
}

TEST(stereo_test, side_by_side_and_single_views_move_whole_views) {
  const DecodedFrame pair = Pair(0x112233, 0x445566);
  struct Case {
    StereoMode mode;
    std::uint32_t left_edge, centre, right_edge;  // x = 0, 256, 511 on row 200
    int right_eye_mark_x, left_eye_mark_x;        // where the marks land, -1 nowhere
  };
  const Case cases[] = {
      {StereoMode::kCross, 0x112233, 0x445566, 0x445566, 3, kView + 3},
      {StereoMode::kParallel, 0x445566, 0x112233, 0x112233, kView + 3, 3},
      {StereoMode::kLeft, 0x000000, 0x445566, 0x000000, -1, kView / 2 + 3},
      {StereoMode::kRight, 0x000000, 0x112233, 0x000000, kView / 2 + 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StereoModeName(c.mode));
    const DecodedFrame shown = ShowInMode(pair, c.mode);
    ASSERT_EQ(shown.pixels.size(), pair.pixels.size());
    EXPECT_EQ(At(shown, 0, 200), c.left_edge);
    EXPECT_EQ(At(shown, kView, 200), c.centre);
    EXPECT_EQ(At(shown, kFrameWidth - 1, 200), c.right_edge);
    if (c.right_eye_mark_x >= 0) {
      EXPECT_EQ(At(shown, c.right_eye_mark_x, 10), 0x010203u);
    }
    if (c.left_eye_mark_x >= 0) {
      EXPECT_EQ(At(shown, c.left_eye_mark_x, 10), 0x040506u);
    }
  }
}

TEST(stereo_test, anaglyph_takes_red_from_the_left_eye_and_cyan_from_the_right) {
  struct Case {
    std::uint32_t right_eye, left_eye, shown;
  };
  const Case cases[] = {
      {0x000000, 0xFFFFFF, 0xFF0000},  // only the left eye sees light: red
      {0xFFFFFF, 0x000000, 0x00FFFF},  // only the right eye: cyan
      {0x000000, 0x000000, 0x000000},
      {0x808080, 0x808080, 0x808080},  // grey in both views stays grey
  };
  for (const Case& c : cases) {
    const DecodedFrame shown = ShowInMode(Pair(c.right_eye, c.left_eye), StereoMode::kAnaglyph);
    EXPECT_EQ(At(shown, kView, 200), c.shown) << std::hex << c.right_eye << " " << c.left_eye;
    EXPECT_EQ(At(shown, kView / 2 - 1, 200), 0u) << "black beside the view";
    EXPECT_EQ(At(shown, kView / 2 + kView, 200), 0u) << "black beside the view";
  }
}

// The non-black pixels of row `y`, as (column, colour), left to right.
std::vector<std::pair<int, std::uint32_t>> LitOnRow(const DecodedFrame& frame, int y) {
  std::vector<std::pair<int, std::uint32_t>> lit;
  for (int x = 0; x < kFrameWidth; ++x) {
    if (At(frame, x, y) != 0) lit.emplace_back(x, At(frame, x, y));
  }
  return lit;
}

// A black pair with one white point on row 200 in each view: at `right_eye_x` in the
// right eye's view and `right_eye_x - disparity` in the left eye's, as a part lies at
// that depth in the built-in frames.
DecodedFrame PointAt(int right_eye_x, int disparity) {
  DecodedFrame frame;
  frame.pixels.assign(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, 0);
  frame.pixels[200 * kFrameWidth + right_eye_x] = 0xFFFFFF;
  frame.pixels[200 * kFrameWidth + kView + right_eye_x - disparity] = 0xFFFFFF;
  return frame;
}

TEST(stereo_test, anaglyph_puts_the_typical_depth_in_the_screen_plane) {
  constexpr int kX = 100;
  // A point at the frames' typical disparity: both eyes see it in one white column, and
  // it fuses where the two images' midpoint lay before the views were moved.
  const auto fused = LitOnRow(ShowInMode(PointAt(kX, kAnaglyphShift), StereoMode::kAnaglyph), 200);
  ASSERT_EQ(fused.size(), 1u);
  EXPECT_EQ(fused[0].second, 0xFFFFFFu);
  const int at = fused[0].first;
  EXPECT_NEAR(at, kView / 2.0 + kX - kAnaglyphShift / 2.0, 0.5);

  // Nearer and farther points split into cyan (right eye) and red (left eye) images:
  // red to the right of cyan stands in front of the screen, to the left behind it.
  struct Case {
    int disparity;
    std::vector<std::pair<int, std::uint32_t>> lit;
  };
  const Case cases[] = {
      {0, {{at, 0x00FFFF}, {at + kAnaglyphShift, 0xFF0000}}},
      {kAnaglyphShift - 5, {{at, 0x00FFFF}, {at + 5, 0xFF0000}}},
      {kAnaglyphShift + 5, {{at - 5, 0xFF0000}, {at, 0x00FFFF}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LitOnRow(ShowInMode(PointAt(kX, c.disparity), StereoMode::kAnaglyph), 200), c.lit)
        << "disparity " << c.disparity;
  }
}

TEST(stereo_test, anaglyph_columns_without_a_partner_are_black) {
  // Whatever lies in only one view, the picture is the columns both views cover,
  // kAnaglyphShift narrower than a view, in the middle of the frame.
  struct Case {
    std::uint32_t right_eye, left_eye;
  };
  const Case cases[] = {{0x808080, 0x808080}, {0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.right_eye << " " << c.left_eye);
    const DecodedFrame shown = ShowInMode(Pair(c.right_eye, c.left_eye), StereoMode::kAnaglyph);
    const auto lit = LitOnRow(shown, 200);
    ASSERT_FALSE(lit.empty());
    const int first = lit.front().first, last = lit.back().first;
    EXPECT_EQ(static_cast<int>(lit.size()), last - first + 1) << "no gaps";
    EXPECT_EQ(last - first + 1, kView - kAnaglyphShift);
    EXPECT_LE(std::abs(first - (kFrameWidth - 1 - last)), 1)
        << "margins " << first << ", " << kFrameWidth - 1 - last;
  }
}

TEST(stereo_test, every_mode_by_its_name_and_in_f2_order) {
  const std::vector<std::string_view> names = {"cross",
                                               "parallel",
                                               "anaglyph",
                                               "anaglyph-gray",
                                               "green-magenta",
                                               "amber-blue",
                                               "left",
                                               "right",
                                               "wiggle",
                                               "rows",
                                               "columns",
                                               "checkerboard",
                                               "side-by-side-half",
                                               "top-bottom-half"};
  ASSERT_EQ(StereoModes().size(), names.size());
  StereoMode mode = StereoMode::kCross;
  for (std::string_view name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(StereoModeName(mode), name);
    EXPECT_EQ(StereoModeNamed(name), mode);
    EXPECT_EQ(StereoModeAfter(StereoModeAfter(mode), -1), mode);
    const std::string_view args[] = {"--stereo", name};
    const auto parsed = ParseCommandLine(args);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    EXPECT_EQ(std::get<CommandLine>(parsed).stereo, mode);
    mode = StereoModeAfter(mode);
  }
  EXPECT_EQ(mode, StereoMode::kCross) << "round the end";
  EXPECT_EQ(StereoModeAfter(StereoMode::kCross, -1), StereoMode::kTopBottomHalf);
  EXPECT_EQ(StereoModeAfter(StereoMode::kRight, -16), StereoMode::kAmberBlue);
  EXPECT_EQ(StereoModeNamed("Cross"), std::nullopt);
  EXPECT_EQ(StereoModeNamed("side-by-side"), std::nullopt);
}

}  // namespace
}  // namespace sf
