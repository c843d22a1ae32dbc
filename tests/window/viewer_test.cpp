// The real straight-four in a real X server: each test starts its own Xvfb and the
// viewer, finds the window by its title, types and clicks through XTEST and tells which
// frame is on screen by comparing the window's pixels with the decoded built-in frames.
// Waits are generous polls; nothing here asserts how long anything takes.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/viewer_fixture.h"

namespace sf {
namespace {

TEST_F(ViewerTest, WindowHasTheTitleAndAFixedClientArea) {
  EXPECT_EQ(x_->NetWmName(window_), kWindowTitle);
  EXPECT_EQ(x_->WmName(window_), kWindowTitle);
  EXPECT_EQ(x_->Size(window_), std::make_pair(kClientWidth, kClientHeight));
  ExpectFixedSizeHints();
}

TEST_F(ViewerTest, ShowsOnlyBuiltinFramesPixelForPixel) {
  // From the first sample on, the interior is blank or one of the eighteen frames: no
  // half-drawn, scaled or blended picture ever shows.
  bool frame_seen = false;
  int changes = 0;
  int last = kBackground;
  const auto deadline = Clock::now() + 30s;
  while (changes < 6) {
    ASSERT_LT(Clock::now(), deadline) << "the picture stopped changing";
    const int frame = Shown();
    ASSERT_NE(frame, FrameCatalog::kUnknown) << "after " << changes << " changes";
    if (frame >= 0) frame_seen = true;
    if (frame_seen) {
      ASSERT_NE(frame, kBackground) << "blank again after a frame";
    }
    if (frame != last) ++changes;
    last = frame;
  }
}

TEST_F(ViewerTest, DrawsASunkenBorderAroundTheInterior) {
  WaitForLoop();
  const auto client = x_->Grab(window_, 0, 0, kClientWidth, kClientHeight);
  ASSERT_EQ(client.size(), static_cast<std::size_t>(kClientWidth) * kClientHeight);
  const auto at = [&](int x, int y) {
    return client[static_cast<std::size_t>(y) * kClientWidth + x];
  };
  const int right = kClientWidth - 1;
  for (int x = 0; x < right; ++x)
    EXPECT_EQ(at(x, 0), kBorderShadow) << "top outer, x " << x;
  for (int x = 1; x < right - 1; ++x)
    EXPECT_EQ(at(x, 1), kBorderDarkShadow) << "top inner, x " << x;
  for (int y = 0; y < kClientHeight; ++y) {
    EXPECT_EQ(at(0, y), kBorderShadow) << "left outer, y " << y;
    EXPECT_EQ(at(right, y), kBorderHighlight) << "right outer, y " << y;
    if (y >= 1) {
      EXPECT_EQ(at(1, y), kBorderDarkShadow) << "left inner, y " << y;
      EXPECT_EQ(at(right - 1, y), kBorderLight) << "right inner, y " << y;
    }
  }
  // Inside the border, at (2, 2), the whole visible interior is one frame.
  std::vector<std::uint32_t> interior;
  for (int y = kInteriorTop; y < kClientHeight; ++y) {
    for (int x = kInteriorLeft; x < kInteriorLeft + kFrameWidth; ++x)
      interior.push_back(at(x, y));
  }
  EXPECT_NE(Catalog().Identify(interior), FrameCatalog::kUnknown);
}

TEST_F(ViewerTest, IdleEngineAdvancesOneFramePerPass) {
  std::vector<int> frames = Watch(2);
  std::erase(frames, kBackground);
  ASSERT_FALSE(frames.empty());
  EXPECT_LE(frames.front(), 1) << "the first picture is Image1, or the loop's first frame";
  ExpectRun(+1, 2 * kFrames);
}

TEST_F(ViewerTest, KeysStopStepAndRunTheEngine) {
  WaitForLoop();
  Type(XK_asterisk);  // stops the start-up run
  const int stopped = WaitStill();
  ASSERT_GE(stopped, 0);

  Type(XK_asterisk);
  EXPECT_EQ(WaitStill(), (stopped + 1) % kFrames) << "\"*\" while idle steps one ahead";
  Type(XK_slash);
  EXPECT_EQ(WaitStill(), stopped) << "\"/\" while idle steps one back";
  Type(XK_equal);
  Type(XK_a);
  EXPECT_EQ(WaitStill(), stopped) << "\"=\" and a letter change nothing";
  Type(XK_asterisk);  // still listening, and still idle
  EXPECT_EQ(WaitStill(), (stopped + 1) % kFrames);

  for (const auto& [keysym, direction] : {std::pair{XK_plus, +1}, std::pair{XK_minus, -1}}) {
    SCOPED_TRACE(direction > 0 ? "\"+\"" : "\"-\"");
    Type(keysym);
    ExpectRun(direction, 8);  // after its two-frame start, one frame a pass
    Type(XK_asterisk);
    WaitStill();
  }
}

TEST_F(ViewerTest, AHeldKeyActsOnEveryRepeat) {
  WaitForLoop();
  Type(XK_slash);  // stops the start-up run
  const int stopped = WaitStill();
  ASSERT_GE(stopped, 0);
  // Each repeated "/" leaves a fresh step back for the next pass; one press alone
  // would move a single frame.
  x_->PressKey(XK_slash, true);
  std::this_thread::sleep_for(1500ms);  // past the repeat delay; well short of a turn
  x_->PressKey(XK_slash, false);
  const int after = WaitStill();
  ASSERT_GE(after, 0);
  const int back = (stopped - after + kFrames) % kFrames;
  EXPECT_GE(back, 3) << "from " << stopped << " to " << after;
}

TEST_F(ViewerTest, HandCrankTurnsWithThePointerAndTheSecondClickResumesTheRun) {
  const int cranked = EnterHandCrank();
  ASSERT_GE(cranked, 0);

  x_->MovePointer(window_, 100, 180);  // down: one ahead
  EXPECT_EQ(WaitStill(), (cranked + 1) % kFrames);
  x_->MovePointer(window_, 100, 150);  // up: one back
  EXPECT_EQ(WaitStill(), cranked);

  x_->Click();  // back to speed mode, with the start-up run restored
  ExpectRun(+1, 8);
}

TEST_F(ViewerTest, DragKeepsReportingThePointerOutsideTheWindow) {
  const int cranked = EnterHandCrank();
  ASSERT_GE(cranked, 0);

  // With the button held the window keeps the pointer: positions above it arrive as
  // negative Y, each further up than the last, so each one turns the crank back. That
  // holds whichever window has the keyboard.
  x_->FocusNothing();
  x_->PressButton(true);
  x_->MovePointer(window_, 100, -20);
  EXPECT_EQ(WaitStill(), (cranked + kFrames - 1) % kFrames);
  x_->MovePointer(window_, 100, -60);
  EXPECT_EQ(WaitStill(), (cranked + kFrames - 2) % kFrames);
  x_->PressButton(false);
}

TEST_F(ViewerTest, PointerOverThePictureRunsFasterThanTheStartUpPace) {
  WaitForLoop();
  // Passes, not time: the run moves one frame a pass, and how many passes a second
  // the pace allows is what the pointer changes.
  const int at_start_up_pace = x_->CountPasses(1500ms);
  x_->MovePointer(window_, kInteriorLeft + 20, kInteriorTop + 20);
  const int with_pointer = x_->CountPasses(1500ms);
  EXPECT_GT(at_start_up_pace, 0);
  EXPECT_GT(with_pointer, 2 * at_start_up_pace);
}

// Every way the user can end the program ends it cleanly, with exit code 0.
struct Ending {
  const char* name;
  std::function<void(XClient&, Process&, XWindow)> act;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class ViewerEndingTest : public ViewerTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ViewerEndingTest, EndsWithExitCodeZero) {
  WaitForLoop();
  GetParam().act(*x_, *viewer_, window_);
  const ExitStatus status = WaitForExit();
  EXPECT_TRUE(status.exited) << "ended by signal " << status.code;
  EXPECT_EQ(status.code, 0) << viewer_->StandardError();
  EXPECT_FALSE(x_->WindowExists(window_));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ViewerEndingTest,
    ::testing::Values(Ending{"Escape",
                             [](XClient& x, Process&, XWindow) { x.TypeKeysym(XK_Escape); }},
                      Ending{"DoubleClick",
                             [](XClient& x, Process&, XWindow w) {
                               x.MovePointer(w, 200, 200);
                               x.DoubleClick();
                             }},
                      Ending{"WindowManagerClose",
                             [](XClient& x, Process&, XWindow w) { x.SendDeleteWindow(w); }},
                      Ending{"Sigterm", [](XClient&, Process& p, XWindow) { p.Signal(SIGTERM); }},
                      Ending{"Sigint", [](XClient&, Process& p, XWindow) { p.Signal(SIGINT); }},
                      Ending{"Sighup", [](XClient&, Process& p, XWindow) { p.Signal(SIGHUP); }}),
    [](const ::testing::TestParamInfo<Ending>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(ViewerTest, LosingTheXServerEndsItWithAMessage) {
  WaitForLoop();
  x_.reset();  // our own connection would die with the server too
  xvfb_->Kill();
  const ExitStatus status = WaitForExit();
  EXPECT_TRUE(status.exited) << "ended by signal " << status.code;
  EXPECT_NE(status.code, 0);
  EXPECT_EQ(viewer_->StandardError(), "straight-four: lost the connection to the X server\n");
}

// Without a display, or without Xlib to reach one, the viewer refuses in one line,
// whether none is named or the one named is not there.
TEST(ViewerWithoutDisplay, RefusesWithOneLineAndNonZeroExit) {
  // A file by Xlib's name that is no library at all: a damaged installation.
  char folder[] = "/tmp/sf-no-xlib-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string damaged = std::string(folder) + "/libX11.so.6";
  std::ofstream(damaged).put('\0');
  struct Case {
    std::vector<std::string> env;
    std::string said;  // how the message starts
  };
  const Case cases[] = {
      {{"DISPLAY"}, "straight-four: cannot open the X display"},
      {{"DISPLAY=:65000"}, "straight-four: cannot open the X display"},
      {{"DISPLAY=:65000", "LD_LIBRARY_PATH=" + std::string(folder)},
       "straight-four: cannot load the X11 client library (" + damaged + ": "},
  };
  for (const Case& c : cases) {
    const std::string name = c.env.back();
    Process viewer(SF_VIEWER_PATH, c.env);
    const auto status = viewer.Wait(20s);
    ASSERT_TRUE(status) << name << ": still running";
    EXPECT_TRUE(status->exited) << name << ": ended by signal " << status->code;
    EXPECT_NE(status->code, 0) << name;
    const std::string message = viewer.StandardError();
    EXPECT_EQ(message.rfind(c.said, 0), 0u) << name << ": " << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << name << ": " << message;
  }
  std::remove(damaged.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace sf
