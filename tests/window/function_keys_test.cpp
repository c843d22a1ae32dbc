// The function keys in the real window, and the settings file: F11 fills the screen at
// the largest whole scale, centred on black, and gives the window back as it was; F1
// puts the keys panel over the running picture until F1 or a command key; F2 steps
// through the stereo modes; the settings file chooses the defaults under the command
// line, and a bad line is warned of while the program starts all the same.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/viewer_fixture.h"
#include "window/command_line.h"
#include "window/keys_panel.h"

namespace sf {
namespace {

// The built-in frames with the keys panel over them, as `mode` shows both.
const FrameCatalog& PanelCatalogIn(StereoMode mode) {
  static std::map<StereoMode, FrameCatalog> catalogs;
  auto it = catalogs.find(mode);
  if (it == catalogs.end()) {
    std::vector<DecodedFrame> frames;
    for (const DecodedFrame& frame : DecodeBuiltinFrames())
      frames.push_back(WithKeysPanel(ShowInMode(frame, mode), mode));
    it = catalogs.emplace(mode, FrameCatalog(std::move(frames))).first;
  }
  return it->second;
}

// Where full screen puts the picture on a screen.
struct FullScreenOn {
  int width, height;
  int scale;
  int picture_x, picture_y;  // the picture's top-left
};
constexpr FullScreenOn k1280x1024{1280, 1024, 2, 128, 128};
constexpr FullScreenOn k800x600{800, 600, 1, 144, 108};

class FunctionKeysTest : public ViewerTest {
 protected:
  void SetUp() override {}  // each test starts what it needs

  // An Xvfb of `width` x `height`, Openbox on it if `window_manager`, and the viewer.
  void StartOn(int width, int height, bool window_manager,
               const std::vector<std::string>& args = {},
               const std::vector<std::string>& env = {}) {
    StartServer(ScreenOf(width, height));
    if (window_manager) {
      StartWindowManager();
      if (IsSkipped() || HasFatalFailure()) return;
    }
    StartViewer(args, env);
    AdoptViewerWindow();
  }

  // Openbox on the server, once it answers; a window mapped before then would not be
  // managed.
  void StartWindowManager() { StartOpenbox(*xvfb_, *x_, manager_); }

  void StartDefault(const std::vector<std::string>& args = {},
                    const std::vector<std::string>& env = {}) {
    StartOn(2048, 1536, false, args, env);
  }

  // Where the picture is expected from now on: its top-left at (x, y) in the window,
  // each of its pixels `scale` x `scale` screen pixels.
  void ExpectPictureAt(int x, int y, int scale) {
    scale_ = scale;
    left_ = x - kInteriorLeft * scale;
    top_ = y - kInteriorTop * scale;
  }

  // The frame the window shows, if it is `width` x `height` and all of it is as
  // expected: a built-in frame where ExpectPictureAt says, the border around it where
  // that fits in the window, black everywhere else. Else kUnknown, and `why` says
  // what differs.
  int ShownWhole(int width, int height, std::string& why) {
    if (x_->Size(window_) != std::make_pair(width, height)) {
      const auto [w, h] = x_->Size(window_);
      why = "the window is " + std::to_string(w) + " x " + std::to_string(h);
      return FrameCatalog::kUnknown;
    }
    const auto window = x_->Grab(window_, 0, 0, width, height);
    if (window.size() != static_cast<std::size_t>(width) * height) {
      why = "the window cannot be read";
      return FrameCatalog::kUnknown;
    }
    std::vector<std::uint32_t> expected(window.size(), 0x000000);
    const auto fill = [&](const Rect& r, std::uint32_t colour) {
      for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x)
          expected[static_cast<std::size_t>(y) * width + x] = colour;
      }
    };
    const auto on_screen = [&](const Rect& r) {
      return Rect{left_ + r.x * scale_, top_ + r.y * scale_, r.width * scale_, r.height * scale_};
    };
    if (left_ >= 0 && top_ >= 0) {
      for (const BorderLine& line : kBorderLines)
        fill(on_screen(line.rect), line.colour);
    }
    const Rect picture = on_screen(kVisibleInterior);
    std::vector<std::uint32_t> inside;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = window[static_cast<std::size_t>(y) * width + x];
        if (x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
            y < picture.y + picture.height) {
          inside.push_back(pixel);
        } else if (pixel != expected[static_cast<std::size_t>(y) * width + x]) {
          why = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(pixel) + ", not " +
                std::to_string(expected[static_cast<std::size_t>(y) * width + x]);
          return FrameCatalog::kUnknown;
        }
      }
    }
    const int frame = catalog_->Identify(Unscaled(inside));
    if (frame == FrameCatalog::kUnknown) why = "the picture is not a built-in frame";
    return frame;
  }

  // Waits until the window is `width` x `height` and shows all of it as expected.
  int AwaitWhole(int width, int height) {
    const auto deadline = Clock::now() + 30s;
    std::string why;
    while (Clock::now() < deadline) {
      const int frame = ShownWhole(width, height, why);
      if (frame >= 0) return frame;
    }
    ADD_FAILURE() << "never as expected: " << why;
    return FrameCatalog::kUnknown;
  }

  // Waits for the window at its own size, and for full screen on `screen`.
  int AwaitWindow() {
    ExpectPictureAt(kInteriorLeft, kInteriorTop, 1);
    return AwaitWhole(kClientWidth, kClientHeight);
  }
  int AwaitFullScreen(const FullScreenOn& screen) {
    ExpectPictureAt(screen.picture_x, screen.picture_y, screen.scale);
    return AwaitWhole(screen.width, screen.height);
  }

  std::unique_ptr<Process> manager_;  // Openbox, where a test has it; ended first
};

// A screen for full screen, and where the picture must be on it.
struct Screen {
  const char* name;
  int width, height;
  bool window_manager;  // asked of Openbox, or the window covers the screen itself
  int scale;
  int picture_x, picture_y;  // the picture's top-left
};

void PrintTo(const Screen& screen, std::ostream* os) {
  *os << screen.name;
}

class FullScreenTest : public FunctionKeysTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(FullScreenTest, FillsTheScreenAtTheLargestWholeScaleAndGivesTheWindowBackAsItWas) {
  const Screen& screen = GetParam();
  StartOn(screen.width, screen.height, screen.window_manager);
  if (IsSkipped() || HasFatalFailure()) return;
  WaitForLoop();
  const auto place = x_->Position(window_);
  const auto frame = x_->Cardinals(window_, "_NET_FRAME_EXTENTS");

  Type(XK_F11);
  ExpectPictureAt(screen.picture_x, screen.picture_y, screen.scale);
  ASSERT_GE(AwaitWhole(screen.width, screen.height), 0);

  // The hand-crank, in picture pixels: each one is scale x scale screen pixels.
  const int s = scale_;
  const int cranked = EnterHandCrank();
  ASSERT_GE(cranked, 0);
  MoveTo(100, 141);  // s screen pixels down: one ahead
  EXPECT_EQ(WaitStill(), (cranked + 1) % kFrames);
  x_->MovePointer(window_, left_ + 100 * s, top_ + 141 * s);  // the same picture pixel
  EXPECT_EQ(WaitStill(), (cranked + 1) % kFrames);
  if (screen.picture_x > 0) {
    // Just left of the picture is not on it, and turns nothing; its first column does.
    x_->MovePointer(window_, screen.picture_x - 1, top_ + 150 * s);
    EXPECT_EQ(WaitStill(), (cranked + 1) % kFrames);
    MoveTo(kInteriorLeft, 150);
    EXPECT_EQ(WaitStill(), (cranked + 2) % kFrames);
  }

  Type(XK_F11);
  ExpectPictureAt(kInteriorLeft, kInteriorTop, 1);
  EXPECT_GE(AwaitWhole(kClientWidth, kClientHeight), 0);
  ExpectFixedSizeHints();
  // The window manager puts the window back and frames it again; wait for both.
  const auto deadline = Clock::now() + 30s;
  while (
      (x_->Position(window_) != place || x_->Cardinals(window_, "_NET_FRAME_EXTENTS") != frame) &&
      Clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(x_->Position(window_), place);
  EXPECT_EQ(x_->Cardinals(window_, "_NET_FRAME_EXTENTS"), frame) << "framed differently";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FullScreenTest,
    ::testing::Values(
        // 2 x 512 by 2 x 384 fits, 3 x 512 does not: centred, the border above and beside.
        Screen{"WindowManager1280x1024", 1280, 1024, true, 2, 128, 128},
        // The height decides; more room on the sides than above.
        Screen{"WindowManager1600x900", 1600, 900, true, 2, 288, 66},
        // The picture fills the screen exactly, with no room for the border.
        Screen{"WindowManager1024x768", 1024, 768, true, 2, 0, 0},
        Screen{"NoWindowManager1280x1024", 1280, 1024, false, 2, 128, 128}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A burst of F11 presses quicker than the frames: each asks for the opposite of the one
// before it, whatever the window has managed to become meanwhile.
struct Burst {
  const char* name;
  int presses;
  bool window_manager;
};

void PrintTo(const Burst& burst, std::ostream* os) {
  *os << burst.name;
}

class F11BurstTest : public FunctionKeysTest, public ::testing::WithParamInterface<Burst> {};

TEST_P(F11BurstTest, EndsInTheStateItsCountSays) {
  const Burst& burst = GetParam();
  StartOn(k1280x1024.width, k1280x1024.height, burst.window_manager);
  if (IsSkipped() || HasFatalFailure()) return;
  WaitForLoop();
  x_->TypeBurst(XK_F11, burst.presses);
  // F2 behind them: once the next mode shows, in either layout, the viewer has taken
  // every F11 and made its asks.
  Type(XK_F2);
  catalog_ = &CatalogIn(StereoMode::kParallel);
  const auto deadline = Clock::now() + 30s;
  for (bool seen = false; !seen;) {
    ASSERT_LT(Clock::now(), deadline) << "F2 never took effect";
    ExpectPictureAt(kInteriorLeft, kInteriorTop, 1);
    seen = Shown() >= 0;
    ExpectPictureAt(k1280x1024.picture_x, k1280x1024.picture_y, k1280x1024.scale);
    seen = seen || Shown() >= 0;
  }
  // The window manager's answer to one ask comes before its answer to this; a window
  // that then leaves full screen again can only be answering a later ask.
  if (burst.window_manager) {
    ASSERT_TRUE(x_->RequestFrameExtents(30s));
  }

  const bool full = burst.presses % 2 == 1;
  EXPECT_GE(full ? AwaitFullScreen(k1280x1024) : AwaitWindow(), 0);
  // And the next press goes the other way.
  Type(XK_F11);
  EXPECT_GE(full ? AwaitWindow() : AwaitFullScreen(k1280x1024), 0);
}

INSTANTIATE_TEST_SUITE_P(Bursts, F11BurstTest,
                         ::testing::Values(Burst{"TwoWithAWindowManager", 2, true},
                                           Burst{"ThreeWithAWindowManager", 3, true},
                                           Burst{"FourWithAWindowManager", 4, true},
                                           Burst{"FiveWithAWindowManager", 5, true},
                                           Burst{"TwoAlone", 2, false},
                                           Burst{"ThreeAlone", 3, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The window manager that put the window in full screen ends: killed, the window stays
// as it was, filling the screen; asked to end, Openbox gives the window back first.
struct ManagerEnd {
  const char* name;
  int signal;
  bool stays_full;
};

void PrintTo(const ManagerEnd& end, std::ostream* os) {
  *os << end.name;
}

class ManagerEndTest : public FunctionKeysTest, public ::testing::WithParamInterface<ManagerEnd> {};

TEST_P(ManagerEndTest, F11LeavesAndEntersFullScreenWithoutIt) {
  const ManagerEnd& end = GetParam();
  StartOn(k1280x1024.width, k1280x1024.height, true);
  if (IsSkipped() || HasFatalFailure()) return;
  WaitForLoop();
  Type(XK_F11);
  ASSERT_GE(AwaitFullScreen(k1280x1024), 0);

  manager_->Signal(end.signal);
  ASSERT_TRUE(manager_->Wait(30s)) << "openbox does not end";
  // Gone once the server has let go of all it held, and the window is back on the root.
  const auto deadline = Clock::now() + 30s;
  while (x_->WindowManagerRuns() || x_->Framed(window_)) {
    ASSERT_LT(Clock::now(), deadline) << "openbox's windows stay";
    std::this_thread::sleep_for(10ms);
  }
  x_->Focus(window_);
  if (end.stays_full) {
    ASSERT_GE(AwaitFullScreen(k1280x1024), 0);
    Type(XK_F11);
  }
  EXPECT_GE(AwaitWindow(), 0);
  Type(XK_F11);
  EXPECT_GE(AwaitFullScreen(k1280x1024), 0);
  Type(XK_F11);
  EXPECT_GE(AwaitWindow(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, ManagerEndTest,
                         ::testing::Values(ManagerEnd{"Killed", SIGKILL, true},
                                           ManagerEnd{"Ended", SIGTERM, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FunctionKeysTest, F11LeavesTheScreenItFilledItselfWhenAWindowManagerStartsMeanwhile) {
  StartOn(k1280x1024.width, k1280x1024.height, false);
  ASSERT_FALSE(HasFatalFailure());
  WaitForLoop();
  Type(XK_F11);
  ASSERT_GE(AwaitFullScreen(k1280x1024), 0);

  StartWindowManager();
  if (IsSkipped() || HasFatalFailure()) return;
  const auto deadline = Clock::now() + 30s;
  while (!x_->Framed(window_)) {
    ASSERT_LT(Clock::now(), deadline) << "openbox never frames the window";
    std::this_thread::sleep_for(10ms);
  }
  x_->Focus(window_);
  Type(XK_F11);
  EXPECT_GE(AwaitWindow(), 0);
  // Now through the window manager, both ways.
  Type(XK_F11);
  EXPECT_GE(AwaitFullScreen(k1280x1024), 0);
  Type(XK_F11);
  EXPECT_GE(AwaitWindow(), 0);
}

TEST_F(FunctionKeysTest, FullScreenWithoutAWindowManagerFollowsTheScreenToANewSize) {
  StartOn(k1280x1024.width, k1280x1024.height, false);
  ASSERT_FALSE(HasFatalFailure());
  WaitForLoop();
  Type(XK_F11);
  ASSERT_GE(AwaitFullScreen(k1280x1024), 0);
  x_->SetScreenSize(k800x600.width, k800x600.height);
  EXPECT_GE(AwaitFullScreen(k800x600), 0);
  x_->SetScreenSize(k1280x1024.width, k1280x1024.height);
  EXPECT_GE(AwaitFullScreen(k1280x1024), 0);
  Type(XK_F11);
  EXPECT_GE(AwaitWindow(), 0);
}

TEST_F(FunctionKeysTest, TheWindowManagersOwnFullScreenIsFollowedBothWaysAndF11StartsFromIt) {
  StartOn(k1280x1024.width, k1280x1024.height, true);
  if (IsSkipped() || HasFatalFailure()) return;
  WaitForLoop();
  const auto place = x_->Position(window_);

  x_->AskWindowState(window_, true, "_NET_WM_STATE_FULLSCREEN");
  ASSERT_GE(AwaitFullScreen(k1280x1024), 0);
  Type(XK_F11);  // leaves what the window manager entered
  EXPECT_GE(AwaitWindow(), 0);
  Type(XK_F11);
  EXPECT_GE(AwaitFullScreen(k1280x1024), 0);

  x_->AskWindowState(window_, false, "_NET_WM_STATE_FULLSCREEN");
  EXPECT_GE(AwaitWindow(), 0);
  ExpectFixedSizeHints();
  const auto deadline = Clock::now() + 30s;
  while (x_->Position(window_) != place && Clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  if (const auto where = x_->Position(window_); where != place) {
    // Its log is written out when it ends.
    manager_->Signal(SIGTERM);
    (void)manager_->Wait(10s);
    ADD_FAILURE() << "the window is at " << testing::PrintToString(where) << ", not back at "
                  << testing::PrintToString(place) << "; openbox's log ends:\n"
                  << LastLines(manager_->StandardOutput(), 80);
    return;
  }
  Type(XK_F11);  // enters again: the window manager's leaving is what F11 starts from
  EXPECT_GE(AwaitFullScreen(k1280x1024), 0);
}

// The settings file, in a folder of its own that XDG_CONFIG_HOME names.
class SettingsFolder {
 public:
  explicit SettingsFolder(const std::string& text) {
    char name[] = "/tmp/sf-settings-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = name;
    std::filesystem::create_directory(folder_ + "/straight-four");
    std::ofstream(file()) << text;
  }
  ~SettingsFolder() { std::filesystem::remove_all(folder_); }
  SettingsFolder(const SettingsFolder&) = delete;
  SettingsFolder& operator=(const SettingsFolder&) = delete;

  std::string Environment() const { return "XDG_CONFIG_HOME=" + folder_; }
  std::string file() const { return folder_ + "/straight-four/straight-four.conf"; }

 private:
  std::string folder_;
};

TEST_F(FunctionKeysTest, StartsInFullScreenWhenTheSettingsFileSaysSo) {
  const SettingsFolder settings("fullscreen = yes\n");
  StartOn(1280, 1024, true, {}, {settings.Environment()});
  if (IsSkipped() || HasFatalFailure()) return;
  ExpectPictureAt(128, 128, 2);
  ASSERT_GE(AwaitWhole(1280, 1024), 0);
  Type(XK_F11);
  ExpectPictureAt(kInteriorLeft, kInteriorTop, 1);
  EXPECT_GE(AwaitWhole(kClientWidth, kClientHeight), 0);
  ExpectFixedSizeHints();
  EXPECT_EQ(viewer_->StandardError(), "");
}

TEST_F(FunctionKeysTest, F1ShowsTheKeysPanelOverTheRunningPictureUntilF1OrACommandKey) {
  StartDefault();
  ASSERT_FALSE(HasFatalFailure());
  WaitForLoop();
  Type(XK_F1);
  catalog_ = &PanelCatalogIn(StereoMode::kCross);
  ExpectRun(+1, 4);  // the engine runs on beneath the panel
  Type(XK_F1);
  catalog_ = &CatalogIn(StereoMode::kCross);
  ExpectRun(+1, 4);

  for (const unsigned long key :
       {XK_plus, XK_comma, XK_asterisk, XK_space, XK_period, XK_slash, XK_minus}) {
    SCOPED_TRACE("key " + std::to_string(key));
    Type(XK_F1);
    catalog_ = &PanelCatalogIn(StereoMode::kCross);
    AwaitShown();
    Type(key);
    catalog_ = &CatalogIn(StereoMode::kCross);
    AwaitShown();
  }
  // The key that took the panel away still did its own work.
  ExpectRun(-1, 4);
}

TEST_F(FunctionKeysTest, F2StepsThroughEveryModeEachShownAsStereoShowsIt) {
  StartDefault();
  ASSERT_FALSE(HasFatalFailure());
  WaitForLoop();
  // Round the list back to the first. The window lies at an even row and column, where
  // the woven modes' parity is as from the screen's top-left; wiggle's views change
  // between the engine's passes, and depth_test.cpp follows them.
  for (std::size_t i = 1; i <= StereoModes().size(); ++i) {
    const StereoModeInfo& mode = StereoModes()[i % StereoModes().size()];
    SCOPED_TRACE(mode.name);
    Type(XK_F2);
    if (mode.output == StereoOutput::kAlternating) continue;
    catalog_ = &CatalogIn(mode.mode);
    // A whole turn: every frame is made again in the new mode, none kept from the last.
    ExpectRun(+1, kFrames);
  }

  // Stopped, the same frame in the next mode.
  Type(XK_asterisk);
  const int stopped = WaitStill();
  ASSERT_GE(stopped, 0);
  Type(XK_F2);
  catalog_ = &CatalogIn(StereoMode::kParallel);
  EXPECT_EQ(AwaitShown(), stopped);

  // The panel names the mode, and follows F2.
  Type(XK_F1);
  catalog_ = &PanelCatalogIn(StereoMode::kParallel);
  EXPECT_EQ(AwaitShown(), stopped);
  Type(XK_F2);
  catalog_ = &PanelCatalogIn(StereoMode::kAnaglyph);
  EXPECT_EQ(AwaitShown(), stopped);
}

struct SettingsCase {
  const char* name;
  const char* file;
  std::vector<std::string> args;
  StereoMode shown;
  std::string warning;  // after "straight-four: <the file>:", or nothing
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsFileTest : public FunctionKeysTest,
                         public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFileTest, ChoosesTheModeUnderTheCommandLineAndWarnsOfABadLine) {
  const SettingsCase& c = GetParam();
  const SettingsFolder settings(c.file);
  StartDefault(c.args, {settings.Environment()});
  ASSERT_FALSE(HasFatalFailure());
  catalog_ = &CatalogIn(c.shown);
  ExpectRun(+1, 4);
  EXPECT_EQ(x_->Size(window_), std::make_pair(kClientWidth, kClientHeight));
  const std::string warning =
      c.warning.empty() ? "" : "straight-four: " + settings.file() + ":" + c.warning + "\n";
  EXPECT_EQ(viewer_->StandardError(), warning);
  EXPECT_EQ(viewer_->StandardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileTest,
    ::testing::Values(
        SettingsCase{"TheMode",
                     "# red-cyan glasses\n  stereo = anaglyph  \n",
                     {},
                     StereoMode::kAnaglyph,
                     ""},
        SettingsCase{"TheCommandLineWins",
                     "stereo = anaglyph\n",
                     {"--stereo", "left"},
                     StereoMode::kLeft,
                     ""},
        SettingsCase{"ABadModeIsCross",
                     "stereo = hologram\n",
                     {},
                     StereoMode::kCross,
                     "1: stereo takes cross, parallel, anaglyph, anaglyph-gray, green-magenta, "
                     "amber-blue, left, right, wiggle, rows, columns, checkerboard, "
                     "side-by-side-half or top-bottom-half, not \"hologram\"; "
                     "using cross"},
        SettingsCase{"ABadScaleAmongGoodLines",
                     "stereo = right\n\nscale = 0\n",
                     {},
                     StereoMode::kRight,
                     "3: scale takes a whole number from 1 to " + std::to_string(kMaxScale) +
                         ", not \"0\"; using the screen's"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace sf
