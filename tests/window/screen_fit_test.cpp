// The automatic scale gives way where the one the desktop's density asks for cannot be
// had: a screen or work area too small for the window at it, or no RENDER to magnify
// the frames with. The window then comes up at the largest scale that works, never
// refusing to start.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/window/viewer_fixture.h"

namespace sf {
namespace {

struct Screen {
  const char* name;
  std::vector<std::string> server;  // Xvfb's extra arguments; its screen is 2048 x 1536
  int dpi;
  std::vector<std::pair<std::string, std::vector<long>>> root;  // as a window manager sets them
  bool render_library_broken;
  int scale;  // the one expected
};

void PrintTo(const Screen& screen, std::ostream* os) {
  *os << screen.name;
}

class ViewerOnAScreen : public ViewerTest, public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    const Screen& screen = GetParam();
    StartServer(screen.server);
    x_->SetResources("Xft.dpi:\t" + std::to_string(screen.dpi) + "\n");
    for (const auto& [property, values] : screen.root)
      x_->SetRootCardinals(property, values);
    StartViewer({}, {screen.render_library_broken ? broken_.Environment() : "LD_LIBRARY_PATH"});
    scale_ = screen.scale;
    AdoptViewerWindow();
  }

  BrokenExtensionLibraries broken_;
};

TEST_P(ViewerOnAScreen, TakesTheLargestScaleThatWorks) {
  EXPECT_EQ(x_->Size(window_), std::make_pair(kClientWidth * scale_, kClientHeight * scale_));
  // Shown() knows a frame only if each of its pixels is a scale_ x scale_ block.
  const std::vector<int> frames = Watch(4);
  ASSERT_EQ(frames.size(), 4u) << "the picture does not run at scale " << scale_
                               << "; stderr: " << viewer_->StandardError();
  for (int frame : frames)
    EXPECT_TRUE(frame >= 0 || frame == kBackground) << "not a built-in frame";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerOnAScreen,
    ::testing::Values(
        // 1032 x 772 at scale 2 would put its right and bottom edges off screen.
        Screen{"SmallScreenAt192Dpi", {"-screen", "0", "800x600x24"}, 192, {}, false, 1},
        // Scale 3 fits the screen and desktop 0's work area, not the current one's.
        Screen{"WorkAreaOfTheCurrentDesktop",
               {},
               288,
               {{"_NET_CURRENT_DESKTOP", {1}},
                {"_NET_WORKAREA", {0, 0, 2048, 1536, 0, 40, 1400, 1100}}},
               false,
               2},
        Screen{"RenderLibraryBrokenAt192Dpi", {}, 192, {}, true, 1},
        Screen{"ServerWithoutRenderAt192Dpi", {"-extension", "RENDER"}, 192, {}, false, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With a window manager that tells its frame before the window is mapped, that frame
// decides, not the allowance made for one that does not: on this screen scale 2 fits
// with Openbox's title bar and borders, not with the allowance's.
TEST(ViewerWithAWindowManager, FitsItsRealFrame) {
  const auto openbox = OnPath("openbox");
  if (!openbox) GTEST_SKIP() << "openbox is not installed";
  Xvfb xvfb({"-screen", "0", "1100x830x24"});
  XClient x(xvfb.display_name());
  x.SetResources("Xft.dpi:\t192\n");
  Process manager(*openbox, {"DISPLAY=" + xvfb.display_name()});
  // Asked as the viewer will ask it: once it answers, it answers the viewer too.
  const auto frame = x.RequestFrameExtents(30s);
  ASSERT_TRUE(frame) << "openbox does not tell its frame; stderr: " << manager.StandardError();
  ASSERT_LE(kClientHeight * 2 + frame->second, 830) << "this screen is too small for the case";

  Process viewer(SF_VIEWER_PATH, {"DISPLAY=" + xvfb.display_name()});
  const auto window = x.FindWindow(kWindowTitle, 30s);
  ASSERT_TRUE(window) << viewer.StandardError();
  EXPECT_EQ(x.Size(*window), std::make_pair(kClientWidth * 2, kClientHeight * 2));
}

}  // namespace
}  // namespace sf
