// The arithmetic that keeps every frame pixel a whole block of device pixels at the
// compositor's scale, whole or fractional: the viewer's own scale at each, the
// surface's logical size, the buffer's device pixels and how the buffer is mapped.
#include "window/wayland/surface_scale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "window/command_line.h"
#include "window/viewport.h"

namespace sf {
namespace {

TEST(SurfaceScale, TheBufferIsTheDevicePixelsTheSurfaceCovers) {
  struct Case {
    int scale;  // in 120ths
    bool fractional;
    int viewer_scale;  // what the viewer picks at the density the scale gives
    SurfaceLayout layout;
  };
  const Case cases[] = {
      {120, false, 1, {516, 386, 516, 386, 1, false}},
      {240, false, 2, {516, 386, 1032, 772, 2, false}},
      {120, true, 1, {516, 386, 516, 386, 1, true}},
      // 516 / 1.25 = 412.8: 413 logical pixels cover 516.25 device pixels, rounded 516.
      {150, true, 1, {413, 309, 516, 386, 1, true}},
      // 772 / 1.5 = 514.67: 514 would cover only 771, so 515 covers 772.5, rounded
      // up to 773, a blank row below the window.
      {180, true, 2, {688, 515, 1032, 773, 1, true}},
      {210, true, 2, {590, 441, 1033, 772, 1, true}},
      {240, true, 2, {516, 386, 1032, 772, 1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "scale " << c.scale / 120.0 << (c.fractional ? " fractional" : " whole"));
    const int viewer_scale = ScaleForDpi(DpiAtScale(c.scale));
    EXPECT_EQ(viewer_scale, c.viewer_scale);
    const int width = kClientWidth * viewer_scale, height = kClientHeight * viewer_scale;
    const SurfaceLayout got = LayoutForWindow(width, height, c.scale, c.fractional);
    EXPECT_EQ(got.logical_width, c.layout.logical_width);
    EXPECT_EQ(got.logical_height, c.layout.logical_height);
    EXPECT_EQ(got.buffer_width, c.layout.buffer_width);
    EXPECT_EQ(got.buffer_height, c.layout.buffer_height);
    EXPECT_EQ(got.buffer_scale, c.layout.buffer_scale);
    EXPECT_EQ(got.viewport, c.layout.viewport);
    // The compositor shows the surface on this many device pixels (halves rounded up):
    // exactly the buffer's, so it copies it one to one, never resampled.
    const double scale = c.scale / 120.0;
    EXPECT_EQ(std::floor(got.logical_width * scale + 0.5), got.buffer_width);
    EXPECT_EQ(std::floor(got.logical_height * scale + 0.5), got.buffer_height);
    // The whole window, and at most a pixel more.
    EXPECT_GE(got.buffer_width, width);
    EXPECT_GE(got.buffer_height, height);
    EXPECT_LE(got.buffer_width, width + 1);
    EXPECT_LE(got.buffer_height, height + 1);
  }
}

TEST(SurfaceScale, ASizeGivenInLogicalPixelsIsCoveredWhole) {
  // Full screen on a 1280 x 800 desktop: its device pixels, whatever the scale.
  struct Case {
    int scale;
    bool fractional;
    int buffer_width, buffer_height, buffer_scale;
  };
  const Case cases[] = {
      {120, false, 1280, 800, 1}, {240, false, 2560, 1600, 2}, {150, true, 1600, 1000, 1},
      {180, true, 1920, 1200, 1}, {210, true, 2240, 1400, 1},
  };
  for (const Case& c : cases) {
    const SurfaceLayout got = LayoutForLogicalSize(1280, 800, c.scale, c.fractional);
    EXPECT_EQ(got.logical_width, 1280);
    EXPECT_EQ(got.buffer_width, c.buffer_width) << c.scale;
    EXPECT_EQ(got.buffer_height, c.buffer_height) << c.scale;
    EXPECT_EQ(got.buffer_scale, c.buffer_scale) << c.scale;
  }
}

TEST(SurfaceScale, AWholeScaleThatDoesNotDivideTheWindowLeavesABlankEdge) {
  // --scale 3 on an output at 4: 1158 / 4 is not whole, so the surface is a little taller.
  const SurfaceLayout got = LayoutForWindow(1548, 1158, 480, false);
  EXPECT_EQ(got.logical_width, 387);
  EXPECT_EQ(got.logical_height, 290);
  EXPECT_EQ(got.buffer_height, 1160);
  EXPECT_EQ(got.buffer_scale, 4);
}

}  // namespace
}  // namespace sf
