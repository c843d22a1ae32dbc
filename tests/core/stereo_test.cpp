// The stereo modes' transforms on small, telling frames.
#include "window/stereo.h"

#include <gtest/gtest.h>

#include <cstdint>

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

TEST(stereo_test, mode_names_on_the_command_line) {
  for (StereoMode mode : {StereoMode::kCross, StereoMode::kParallel, StereoMode::kAnaglyph,
                          StereoMode::kLeft, StereoMode::kRight}) {
    const std::string name(StereoModeName(mode));
    EXPECT_EQ(StereoModeNamed(name), mode);
    const std::string_view args[] = {"--stereo", name};
    const auto parsed = ParseCommandLine(args);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << name;
    EXPECT_EQ(std::get<CommandLine>(parsed).stereo, mode);
  }
  EXPECT_EQ(StereoModeNamed("Cross"), std::nullopt);
  const std::string_view missing[] = {"--stereo"};
  EXPECT_EQ(std::get<std::string>(ParseCommandLine(missing)),
            "--stereo takes cross, parallel, anaglyph, left or right; none given");
}

}  // namespace
}  // namespace sf
