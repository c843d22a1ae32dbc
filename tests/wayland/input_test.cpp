// The seat's keyboard and pointer in the real program on a real compositor: a headless
// sway per test, keys typed on a virtual keyboard and the pointer moved by the tests'
// own virtual pointer, both alive for the whole test. What the viewer does with them is
// what it does on X11 (tests/window/): the states are told apart by what is on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frames/builtin_frames.h"
#include "tests/wayland/sway_harness.h"
#include "tests/wayland/virtual_pointer.h"
#include "tests/xharness/x_harness.h"
#include "window/keys_panel.h"
#include "window/stereo.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace sf::wayland_test {
namespace {

using namespace std::chrono_literals;

constexpr int kNoFrame = -1;  // the background, a picture half drawn, or another picture
constexpr int kOutputWidth = 1600, kOutputHeight = 1000;
// The square of output pixels from the pointer's place down and right that its arrow
// may cover, and a margin round it for the hotspot.
constexpr int kArrowSpan = 48;
constexpr int kArrowMargin = 4;

// The built-in frames as `mode` shows them, with the keys panel over them or not.
const xharness::FrameCatalog& CatalogIn(StereoMode mode, bool panel = false) {
  static std::map<std::pair<StereoMode, bool>, xharness::FrameCatalog> catalogs;
  auto it = catalogs.find({mode, panel});
  if (it == catalogs.end()) {
    std::vector<DecodedFrame> frames;
    for (const DecodedFrame& frame : DecodeBuiltinFrames()) {
      DecodedFrame shown = ShowInMode(frame, mode);
      frames.push_back(panel ? WithKeysPanel(std::move(shown), mode) : std::move(shown));
    }
    it = catalogs.emplace(std::pair{mode, panel}, xharness::FrameCatalog(std::move(frames))).first;
  }
  return it->second;
}

// Frame `index` moved on by `steps`, round the eighteen.
int Stepped(int index, int steps) {
  return ((index + steps) % kFrameCount + kFrameCount) % kFrameCount;
}

// Where the picture lies on the output, and how many output pixels each of its pixels
// takes.
struct Place {
  int x = 0, y = 0;
  int scale = 1;
};

class WaylandInput : public ::testing::Test {
 protected:
  // The program in its own sway, with a keyboard and a pointer on the seat before it
  // looks at the seat; returns once its window is placed.
  void Start(const std::vector<std::string>& args = {}, std::vector<std::string> env = {}) {
    sway_ = std::make_unique<Sway>(kOutputWidth, kOutputHeight);
    sway_->KeepKeyboard();
    pointer_ = std::make_unique<VirtualPointer>(*sway_);
    const std::vector<std::string> client = sway_->ClientEnvironment();
    env.insert(env.begin(), client.begin(), client.end());
    program_ = std::make_unique<xharness::Process>(SF_VIEWER_PATH, env, args);
    const std::optional<SwayWindow> window = sway_->FindPlacedWindow("straight-four", kClientWidth);
    ASSERT_TRUE(window) << "no window; the program said: " << program_->StandardError();
    window_ = *window;
    place_ = InWindow();
    // The pointer's arrow away from the picture until a test moves it.
    pointer_->MoveTo(kOutputWidth - 1, kOutputHeight - 1);
  }

  Place InWindow() const { return {window_.x + kInteriorLeft, window_.y + kInteriorTop, 1}; }

  // The frame on screen now at place_, as catalog_ shows it: each frame pixel read back
  // as a block of place_.scale pixels that must be all one colour; kNoFrame if it is not
  // one of the catalogue's. grim takes the pointer's arrow with the picture: the square
  // it may cover is left out of the comparison.
  int Shown() const {
    const int s = place_.scale;
    const Screenshot shot = sway_->Grab(place_.x, place_.y, kFrameWidth * s, kFrameHeight * s);
    if (shot.width != kFrameWidth * s || shot.height != kFrameHeight * s) return kNoFrame;
    Rect arrow{0, 0, 0, 0};
    if (pointer_at_) {
      arrow = {(pointer_at_->first - place_.x) / s - kArrowMargin,
               (pointer_at_->second - place_.y) / s - kArrowMargin,
               kArrowSpan / s + 2 * kArrowMargin, kArrowSpan / s + 2 * kArrowMargin};
    }
    const auto hidden = [&](int x, int y) {
      return x >= arrow.x && x < arrow.x + arrow.width && y >= arrow.y &&
             y < arrow.y + arrow.height;
    };
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    bool any_hidden = false;
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        if (hidden(x / s, y / s)) {
          any_hidden = true;
          continue;
        }
        const std::uint32_t pixel = shot.pixels[static_cast<std::size_t>(y) * shot.width + x];
        std::uint32_t& block = frame[static_cast<std::size_t>(y / s) * kFrameWidth + x / s];
        if (x % s == 0 && y % s == 0) {
          block = pixel;
        } else if (block != pixel) {
          return kNoFrame;
        }
      }
    }
    if (!any_hidden) return catalog_->Identify(frame);
    for (int index = 0; index < kFrameCount; ++index) {
      const std::vector<std::uint32_t>& known = catalog_->Frame(index);
      bool same = true;
      for (int y = 0; y < kFrameHeight && same; ++y) {
        for (int x = 0; x < kFrameWidth && same; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * kFrameWidth + x;
          same = hidden(x, y) || frame[i] == known[i];
        }
      }
      if (same) return index;
    }
    return kNoFrame;
  }

  // Waits until one of the catalogue's frames other than `other` is shown, and returns
  // it, or kNoFrame at `timeout`.
  int AwaitFrameOtherThan(int other, std::chrono::milliseconds timeout = 20s) const {
    const auto deadline = Clock::now() + timeout;
    do {
      const int shown = Shown();
      if (shown != kNoFrame && shown != other) return shown;
    } while (Clock::now() < deadline);
    return kNoFrame;
  }
  int AwaitFrame(std::chrono::milliseconds timeout = 20s) const {
    return AwaitFrameOtherThan(kNoFrame, timeout);
  }

  // Whether the engine has begun its start-up run: input before then may be overridden
  // by the start-up, as it sets the run going once the frames are loaded.
  bool AwaitRunning() const { return AwaitFrameOtherThan(AwaitFrame()) != kNoFrame; }

  // Whether `frame` stays on screen for `span`: the start-up pace moves on eight times
  // a second, so a running engine cannot hold one frame that long.
  bool Holds(int frame, std::chrono::milliseconds span = 600ms) const {
    const auto until = Clock::now() + span;
    while (Clock::now() < until) {
      if (Shown() != frame) return false;
    }
    return true;
  }

  // The frame the picture settles on: one that holds.
  int AwaitStill() const {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      const int frame = AwaitFrame(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      if (frame != kNoFrame && Holds(frame)) return frame;
    }
    return kNoFrame;
  }

  // Whether the engine runs: the picture changes again and again. Which way it goes
  // cannot be told once the pointer sets a pace quicker than grim's screenshots.
  void ExpectRunning(int changes = 4) const {
    int frame = AwaitFrame();
    for (int change = 0; change < changes; ++change) {
      const int now = AwaitFrameOtherThan(frame);
      ASSERT_NE(now, kNoFrame) << "the run stopped at frame " << frame;
      frame = now;
    }
  }

  // The pointer at the client area's pixel (x, y).
  void MoveTo(int x, int y) {
    pointer_at_ = {window_.x + x, window_.y + y};
    pointer_->MoveTo(pointer_at_->first, pointer_at_->second);
  }

  // A click on the picture turns the pointer's mode to the hand-crank; the pointer put
  // below the click, the engine stands on the frame returned.
  int EnterHandCrank() {
    if (!AwaitRunning()) return kNoFrame;
    MoveTo(100, 100);
    pointer_->Click(VirtualPointer::Now());
    MoveTo(100, 140);
    return AwaitStill();
  }

  void ExpectEndsWithCodeZero(const std::string& what) {
    const auto status = program_->Wait(20s);
    ASSERT_TRUE(status) << what << " did not end the program";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0) << program_->StandardError();
  }

  std::unique_ptr<Sway> sway_;
  std::unique_ptr<VirtualPointer> pointer_;
  std::unique_ptr<xharness::Process> program_;
  SwayWindow window_;
  Place place_;
  std::optional<std::pair<int, int>> pointer_at_;  // on the output, once moved
  const xharness::FrameCatalog* catalog_ = &CatalogIn(StereoMode::kCross);
};

TEST_F(WaylandInput, HandCrankTurnsWithThePointerAndTheSecondClickResumesTheRun) {
  Start();
  const int cranked = EnterHandCrank();
  ASSERT_NE(cranked, kNoFrame) << "the click did not stop the engine";
  MoveTo(100, 180);  // down: one ahead
  EXPECT_EQ(AwaitStill(), Stepped(cranked, 1));
  MoveTo(100, 150);  // up: one back
  EXPECT_EQ(AwaitStill(), cranked);

  pointer_->Click(VirtualPointer::Now());  // back to speed mode, the run restored
  ExpectRunning();
}

TEST_F(WaylandInput, ADragBeyondTheWindowKeepsTurningTheCrank) {
  Start();
  const int cranked = EnterHandCrank();
  ASSERT_NE(cranked, kNoFrame) << "the click did not stop the engine";
  // With the button held the window keeps the pointer: positions above it arrive as
  // negative Y, each further up than the last, so each one turns the crank back.
  ASSERT_GE(window_.y, 60) << "no room above the window";
  pointer_->Button(true, VirtualPointer::Now());
  MoveTo(100, -20);
  EXPECT_EQ(AwaitStill(), Stepped(cranked, -1));
  MoveTo(100, -60);
  EXPECT_EQ(AwaitStill(), Stepped(cranked, -2));
  pointer_->Button(false, VirtualPointer::Now());
}

TEST_F(WaylandInput, ThePointerOverThePictureRunsFasterThanTheStartUpPace) {
  Start();
  ASSERT_TRUE(AwaitRunning()) << "the engine never ran";
  // At eight frames a second every change a screenshot sees is one frame on, as grim
  // takes them quicker than that; at the compositor's refresh rate, some are several.
  MoveTo(kInteriorLeft + 20, kInteriorTop + 20);
  int frame = AwaitFrame();
  bool jumped = false;
  for (int change = 0; change < 30 && !jumped; ++change) {
    const int now = AwaitFrameOtherThan(frame);
    ASSERT_NE(now, kNoFrame) << "the run stopped at frame " << frame;
    jumped = Stepped(now - frame, 0) >= 2;
    frame = now;
  }
  EXPECT_TRUE(jumped) << "the run kept to one frame a screenshot";
}

// Two clicks on the picture: a double-click ends the program, as on X11; otherwise they
// are two clicks, into the hand-crank and out of it. The desktop defaults: 400 ms and
// 4 pixels apart at most, counted by the compositor's timestamps.
struct ClickPair {
  const char* name;
  int apart;            // pixels right of the first
  std::uint32_t after;  // milliseconds after the first, by the stamps
  bool ends;
};

void PrintTo(const ClickPair& pair, std::ostream* os) {
  *os << pair.name;
}

class WaylandClickPair : public WaylandInput, public ::testing::WithParamInterface<ClickPair> {};

TEST_P(WaylandClickPair, EndsTheProgramOnlyWithinTheDesktopsRules) {
  const ClickPair& pair = GetParam();
  Start();
  ASSERT_TRUE(AwaitRunning()) << "the engine never ran";
  MoveTo(200, 200);
  const std::uint32_t first = VirtualPointer::Now();
  pointer_->Click(first);
  MoveTo(200 + pair.apart, 200);
  pointer_->Click(first + pair.after);
  if (pair.ends) {
    ExpectEndsWithCodeZero("the double-click");
    return;
  }
  // Still running, in speed mode: "*" stops the engine, and the program goes on.
  sway_->Type("*");
  EXPECT_NE(AwaitStill(), kNoFrame) << "'*' did not stop the engine";
  EXPECT_FALSE(program_->Wait(0ms)) << "the program ended";
}

INSTANTIATE_TEST_SUITE_P(Pairs, WaylandClickPair,
                         ::testing::Values(ClickPair{"Quick", 0, 100, true},
                                           ClickPair{"AtTheTimeLimit", 0, 400, true},
                                           ClickPair{"PastTheTimeLimit", 0, 401, false},
                                           ClickPair{"FourPixelsApart", 4, 100, true},
                                           ClickPair{"FivePixelsApart", 5, 100, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace sf::wayland_test

namespace sf::wayland_test {
namespace {

// A held key: Wayland sends no repeats, so the program makes them at the rate and after
// the delay the compositor gives, until the key is released. Each repeated "/" leaves a
// fresh step back for the next pass; one press alone moves a single frame.
struct Hold {
  const char* name;
  int rate, delay;  // sway's keyboard settings: repeats a second, milliseconds
  int fewest_back, most_back;
};

void PrintTo(const Hold& hold, std::ostream* os) {
  *os << hold.name;
}

class WaylandKeyRepeat : public WaylandInput, public ::testing::WithParamInterface<Hold> {};

TEST_P(WaylandKeyRepeat, AHeldKeyRepeatsUntilReleased) {
  const Hold& hold = GetParam();
  Start();
  // Given to the keyboard that types next, as it becomes the seat's.
  sway_->Message({"input", "type:keyboard", "repeat_rate", std::to_string(hold.rate)});
  sway_->Message({"input", "type:keyboard", "repeat_delay", std::to_string(hold.delay)});
  ASSERT_TRUE(AwaitRunning()) << "the engine never ran";
  sway_->Type("/");  // stops the start-up run
  const int stopped = AwaitStill();
  ASSERT_NE(stopped, kNoFrame) << "'/' did not stop the engine";
  // Held for a second and a half: past a delay of 600 ms, well short of a turn at 25
  // repeats a second.
  sway_->Run("wtype", {"-P", "slash", "-s", "1500", "-p", "slash"});
  const int after = AwaitStill();
  ASSERT_NE(after, kNoFrame);
  const int back = Stepped(stopped - after, 0);
  EXPECT_GE(back, hold.fewest_back) << "from " << stopped << " to " << after;
  EXPECT_LE(back, hold.most_back) << "from " << stopped << " to " << after;
  EXPECT_TRUE(Holds(after, 1000ms)) << "the key went on repeating after its release";
}

INSTANTIATE_TEST_SUITE_P(Holds, WaylandKeyRepeat,
                         ::testing::Values(Hold{"AtTheRateAfterTheDelay", 25, 600, 3,
                                                kFrameCount - 1},
                                           Hold{"RateZeroIsNoRepeat", 0, 600, 1, 1},
                                           Hold{"NotBeforeTheDelay", 25, 3000, 1, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace sf::wayland_test

namespace sf::wayland_test {
namespace {

// The function keys, each pressed twice, as on X11: F1 puts the keys panel over the
// running picture and takes it away; F2 shows the next stereo mode, then the one after;
// F11 fills the output at the largest whole scale, centred, and gives the window back.
struct Look {
  StereoMode mode;
  bool panel;
  bool full_screen;
};

struct FunctionKeyCase {
  const char* key;
  Look first, second;
};

void PrintTo(const FunctionKeyCase& c, std::ostream* os) {
  *os << c.key;
}

class WaylandFunctionKey : public WaylandInput,
                           public ::testing::WithParamInterface<FunctionKeyCase> {
 protected:
  // Waits until the picture shows as `look` says; false at the deadline.
  bool AwaitLook(const Look& look) {
    catalog_ = &CatalogIn(look.mode, look.panel);
    // 2 x 512 by 2 x 384 fits the output, 3 x 384 does not.
    constexpr int kFull = 2;
    place_ = look.full_screen ? Place{(kOutputWidth - kFull * kFrameWidth) / 2,
                                      (kOutputHeight - kFull * kFrameHeight) / 2, kFull}
                              : InWindow();
    return AwaitFrame() != kNoFrame;
  }
};

TEST_P(WaylandFunctionKey, ShowsAsOnX11AndAgain) {
  const FunctionKeyCase& c = GetParam();
  Start();
  ASSERT_TRUE(AwaitLook({StereoMode::kCross, false, false}));
  sway_->PressKey(c.key);
  EXPECT_TRUE(AwaitLook(c.first)) << "after one " << c.key;
  sway_->PressKey(c.key);
  EXPECT_TRUE(AwaitLook(c.second)) << "after two";
}

INSTANTIATE_TEST_SUITE_P(Keys, WaylandFunctionKey,
                         ::testing::Values(FunctionKeyCase{"F1",
                                                           {StereoMode::kCross, true, false},
                                                           {StereoMode::kCross, false, false}},
                                           FunctionKeyCase{"F2",
                                                           {StereoMode::kParallel, false, false},
                                                           {StereoMode::kAnaglyph, false, false}},
                                           FunctionKeyCase{"F11",
                                                           {StereoMode::kCross, false, true},
                                                           {StereoMode::kCross, false, false}}),
                         [](const auto& param_info) { return std::string(param_info.param.key); });

// The arrow over the window is the program's own, from the cursor theme at the size the
// desktop sets (XCURSOR_SIZE), not the compositor's (24 pixels in this sway).
TEST_F(WaylandInput, ThePointerShowsTheDesktopsArrowAtItsSize) {
  Start({}, {"XCURSOR_SIZE=48"});
  ASSERT_TRUE(AwaitRunning()) << "the engine never ran";
  sway_->Type("*");
  const int stopped = AwaitStill();
  ASSERT_NE(stopped, kNoFrame) << "'*' did not stop the engine";
  const int x = 100, y = 100;  // client pixels over the picture
  MoveTo(x, y);
  // Where the screen differs from the frame under it, near the pointer: the arrow.
  const std::vector<std::uint32_t>& frame = catalog_->Frame(stopped);
  const int left = x - 16, top = y - 16, span = 96;
  // sway's own arrow may show until the program's enter has set the program's.
  int lowest = -1, rightmost = -1;
  const auto deadline = Clock::now() + 20s;
  while (lowest - y <= 30 && Clock::now() < deadline) {
    lowest = rightmost = -1;
    const Screenshot shot = sway_->Grab(window_.x + left, window_.y + top, span, span);
    ASSERT_EQ(shot.width, span);
    for (int row = 0; row < span; ++row) {
      for (int column = 0; column < span; ++column) {
        const int fx = left + column - kInteriorLeft, fy = top + row - kInteriorTop;
        const std::uint32_t under = frame[static_cast<std::size_t>(fy) * kFrameWidth + fx];
        if (shot.pixels[static_cast<std::size_t>(row) * span + column] != under) {
          lowest = std::max(lowest, top + row);
          rightmost = std::max(rightmost, left + column);
        }
      }
    }
  }
  ASSERT_GE(lowest, 0) << "no arrow near the pointer";
  // A 48-pixel arrow reaches well over 24 pixels below its tip.
  EXPECT_GT(lowest - y, 30) << "the arrow reaches " << lowest - y << " pixels down";
  EXPECT_GT(rightmost - x, 15) << "the arrow reaches " << rightmost - x << " pixels right";
  EXPECT_LT(lowest - y, 60) << "the arrow reaches " << lowest - y << " pixels down";
}

}  // namespace
}  // namespace sf::wayland_test
