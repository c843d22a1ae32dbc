// The stereo modes in the real window: each shows exactly its transform of the built-in
// frames, and the keys and the hand-crank step the same frames in every mode.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/viewer_fixture.h"
#include "window/stereo.h"

namespace sf {
namespace {

class StereoViewerTest : public ViewerTest, public ::testing::WithParamInterface<StereoMode> {
 protected:
  void SetUp() override {
    catalog_ = &CatalogIn(GetParam());
    StartServer();
    StartViewer({"--stereo", std::string(StereoModeName(GetParam()))});
    AdoptViewerWindow();
  }
};

TEST_P(StereoViewerTest, ShowsTheModesFramesAndStepsAsEver) {
  // Shown() knows only this mode's frames: anything else on screen is kUnknown.
  ExpectRun(+1, 4);

  Type(XK_asterisk);
  const int stopped = WaitStill();
  ASSERT_GE(stopped, 0);
  Type(XK_asterisk);
  EXPECT_EQ(WaitStill(), (stopped + 1) % kFrames);
  Type(XK_slash);
  EXPECT_EQ(WaitStill(), stopped);

  x_->MovePointer(window_, 100, 100);
  x_->Click();                         // hand-crank mode
  x_->MovePointer(window_, 100, 140);  // down: one ahead
  EXPECT_EQ(WaitStill(), (stopped + 1) % kFrames);
  x_->MovePointer(window_, 100, 120);  // up: one back
  EXPECT_EQ(WaitStill(), stopped);
}

INSTANTIATE_TEST_SUITE_P(Modes, StereoViewerTest,
                         ::testing::Values(StereoMode::kCross, StereoMode::kParallel,
                                           StereoMode::kAnaglyph, StereoMode::kLeft,
                                           StereoMode::kRight),
                         [](const ::testing::TestParamInfo<StereoMode>& param_info) {
                           return std::string(StereoModeName(param_info.param));
                         });

TEST(ViewerCommandLine, ABadStereoModeExitsWithCodeTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--stereo"}, {"--stereo", "hologram"}, {"--stereo=Cross"}}) {
    Process viewer(SF_VIEWER_PATH, {"DISPLAY"}, args);
    const auto status = viewer.Wait(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 2) << args.back();
    EXPECT_EQ(viewer.StandardError().rfind(
                  "straight-four: --stereo takes cross, parallel, anaglyph, anaglyph-gray, "
                  "green-magenta, amber-blue, left, right, wiggle, rows, columns, checkerboard, "
                  "side-by-side-half or top-bottom-half",
                  0),
              0u)
        << viewer.StandardError();
  }
}

}  // namespace
}  // namespace sf
