// The depth settings in the real window: the interleaved modes woven in the screen's own
// rows and columns wherever the window lies, also once it has moved by one pixel and in
// full screen; wiggle's views by the clock while the engine stands; the convergence keys
// moving the views by whole source pixels; F3 and Shift+F2; and the engine's frames
// under wiggle as under cross.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/window/viewer_fixture.h"
#include "window/stereo.h"

namespace sf {
namespace {

// The built-in frames as `settings` show them, every picture of each: frame i's first
// picture is entry i, wiggle's second view of it entry kFrames + i.
const FrameCatalog& CatalogOf(const StereoSettings& s) {
  using Key = std::tuple<StereoMode, bool, int, int, int, int>;
  static std::map<Key, FrameCatalog> catalogs;
  const Key key{s.mode, s.swap, s.convergence, s.scale, s.screen_x & 1, s.screen_y & 1};
  auto it = catalogs.find(key);
  if (it == catalogs.end()) {
    std::vector<DecodedFrame> first, second;
    for (const DecodedFrame& frame : DecodeBuiltinFrames()) {
      StereoPictures pictures = ComposeStereo(frame, s);
      first.push_back(std::move(pictures.pictures[0]));
      if (pictures.pictures.size() > 1) second.push_back(std::move(pictures.pictures[1]));
    }
    first.insert(first.end(), std::make_move_iterator(second.begin()),
                 std::make_move_iterator(second.end()));
    it = catalogs.emplace(key, FrameCatalog(std::move(first))).first;
  }
  return it->second;
}

class DepthTest : public ViewerTest {
 protected:
  void SetUp() override {}  // each test starts what it needs

  // An Xvfb of `width` x `height`, Openbox on it if `window_manager`, and the viewer.
  void StartOn(int width, int height, bool window_manager, const std::vector<std::string>& args) {
    StartServer(ScreenOf(width, height));
    if (window_manager) {
      StartOpenbox(*xvfb_, *x_, manager_);
      if (IsSkipped() || HasFatalFailure()) return;
    }
    StartViewer(args);
    AdoptViewerWindow();
  }

  // The picture's pixels as drawn now at scale_, as the screen shows them (`woven`: a
  // picture in the screen's own pixels) or as the frame pixels they magnify.
  int SeenIn(const FrameCatalog& catalog, bool woven) {
    const auto pixels =
        x_->Grab(window_, left_ + kInteriorLeft * scale_, top_ + kInteriorTop * scale_,
                 kFrameWidth * scale_, kFrameHeight * scale_);
    return catalog.Identify(woven ? pixels : Unscaled(pixels));
  }

  // Waits until the picture is one of `catalog`'s (either view of wiggle's) and returns
  // its frame: after a change, once the viewer shows it and the note on it has gone.
  int AwaitSeen(const FrameCatalog& catalog, bool woven = false) {
    return AwaitSeen([&]() -> const FrameCatalog& { return catalog; }, woven);
  }
  // The same where what is expected depends on what the window does meanwhile (where it
  // lies, say), asked again at each look.
  int AwaitSeen(const std::function<const FrameCatalog&()>& catalog, bool woven) {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      if (const int seen = SeenIn(catalog(), woven); seen >= 0) return seen % kFrames;
    }
    ADD_FAILURE() << "the picture never became what was expected";
    return FrameCatalog::kUnknown;
  }

  // Stops the engine with "*" once the frame loop runs (a key before it would be lost
  // at start-up), and the frame it then stands on: the same one after kStillPasses
  // passes in a row, told by `frame_of` from what is seen.
  int Stop(const std::function<int()>& frame_of) {
    const auto deadline = Clock::now() + 30s;
    for (int first = frame_of(), now = first; first < 0 || now < 0 || now == first;
         now = frame_of()) {
      if (first < 0) first = now;
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "the frame loop does not run";
        return FrameCatalog::kUnknown;
      }
    }
    Type(XK_asterisk);
    int frame = FrameCatalog::kUnknown, unchanged = 0;
    while (Clock::now() < deadline && unchanged < kStillPasses) {
      EXPECT_TRUE(x_->NextPass(10s)) << "the frame loop makes no passes";
      const int now = frame_of();
      unchanged = now == frame && now >= 0 ? unchanged + 1 : 0;
      frame = now;
    }
    EXPECT_EQ(unchanged, kStillPasses) << "the engine never stood still";
    return frame;
  }

  void ShiftKey(unsigned long keysym) {
    x_->PressKey(XK_Shift_L, true);
    x_->PressKey(keysym, true);
    x_->PressKey(keysym, false);
    x_->PressKey(XK_Shift_L, false);
  }

  std::unique_ptr<Process> manager_;  // Openbox, where a test has it; ended first
};

// --- Interleaved modes: the parity counts from the screen. ---

struct Weaving {
  const char* name;
  StereoMode mode;
  bool window_manager;
};

void PrintTo(const Weaving& weaving, std::ostream* os) {
  *os << weaving.name;
}

class WovenTest : public DepthTest, public ::testing::WithParamInterface<Weaving> {
 protected:
  // The mode's pictures at scale_ for a picture whose top-left lies at (x, y) on the
  // screen.
  const FrameCatalog& WovenAt(int x, int y, bool swap = false) {
    return CatalogOf({.mode = GetParam().mode,
                      .swap = swap,
                      .scale = scale_,
                      .screen_x = x & 1,
                      .screen_y = y & 1});
  }
  // The same where the window is now.
  const FrameCatalog& WovenHere() {
    const auto [x, y] = x_->Position(window_);
    return WovenAt(x + left_ + kInteriorLeft * scale_, y + top_ + kInteriorTop * scale_);
  }
  // Waits until the window shows the picture woven for where it lies, wherever that
  // ends up.
  int AwaitWovenHere() {
    return AwaitSeen([&]() -> const FrameCatalog& { return WovenHere(); }, true);
  }
};

// 1280 x 1022 takes the picture to scale 2 in full screen, its top-left at (128, 127): an
// odd row, where a parity counted from the window's top-left would be wrong.
constexpr int kScreenWidth = 1280, kScreenHeight = 1022;
constexpr int kFullScreenX = 128, kFullScreenY = 127;

TEST_P(WovenTest, TheLeftEyesRowsAreEvenOnTheScreenWhereverTheWindowLies) {
  const Weaving& w = GetParam();
  StartOn(kScreenWidth, kScreenHeight, w.window_manager,
          {"--stereo", std::string(StereoModeName(w.mode))});
  if (IsSkipped() || HasFatalFailure()) return;
  // Stopped, so that only a move can make the viewer draw the picture again.
  const int stopped = Stop([&] { return SeenIn(WovenHere(), true); });
  ASSERT_GE(stopped, 0);

  // One pixel at a time across each axis, then somewhere else.
  const std::pair<int, int> places[] = {{101, 100}, {101, 101}, {102, 101}, {333, 257}};
  for (const auto& [x, y] : places) {
    SCOPED_TRACE("placed at " + std::to_string(x) + ", " + std::to_string(y));
    const auto before = x_->Position(window_);
    x_->Place(window_, x, y);
    const auto deadline = Clock::now() + 30s;
    while (x_->Position(window_) == before)
      ASSERT_LT(Clock::now(), deadline) << "the window does not move";
    EXPECT_EQ(AwaitWovenHere(), stopped);
  }

  // Full screen, at scale 2: each eye still sees every source row.
  Type(XK_F11);
  scale_ = 2;
  left_ = kFullScreenX - kInteriorLeft * scale_;
  top_ = kFullScreenY - kInteriorTop * scale_;
  EXPECT_EQ(AwaitSeen(WovenAt(kFullScreenX, kFullScreenY), true), stopped);
  // F3 takes the other eye's view to the even rows.
  Type(XK_F3);
  EXPECT_EQ(AwaitSeen(WovenAt(kFullScreenX, kFullScreenY, true), true), stopped);
  Type(XK_F3);
  EXPECT_EQ(AwaitSeen(WovenAt(kFullScreenX, kFullScreenY), true), stopped);

  Type(XK_F11);
  scale_ = 1;
  left_ = top_ = 0;
  EXPECT_EQ(AwaitWovenHere(), stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Weavings, WovenTest,
    ::testing::Values(Weaving{"RowsWithAWindowManager", StereoMode::kRows, true},
                      Weaving{"RowsAlone", StereoMode::kRows, false},
                      Weaving{"ColumnsAlone", StereoMode::kColumns, false},
                      Weaving{"CheckerboardWithAWindowManager", StereoMode::kCheckerboard, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- Wiggle: its own clock, never the engine's. ---

TEST_F(DepthTest, WiggleAlternatesTheViewsAtItsRateWhileTheEngineStands) {
  constexpr int kRate = 3;  // changes a second
  StartOn(2048, 1536, false, {"--stereo", "wiggle", "--wiggle-rate", std::to_string(kRate)});
  ASSERT_FALSE(HasFatalFailure());
  const FrameCatalog& views = CatalogOf({.mode = StereoMode::kWiggle});
  const int stopped = Stop([&] {
    const int seen = SeenIn(views, false);
    return seen < 0 ? seen : seen % kFrames;
  });
  ASSERT_GE(stopped, 0);

  // The times the view was seen to change, each sample a whole picture of the stopped
  // frame. A change is seen as soon as the test next looks, which on a busy machine may
  // be a while after it happened, but never before: the mean over many changes is the
  // rate, whatever each one's lateness.
  constexpr int kChanges = 9;
  std::vector<Clock::time_point> changes;
  int view = -1, samples = 0;
  const auto deadline = Clock::now() + 30s;
  while (static_cast<int>(changes.size()) < kChanges && Clock::now() < deadline) {
    const int seen = SeenIn(views, false);
    ++samples;
    ASSERT_GE(seen, 0) << "not one of the two views, at sample " << samples;
    ASSERT_EQ(seen % kFrames, stopped) << "the engine moved";
    const int now = seen / kFrames;
    if (view >= 0 && now != view) changes.push_back(Clock::now());
    view = now;
  }
  ASSERT_EQ(static_cast<int>(changes.size()), kChanges) << "the views stopped changing";
  const auto mean = (changes.back() - changes.front()) / (kChanges - 1);
  const auto period = std::chrono::duration_cast<Clock::duration>(1s) / kRate;
  EXPECT_GT(mean, period * 3 / 4);
  EXPECT_LT(mean, period * 4 / 3);
}

// The engine's frames, one step at a time: the same under wiggle as under cross.
class EngineUnderModeTest : public DepthTest, public ::testing::WithParamInterface<StereoMode> {};

TEST_P(EngineUnderModeTest, StepsTheSameFramesForTheSameInput) {
  StartOn(2048, 1536, false, {"--stereo", std::string(StereoModeName(GetParam()))});
  ASSERT_FALSE(HasFatalFailure());
  const FrameCatalog& pictures = CatalogOf({.mode = GetParam()});
  const auto frame = [&] {
    const int seen = SeenIn(pictures, false);
    return seen < 0 ? seen : seen % kFrames;
  };

  // The start-up run goes forward. (A watcher on a busy machine may look too late to see
  // every frame, and wiggle's views come between the passes: the steps themselves are
  // counted below, one key at a time.)
  std::vector<int> run;
  const auto deadline = Clock::now() + 30s;
  while (run.size() < 8 && Clock::now() < deadline) {
    const int now = frame();
    if (now >= 0 && (run.empty() || run.back() != now)) run.push_back(now);
  }
  ASSERT_EQ(run.size(), 8u);
  for (std::size_t i = 1; i < run.size(); ++i)
    EXPECT_GT(StepBetween(run[i - 1], run[i]), 0) << "from " << run[i - 1] << " to " << run[i];

  // Stopped, "*" steps forward and "/" back, one frame a press; the hand-crank the same.
  const int stopped = Stop(frame);
  ASSERT_GE(stopped, 0);
  const auto still = [&] {
    const auto d = Clock::now() + 30s;
    int last = frame(), unchanged = 0;
    while (unchanged < kStillPasses && Clock::now() < d) {
      x_->NextPass(10s);
      const int now = frame();
      unchanged = now == last && now >= 0 ? unchanged + 1 : 0;
      last = now;
    }
    return last;
  };
  std::vector<int> steps;
  for (const unsigned long key : {XK_asterisk, XK_asterisk, XK_slash}) {
    Type(key);
    steps.push_back(StepBetween(stopped, still()));
  }
  x_->MovePointer(window_, 100, 100);
  x_->Click();                         // hand-crank mode
  x_->MovePointer(window_, 100, 140);  // down: one ahead
  steps.push_back(StepBetween(stopped, still()));
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Modes, EngineUnderModeTest,
                         ::testing::Values(StereoMode::kCross, StereoMode::kWiggle),
                         [](const auto& param_info) {
                           return std::string(StereoModeName(param_info.param));
                         });

// --- Convergence, swap and the mode before. ---

struct Converging {
  const char* name;
  StereoMode mode;
  int scale;
};

void PrintTo(const Converging& c, std::ostream* os) {
  *os << c.name;
}

class ConvergenceTest : public DepthTest, public ::testing::WithParamInterface<Converging> {};

TEST_P(ConvergenceTest, EachPressMovesTheViewsByWholeSourcePixels) {
  const Converging& c = GetParam();
  scale_ = c.scale;
  StartOn(2048, 1536, false,
          {"--stereo", std::string(StereoModeName(c.mode)), "--scale", std::to_string(c.scale)});
  ASSERT_FALSE(HasFatalFailure());
  const auto at = [&](int convergence) -> const FrameCatalog& {
    return CatalogOf({.mode = c.mode, .convergence = convergence});
  };
  const int stopped = Stop([&] {
    const int seen = SeenIn(at(0), false);
    return seen < 0 ? seen : seen % kFrames;
  });
  ASSERT_GE(stopped, 0);
  const auto grab = [&] {
    return x_->Grab(window_, kInteriorLeft * scale_, kInteriorTop * scale_, kFrameWidth * scale_,
                    kFrameHeight * scale_);
  };
  const auto before = grab();

  Type(XK_Right);
  EXPECT_EQ(AwaitSeen(at(1)), stopped);
  if (c.mode == StereoMode::kCross) {
    // Seen on the screen itself: the left eye's view, on the right, is `scale` screen
    // pixels further right, with its own pixels as before.
    const auto after = grab();
    const int width = kFrameWidth * scale_;
    int differing = 0;
    for (int y = 0; y < kFrameHeight * scale_; ++y) {
      for (int x = width / 2 + scale_; x < width - scale_; ++x) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (after[row + static_cast<std::size_t>(x)] !=
            before[row + static_cast<std::size_t>(x - scale_)]) {
          ++differing;
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
  ShiftKey(XK_Right);
  EXPECT_EQ(AwaitSeen(at(6)), stopped);
  Type(XK_Left);
  EXPECT_EQ(AwaitSeen(at(5)), stopped);
  ShiftKey(XK_Left);
  EXPECT_EQ(AwaitSeen(at(0)), stopped);
  ShiftKey(XK_Left);
  EXPECT_EQ(AwaitSeen(at(-5)), stopped);
  Type(XK_Home);
  EXPECT_EQ(AwaitSeen(at(0)), stopped);
}

INSTANTIATE_TEST_SUITE_P(Modes, ConvergenceTest,
                         ::testing::Values(Converging{"CrossAtTwo", StereoMode::kCross, 2},
                                           Converging{"AnaglyphAtOne", StereoMode::kAnaglyph, 1},
                                           Converging{"WiggleAtThree", StereoMode::kWiggle, 3}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DepthTest, F3SwapsTheEyesAndShiftF2GoesBackAModeKeepingTheSwap) {
  StartOn(2048, 1536, false, {});
  ASSERT_FALSE(HasFatalFailure());
  const auto in = [](StereoMode mode, bool swap) -> const FrameCatalog& {
    return CatalogOf({.mode = mode, .swap = swap});
  };
  const int stopped = Stop([&] { return SeenIn(in(StereoMode::kCross, false), false); });
  ASSERT_GE(stopped, 0);

  Type(XK_F3);
  EXPECT_EQ(AwaitSeen(in(StereoMode::kCross, true)), stopped);
  ShiftKey(XK_F2);  // round the start of the list, to its end
  const StereoMode last = StereoModeAfter(StereoMode::kCross, -1);
  EXPECT_EQ(AwaitSeen(in(last, true)), stopped);
  Type(XK_F3);
  EXPECT_EQ(AwaitSeen(in(last, false)), stopped);
  ShiftKey(XK_F2);
  EXPECT_EQ(AwaitSeen(in(StereoModeAfter(last, -1), false)), stopped);
  Type(XK_F2);
  EXPECT_EQ(AwaitSeen(in(last, false)), stopped);
}

}  // namespace
}  // namespace sf
