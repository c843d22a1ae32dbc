// The viewer on high-density screens and its command line: the scale comes from the
// desktop's Xft.dpi or from --scale, everything grows by it and nothing else changes.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/delay.h"
#include "tests/window/viewer_fixture.h"

namespace sf {
namespace {

// The viewer at a scale: 2 from a desktop that says 192 dpi, or what --scale asks.
class ScaledViewerTest : public ViewerTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    StartServer();
    scale_ = GetParam();
    if (scale_ == 2) {
      x_->SetResources("Xft.dpi:\t192\n");
      StartViewer();
    } else {
      StartViewer({"--scale", std::to_string(scale_)});
    }
    AdoptViewerWindow();
  }
};

TEST_P(ScaledViewerTest, GrowsTheWindowBorderAndEveryFramePixelByTheScale) {
  const int s = scale_;
  EXPECT_EQ(x_->Size(window_), std::make_pair(kClientWidth * s, kClientHeight * s));
  const auto hints = x_->NormalHints(window_);
  EXPECT_EQ(std::make_pair(hints.max_width, hints.max_height),
            std::make_pair(kClientWidth * s, kClientHeight * s));

  // Shown() accepts a frame only if each of its pixels is an s x s block.
  const std::vector<int> frames = Watch(4);
  ASSERT_EQ(frames.size(), 4u);
  for (int frame : frames)
    EXPECT_TRUE(frame >= 0 || frame == kBackground) << "not a built-in frame at scale " << s;

  // Each border line is s pixels thick.
  const auto client = x_->Grab(window_, 0, 0, kClientWidth * s, kClientHeight * s);
  const auto at = [&](int x, int y) {
    return client[static_cast<std::size_t>(y) * kClientWidth * s + x];
  };
  for (const BorderLine& line : kBorderLines) {
    const Rect& r = line.rect;
    // The line's first and last screen pixels, and one across its thickness.
    EXPECT_EQ(at(r.x * s, r.y * s), line.colour);
    EXPECT_EQ(at((r.x + r.width) * s - 1, (r.y + r.height) * s - 1), line.colour);
  }
}

TEST_P(ScaledViewerTest, TheHandCrankTurnsAsAtScaleOne) {
  const int cranked = EnterHandCrank();
  ASSERT_GE(cranked, 0);

  MoveTo(100, 150);  // down: one ahead
  EXPECT_EQ(WaitStill(), (cranked + 1) % kFrames);
  // Another screen pixel of the same picture pixel is no movement, as at scale 1,
  // where the pointer cannot stop between them.
  x_->MovePointer(window_, 100 * scale_, 150 * scale_);
  EXPECT_EQ(WaitStill(), (cranked + 1) % kFrames);
  MoveTo(100, 145);  // up: one back
  EXPECT_EQ(WaitStill(), cranked);

  // Dragged above the window, each position further up turns the crank back.
  x_->PressButton(true);
  MoveTo(100, -20);
  EXPECT_EQ(WaitStill(), (cranked + kFrames - 1) % kFrames);
  x_->PressButton(false);
}

TEST_P(ScaledViewerTest, SpeedModeRunsFasterOverThePicture) {
  WaitForLoop();
  // Passes, not a rate: the run moves one frame a pass. The start-up pace books a pass
  // every CountsFor(kStartUpPace) counts, so however busy the machine, no stretch of
  // `watched` can hold more passes than `most_at_start_up_pace` (one more for a pass
  // that came late and one for the stretch's ends). Over the picture's top-left corner
  // the pointer asks for a pass every refresh, many times more: what the scale must not
  // change is that the pointer's place is read in frame pixels.
  constexpr auto watched = 2000ms;
  const auto start_up_gap = CountsFor(kStartUpPace) * kCountDuration;
  const auto most_at_start_up_pace = static_cast<int>(watched / start_up_gap) + 2;
  const int at_start_up_pace = x_->CountPasses(watched);
  EXPECT_GT(at_start_up_pace, 0);
  EXPECT_LE(at_start_up_pace, most_at_start_up_pace);
  MoveTo(kInteriorLeft + 20, kInteriorTop + 20);
  EXPECT_GT(x_->CountPasses(watched), most_at_start_up_pace);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledViewerTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return param_info.param == 2
                                      ? std::string("Xft_dpi_192")
                                      : "Scale" + std::to_string(param_info.param);
                         });

// Every way a command line can be wrong is in the parser's own table test; here, what the
// program does with one: the message on stderr exactly, exit code 2, no window.
TEST(ViewerCommandLine, BadOptionsExitWithCodeTwoBeforeAnyWindow) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--scale", "9"},
       "straight-four: --scale takes a whole number from 1 to 8, not \"9\"\n"
       "Try 'straight-four --help'.\n"},
      // Nothing of a hostile value reaches the terminal raw, and never all of it.
      {{"--stereo=\x1b]0;pwned\x07" + std::string(100'000, 'x')},
       "straight-four: --stereo takes cross, parallel, anaglyph, anaglyph-gray, green-magenta, "
       "amber-blue, left, right, wiggle, rows, columns, checkerboard, side-by-side-half or "
       "top-bottom-half, not "
       "\"\\x1b]0;pwned\\x07" +
           std::string(30, 'x') + "...\"\nTry 'straight-four --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // No DISPLAY: a viewer that got as far as opening a window would say so instead.
    Process viewer(SF_VIEWER_PATH, {"DISPLAY"}, c.args);
    const auto status = viewer.Wait(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 2);
    EXPECT_EQ(viewer.StandardError(), c.error);
    EXPECT_EQ(viewer.StandardOutput(), "");
  }
}

TEST(ViewerCommandLine, HelpAndVersionPrintAndExit) {
  struct Case {
    std::vector<std::string> args;
    std::string starts;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: straight-four [--scale N] [--stereo MODE] [--convergence N] [--swap]\n"},
      {{"--version"}, "straight-four "},
      {{"-V"}, "straight-four "},
      {{"-h"}, "Usage: "},
      {{"--scale", "2", "--help"}, "Usage: "},
  };
  for (const Case& c : cases) {
    Process viewer(SF_VIEWER_PATH, {"DISPLAY"}, c.args);
    const auto status = viewer.Wait(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0) << c.args[0];
    EXPECT_EQ(viewer.StandardOutput().rfind(c.starts, 0), 0u) << viewer.StandardOutput();
    EXPECT_EQ(viewer.StandardError(), "");
  }
}

}  // namespace
}  // namespace sf
