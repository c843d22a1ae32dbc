// The automatic scale: the density's, or the largest below it that fits.
#include "window/fit_scale.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "window/viewport.h"

namespace sf {
namespace {

TEST(fit_scale_test, the_largest_scale_up_to_the_densitys_that_fits) {
  constexpr int w = kClientWidth, h = kClientHeight;  // 516 x 386
  struct Case {
    double dpi;
    ScreenSize area;
    ScreenSize frame;
    int scale;
  };
  const Case cases[] = {
      {96, {4000, 3000}, {}, 1},  // room never raises the density's scale
      {192, {2048, 1536}, {}, 2},
      {192, {800, 600}, {}, 1},
      {192, {2 * w, 2 * h}, {}, 2},  // exactly the window
      {192, {2 * w - 1, 2 * h}, {}, 1},
      {192, {2 * w, 2 * h - 1}, {}, 1},
      {192, {2 * w + 16, 2 * h + 80}, {16, 80}, 2},  // exactly the window in its frame
      {192, {2 * w + 16, 2 * h + 79}, {16, 80}, 1},
      {192, {2 * w + 15, 2 * h + 80}, {16, 80}, 1},
      {288, {2560, 1440}, {}, 3},
      {288, {1400, 1100}, {}, 2},  // one step down
      {288, {800, 600}, {}, 1},    // all the way down
      {480, {8000, 6000}, {}, 3},  // the table's largest, however dense the screen
      {192, {0, 0}, {}, 1},
      {192, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, 1},  // a frame beyond reason fits nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitScale(c.dpi, c.area, c.frame), c.scale)
        << c.dpi << " dpi, area " << c.area.width << " x " << c.area.height << ", frame "
        << c.frame.width << " x " << c.frame.height;
  }
}

TEST(fit_scale_test, filling_takes_the_largest_whole_scale_the_room_holds) {
  constexpr int w = kClientWidth, h = kClientHeight;
  const std::pair<ScreenSize, int> cases[] = {
      {{1122, 2400}, 2},                               // a phone in portrait: the width decides
      {{3 * w, 3 * h}, 3},                             // exactly
      {{3 * w - 1, 3 * h}, 2},                         // a pixel short either way
      {{3 * w, 3 * h - 1}, 2}, {{100000, 100000}, 8},  // no more than --scale takes
      {{300, 200}, 1},                                 // smaller than the picture: still shown
  };
  for (const auto& [area, scale] : cases)
    EXPECT_EQ(FillScale(area), scale) << area.width << " x " << area.height;
}

}  // namespace
}  // namespace sf
