// The shared viewer over a recording platform, as a backend reports a new density or a
// new size to it: the window's scale and size, and full screen's layout at a scale the
// pictures cannot be drawn at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "recording_platform.h"
#include "window/viewer.h"
#include "window/viewport.h"

namespace sf {
namespace {

TEST(viewer_test, a_new_density_rescales_the_window_unless_told_or_unable_or_in_full_screen) {
  struct Case {
    const char* what;
    std::optional<int> option;
    bool can_scale;
    int scale;  // after the window reaches a 192-dpi screen
    std::string size;
  };
  const Case cases[] = {
      {"follows the density", std::nullopt, true, 2, "size 1032x772"},
      {"--scale wins", 3, true, 3, "size 1548x1158"},
      {"cannot draw at 2", std::nullopt, false, 1, "size 516x386"},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    FakeClock clock;
    if (!c.can_scale) platform.cannot_scale = "no RENDER";
    AnimationState state;
    Viewer viewer(platform, clock, state, {.scale = c.option});
    PlatformEvents& events = *platform.events;  // as a backend reports it
    // Asked before a move, the size is the one the viewer would want there.
    EXPECT_EQ(events.ClientSizeAt(192).width, kClientWidth * c.option.value_or(2)) << c.what;
    EXPECT_EQ(events.ClientSizeAt(96).height, kClientHeight * c.option.value_or(1)) << c.what;
    events.DensityChanged(192);
    EXPECT_EQ(viewer.scale(), c.scale) << c.what;
    EXPECT_EQ(platform.log.back(), c.size) << c.what;
  }

  // In full screen the picture keeps the screen's layout; the new scale is the window's
  // once full screen ends.
  RecordingPlatform platform;
  FakeClock clock;
  AnimationState state;
  Viewer viewer(platform, clock, state, {});
  PlatformEvents& events = *platform.events;
  events.Resized(1920, 1080, true);
  const std::size_t mark = platform.log.size();
  events.DensityChanged(192);
  EXPECT_EQ(From(platform.log, mark), std::vector<std::string>{}) << "no new size";
  EXPECT_EQ(viewer.scale(), 2);
  events.Resized(516, 386, false);
  EXPECT_EQ(platform.log.back(), "size 1032x772");
  EXPECT_EQ(viewer.scale(), 2);
}

TEST(viewer_test, full_screen_at_a_scale_that_cannot_be_drawn_centres_the_window_scale) {
  RecordingPlatform platform;
  FakeClock clock;
  platform.cannot_scale.emplace("no RENDER");
  AnimationState state;
  Viewer viewer(platform, clock, state, {});
  viewer.ShowFrame(viewer.HolderPicture(1));
  platform.at_pump[1] = [](PlatformEvents& events) {
    events.Resized(1920, 1080, true);
    // The picture's top-left pixel, at scale 1 in the middle of the screen.
    events.Press(kLeftButton, 704, 348, 1, std::chrono::milliseconds(0));
    events.Release(kLeftButton, 704, 348);
  };
  const std::size_t mark = platform.log.size();
  viewer.PumpEvents();
  EXPECT_EQ(viewer.scale(), 1);
  const std::vector<std::string> painted = From(platform.log, mark);
  EXPECT_NE(std::find(painted.begin(), painted.end(), "draw 101 at 704,348 x1"), painted.end());
  EXPECT_NE(std::find(painted.begin(), painted.end(), "fill 000000 0,0 1920x348"), painted.end());
  EXPECT_NE(std::find(painted.begin(), painted.end(), "fill 808080 702,346 515x1"), painted.end())
      << "the border round it";
  EXPECT_EQ(state.nm, 1) << "a click on the picture";
}

}  // namespace
}  // namespace sf
