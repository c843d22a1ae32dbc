// The Windows platform alone under Wine (platform-probe), watched from Linux: the place
// it reports for the client area is where the X server shows it, at first, after a move
// by one pixel, in full screen and back, with a window manager and without, and is told
// only when it changes; pictures of any size are drawn whole and unstretched at scale 1,
// and in blocks at a larger scale.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/win32/probe_pictures.h"
#include "tests/win32/wine_harness.h"

namespace sf::wine {
namespace {

using namespace std::chrono_literals;
using Place = std::pair<int, int>;

// The probe, its window, and what it has printed; with Openbox managing the window when
// the parameter says so.
class wine_platform : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    StopWine();
    xvfb_ = std::make_unique<Xvfb>();
    x_ = std::make_unique<XClient>(xvfb_->display_name());
    if (GetParam()) {
      const char* openbox = "/usr/bin/openbox";
      if (!std::filesystem::exists(openbox)) GTEST_SKIP() << "openbox is not installed";
      manager_ = std::make_unique<xharness::Process>(
          openbox, std::vector<std::string>{"DISPLAY=" + xvfb_->display_name()});
      // A window mapped before it answers would not be managed.
      ASSERT_TRUE(x_->RequestFrameExtents(30s))
          << "openbox does not start: " << manager_->StandardError();
    }
    probe_ = std::make_unique<WineProgram>(SF_PLATFORM_PROBE, std::vector<std::string>{},
                                           xvfb_->display_name());
    const auto window = x_->FindWindow("platform probe", 60s, 50ms);
    ASSERT_TRUE(window.has_value()) << "no window; output:\n" << probe_->Output();
    window_ = *window;
    x_->Focus(window_);
  }
  void TearDown() override {
    probe_.reset();
    manager_.reset();
    x_.reset();
    xvfb_.reset();
  }

  // What the probe has printed, its lines ended as on Linux (Windows' C library ends
  // them with \r\n).
  std::string Printed() const {
    std::string text = probe_->Output();
    std::erase(text, '\r');
    return text;
  }

  // Whether the probe says it has taken `step`, within 60 s.
  testing::AssertionResult Ready(const std::string& step) {
    const auto deadline = Clock::now() + 60s;
    while (Printed().find("ready " + step + "\n") == std::string::npos) {
      if (Clock::now() > deadline || probe_->Wait(0ms))
        return testing::AssertionFailure() << "never ready " << step << ":\n" << Printed();
      std::this_thread::sleep_for(20ms);
    }
    return testing::AssertionSuccess();
  }
  void Next() { x_->TypeKeysym(XK_space); }

  // Every place the probe was told, in order.
  std::vector<Place> Told() {
    std::vector<Place> told;
    std::istringstream lines(Printed());
    for (std::string line; std::getline(lines, line);) {
      Place at;
      if (std::sscanf(line.c_str(), "at %d %d", &at.first, &at.second) == 2) told.push_back(at);
    }
    return told;
  }

  // Whether the probe was last told `place` and the X server shows the client area
  // there, within 10 s: Wine moves its X window once it has made the move itself, and
  // a window manager's own move comes back to Wine as a move of the window.
  testing::AssertionResult TellsAndShows(Place place) {
    const auto deadline = Clock::now() + 10s;
    for (;;) {
      const std::vector<Place> told = Told();
      const Place shown = x_->Position(window_);
      if (!told.empty() && told.back() == place && shown == place)
        return testing::AssertionSuccess();
      if (Clock::now() > deadline) {
        auto failure = testing::AssertionFailure();
        failure << "expected (" << place.first << ", " << place.second << "), shown at ("
                << shown.first << ", " << shown.second << "), told";
        for (const Place& at : told)
          failure << " (" << at.first << ", " << at.second << ")";
        return failure;
      }
      std::this_thread::sleep_for(20ms);
    }
  }

  // Whether `picture` shows with its top-left at (x, y) of the client area, each of its
  // pixels a block of `scale` x `scale`, within 10 s.
  testing::AssertionResult Shows(const DecodedFrame& picture, int width, int height, int x, int y,
                                 int scale) {
    std::vector<std::uint32_t> expected;
    for (int row = 0; row < height * scale; ++row) {
      for (int column = 0; column < width * scale; ++column)
        expected.push_back(
            picture.pixels[static_cast<std::size_t>(row / scale) * width + column / scale]);
    }
    const auto deadline = Clock::now() + 10s;
    Difference last;
    do {
      last = Compare(x_->Grab(window_, x, y, width * scale, height * scale), expected);
      if (last.max == 0) return testing::AssertionSuccess();
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < deadline);
    return testing::AssertionFailure() << width << " x " << height << " at scale " << scale
                                       << ": max difference " << last.max << ", mean " << last.mean;
  }

  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<xharness::Process> manager_;
  std::unique_ptr<WineProgram> probe_;
  std::unique_ptr<XClient> x_;
  XWindow window_ = 0;
};

TEST_P(wine_platform, tells_where_the_client_area_lies_on_the_screen_when_it_changes) {
  ASSERT_TRUE(Ready("shown"));
  ASSERT_FALSE(Told().empty()) << "never told, once shown";
  // Where the window opens is Wine's or the window manager's choice.
  const Place first = x_->Position(window_);
  EXPECT_TRUE(TellsAndShows(first));
  Next();

  ASSERT_TRUE(Ready("moved"));
  const Place moved{first.first + 1, first.second + 1};
  EXPECT_TRUE(TellsAndShows(moved));
  const std::size_t told_when_moved = Told().size();
  Next();

  ASSERT_TRUE(Ready("resized"));
  EXPECT_EQ(Told().size(), told_when_moved) << "told again with the top-left where it was";
  Next();

  ASSERT_TRUE(Ready("full screen"));
  EXPECT_TRUE(TellsAndShows({0, 0}));
  Next();

  ASSERT_TRUE(Ready("windowed"));
  EXPECT_TRUE(TellsAndShows(moved));
  const std::vector<Place> told = Told();
  for (std::size_t i = 1; i < told.size(); ++i)
    EXPECT_NE(told[i], told[i - 1]) << "told twice running, at line " << i;
  Next();

  const auto exit = probe_->Wait(20s);
  ASSERT_TRUE(exit.has_value()) << "still running";
  EXPECT_EQ(exit->code, 0) << probe_->Output();
}

TEST_P(wine_platform, draws_pictures_of_any_size) {
  using namespace probe;
  ASSERT_TRUE(Ready("shown"));
  EXPECT_TRUE(Shows(MakePicture(kLargeWidth, kLargeHeight, LargePixel), kLargeWidth, kLargeHeight,
                    0, 0, 1));
  EXPECT_TRUE(Shows(MakePicture(kSmallWidth, kSmallHeight, SmallPixel), kSmallWidth, kSmallHeight,
                    kSmallX, kSmallY, kSmallScale));
}

INSTANTIATE_TEST_SUITE_P(window_managers, wine_platform, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param_info) {
                           return param_info.param ? "openbox" : "none";
                         });

}  // namespace
}  // namespace sf::wine
