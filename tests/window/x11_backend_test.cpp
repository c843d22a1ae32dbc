// The Linux backend on its own, in this process, on an Xvfb of its own: what it reports
// of real keys and of where its window lies on the screen, and how it draws pictures of
// any size, read back from the screen. The viewer's use of these is in depth_test.cpp.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/window/viewer_fixture.h"
#include "window/ending.h"
#include "window/x11/x11_platform.h"

namespace sf {
namespace {

constexpr const char* kTitle = "x11 backend test";
constexpr std::uint32_t kGrey = 0x808080;

// What the backend reports, as text for the keys and as a list for the positions.
class Recorder final : public PlatformEvents {
 public:
  void Character(std::uint32_t code_point) override {
    keys.push_back("'" + std::string(1, static_cast<char>(code_point)) + "'");
  }
  void FunctionKey(int number, bool shift) override {
    keys.push_back(std::string(shift ? "Shift+" : "") + "F" + std::to_string(number));
  }
  void NavigationKeyPressed(NavigationKey key, bool shift) override {
    const char* names[] = {"Left", "Right", "Home"};
    keys.push_back(std::string(shift ? "Shift+" : "") + names[static_cast<int>(key)]);
  }
  void Press(int, int, int, int, std::chrono::milliseconds) override {}
  void Release(int, int, int) override {}
  void Move(int, int, int, int) override {}
  void Damaged() override {}
  void CloseRequested() override {}
  ScreenSize ClientSizeAt(double) const override { return {kClientWidth, kClientHeight}; }
  void DensityChanged(double) override {}
  void Resized(int, int, bool) override {}
  void FullScreenSetBySystem(bool) override {}
  void ScreenPositionChanged(int x, int y) override { positions.emplace_back(x, y); }

  std::vector<std::string> keys;
  std::vector<std::pair<int, int>> positions;
};

class X11BackendTest : public ::testing::Test {
 protected:
  // An Xvfb, Openbox on it if `window_manager`, and the backend's window of `width` x
  // `height` on it, shown.
  void Start(bool window_manager, int width = 640, int height = 480) {
    xvfb_ = std::make_unique<Xvfb>(std::vector<std::string>{"-screen", "0", "1280x1024x24"});
    x_ = std::make_unique<XClient>(xvfb_->display_name());
    if (window_manager) {
      StartOpenbox(*xvfb_, *x_, manager_);
      if (IsSkipped() || HasFatalFailure()) return;
    }
    setenv("DISPLAY", xvfb_->display_name().c_str(), 1);
    platform_ = std::make_unique<X11Platform>();
    platform_->Connect();
    platform_->Open(kTitle, width, height, kGrey, events_);
    platform_->AwaitVisible();
    platform_->Flush();
    const auto window = x_->FindWindow(kTitle, 30s);
    ASSERT_TRUE(window);
    window_ = *window;
  }

  void TearDown() override {
    platform_.reset();  // before the server it draws on
    manager_.reset();
  }

  // Pumps the backend's events until `done`; false if it never is.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      platform_->PumpEvents();
      if (done()) return true;
      if (Clock::now() > deadline) return false;
      poll(nullptr, 0, 2);  // what comes next is the server's doing, not ours
    }
  }

  // Pumps until the last position reported is where the window's client area is now.
  ::testing::AssertionResult ReportsWhereItIs() {
    const bool seen = PumpUntil([&] {
      return !events_.positions.empty() && events_.positions.back() == x_->Position(window_);
    });
    if (seen) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "the window is at (" << x_->Position(window_).first << ", "
            << x_->Position(window_).second << "), reported ";
    if (events_.positions.empty()) return failure << "nothing";
    return failure << "(" << events_.positions.back().first << ", "
                   << events_.positions.back().second << ")";
  }

  void Type(unsigned long keysym) { x_->TypeKeysym(keysym); }

  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<Process> manager_;
  Recorder events_;
  std::unique_ptr<X11Platform> platform_;
  XWindow window_ = 0;
};

TEST_F(X11BackendTest, ReportsTheKeysThatTypeNothingWithShiftAndTheirRepeats) {
  Start(false);
  ASSERT_FALSE(HasFatalFailure());
  x_->Focus(window_);
  const auto with_shift = [&](unsigned long keysym) {
    x_->PressKey(XK_Shift_L, true);
    x_->PressKey(keysym, true);
    x_->PressKey(keysym, false);
    x_->PressKey(XK_Shift_L, false);
  };
  Type(XK_F2);
  with_shift(XK_F2);
  Type(XK_F3);
  with_shift(XK_F12);
  Type(XK_Left);
  with_shift(XK_Right);
  Type(XK_Home);
  with_shift(XK_Home);
  // The keypad's with Num Lock off, where this keymap keeps them arrows with Shift.
  Type(XK_KP_Left);
  Type(XK_KP_Right);
  Type(XK_KP_Home);
  with_shift(XK_KP_Left);
  // With Num Lock on they are digits, and Shift makes them the keypad's arrows again:
  // Shift has only chosen the arrow, and does not also make it a long step.
  x_->TypeKeysym(XK_Num_Lock);
  Type(XK_KP_Left);
  with_shift(XK_KP_Left);
  with_shift(XK_KP_Home);
  x_->TypeKeysym(XK_Num_Lock);
  Type(XK_z);
  ASSERT_TRUE(PumpUntil([&] { return !events_.keys.empty() && events_.keys.back() == "'z'"; }));
  EXPECT_EQ(events_.keys,
            (std::vector<std::string>{"F2", "Shift+F2", "F3", "Shift+F12", "Left", "Shift+Right",
                                      "Home", "Shift+Home", "Left", "Right", "Home", "Shift+Left",
                                      "'4'", "Left", "Home", "'z'"}));

  // Held, a key repeats as presses: X sends each repeat as a release and a press.
  events_.keys.clear();
  x_->PressKey(XK_Right, true);
  const bool repeated = PumpUntil([&] { return events_.keys.size() >= 3; });
  x_->PressKey(XK_Right, false);
  ASSERT_TRUE(repeated) << "no repeats";
  for (const std::string& key : events_.keys)
    EXPECT_EQ(key, "Right");
}

// Where the client area lies on the screen, at each place the window is put.
struct Placing {
  const char* name;
  bool window_manager;
};

void PrintTo(const Placing& placing, std::ostream* os) {
  *os << placing.name;
}

class PositionTest : public X11BackendTest, public ::testing::WithParamInterface<Placing> {};

TEST_P(PositionTest, IsReportedOnceShownAndOnceForEachMoveAndFullScreen) {
  Start(GetParam().window_manager);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(ReportsWhereItIs()) << "once shown";

  // A window manager puts its frame where the window asks to be, or near: from the
  // first place on, the window moves as much as it asks to, by one pixel where it does.
  const std::pair<int, int> places[] = {{100, 100}, {101, 100}, {101, 101}, {300, 250}};
  std::optional<std::pair<int, int>> asked;
  for (const auto& [x, y] : places) {
    SCOPED_TRACE("placed at " + std::to_string(x) + ", " + std::to_string(y));
    const auto before = x_->Position(window_);
    x_->Place(window_, x, y);
    ASSERT_TRUE(PumpUntil([&] { return x_->Position(window_) != before; }));
    if (asked) {
      EXPECT_EQ(x_->Position(window_),
                std::pair(before.first + x - asked->first, before.second + y - asked->second));
    }
    asked = std::pair(x, y);
    EXPECT_TRUE(ReportsWhereItIs());
  }
  const auto placed = x_->Position(window_);

  platform_->SetFullScreen(true);
  ASSERT_TRUE(PumpUntil([&] { return x_->Position(window_) == std::pair{0, 0}; }));
  EXPECT_TRUE(ReportsWhereItIs()) << "in full screen";
  platform_->SetFullScreen(false);
  ASSERT_TRUE(PumpUntil([&] { return x_->Position(window_) == placed; }));
  EXPECT_TRUE(ReportsWhereItIs()) << "out of full screen";

  // Each report is news.
  for (std::size_t i = 1; i < events_.positions.size(); ++i)
    EXPECT_NE(events_.positions[i], events_.positions[i - 1]) << "reported again at " << i;
}

INSTANTIATE_TEST_SUITE_P(Placings, PositionTest,
                         ::testing::Values(Placing{"WithAWindowManager", true},
                                           Placing{"WithoutAWindowManager", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A picture of `width` x `height` whose every pixel differs from its neighbours'.
DecodedFrame Pattern(int width, int height, std::uint32_t seed) {
  DecodedFrame picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.pixels.push_back(
          (seed * 0x9E3779B1u + static_cast<std::uint32_t>(y * 7919 + x) * 0x01000193u) & 0xFFFFFF);
  }
  return picture;
}

// `picture` as the screen shows it at `scale`.
std::vector<std::uint32_t> Magnified(const DecodedFrame& picture, int width, int scale) {
  std::vector<std::uint32_t> pixels;
  const int height = static_cast<int>(picture.pixels.size()) / width;
  for (int y = 0; y < height * scale; ++y) {
    for (int x = 0; x < width * scale; ++x)
      pixels.push_back(picture.pixels[static_cast<std::size_t>(y / scale) * width + x / scale]);
  }
  return pixels;
}

struct Drawing {
  const char* name;
  int width, height;  // the picture's
  int scale;
  bool presented;  // PresentPicture, else DrawPicture
};

void PrintTo(const Drawing& drawing, std::ostream* os) {
  *os << drawing.name;
}

class PictureTest : public X11BackendTest, public ::testing::WithParamInterface<Drawing> {};

TEST_P(PictureTest, IsDrawnWholeAtItsOwnSizeAndNothingBeyondIt) {
  const Drawing& d = GetParam();
  Start(false, 1100, 800);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(platform_->CannotScale(d.scale));
  // First a frame-sized picture, so that what is drawn next must not be drawn over
  // it where it is not, nor as large.
  const DecodedFrame before = Pattern(kFrameWidth, kFrameHeight, 1);
  const DecodedFrame picture = Pattern(d.width, d.height, 2);
  const PlatformPicture first = platform_->TakePicture(before, kFrameWidth, kFrameHeight);
  const PlatformPicture taken = platform_->TakePicture(picture, d.width, d.height);
  const auto show = [&](PlatformPicture p) {
    if (d.presented) {
      platform_->PresentPicture(p, 3, 5, d.scale);
      platform_->Flush();
      ASSERT_TRUE(platform_->AwaitRefresh(Clock::now() + 30s));
    } else {
      platform_->DrawPicture(p, 3, 5, d.scale);
      platform_->Flush();
    }
  };
  show(first);
  platform_->FillRect(kGrey, {0, 0, 1100, 800});
  show(taken);

  const int w = d.width * d.scale, h = d.height * d.scale;
  EXPECT_TRUE(PumpUntil([&] {
    return x_->Grab(window_, 3, 5, w, h) == Magnified(picture, d.width, d.scale);
  })) << "the picture is not all there";
  // Grey beside and below it, where the first picture would have left its pixels.
  const auto grey = [](int count) { return std::vector<std::uint32_t>(count, kGrey); };
  EXPECT_EQ(x_->Grab(window_, 3 + w, 5, 16, h), grey(16 * h));
  EXPECT_EQ(x_->Grab(window_, 3, 5 + h, w, 16), grey(16 * w));
  platform_->DropPicture(taken);
  platform_->DropPicture(first);
}

INSTANTIATE_TEST_SUITE_P(Drawings, PictureTest,
                         ::testing::Values(
                             // A picture woven in the screen's pixels at scale 2, drawn at scale 1.
                             Drawing{"WovenPresented", 2 * kFrameWidth, 2 * kFrameHeight, 1, true},
                             Drawing{"WovenDrawn", 2 * kFrameWidth, 2 * kFrameHeight, 1, false},
                             // Smaller than a frame, magnified: the back buffers are a frame's.
                             Drawing{"SmallPresentedAtTwo", 100, 60, 2, true},
                             Drawing{"SmallDrawnAtThree", 7, 5, 3, false},
                             Drawing{"OddPresentedAtOne", 3, 301, 1, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(X11BackendTest, APictureWhoseSizeIsNotItsPixelsIsRefused) {
  Start(false);
  ASSERT_FALSE(HasFatalFailure());
  const DecodedFrame picture = Pattern(4, 3, 0);
  const std::pair<int, int> sizes[] = {{5, 3}, {4, 4}, {0, 0}, {-4, -3}, {12, 2}};
  for (const auto& [width, height] : sizes) {
    EXPECT_THROW(platform_->TakePicture(picture, width, height), WindowError)
        << width << " x " << height;
  }
  EXPECT_NO_THROW(platform_->DropPicture(platform_->TakePicture(picture, 4, 3)));
}

}  // namespace
}  // namespace sf
