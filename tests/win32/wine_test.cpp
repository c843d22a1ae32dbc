// The Windows program under Wine, driven from Linux: WIC's decode of every built-in
// frame against libjpeg-turbo's, and the real window in its own Xvfb: title, client
// size, the shared look, the first frame, keys, clicks, every way out ending with exit
// code 0, the scale (from --scale and from the screen's density), the stereo modes, the
// depth keys, the screen's own rows, full screen, the keys panel, the settings file, and
// the message boxes. WIC (Wine's, and Windows' own) may round differently from
// libjpeg-turbo, so the decoders are compared within kDecoderTolerance; the window is
// compared with WIC's own decode, pixel for pixel.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "engine/animation_state.h"
#include "frames/builtin_frames.h"
#include "tests/win32/wine_harness.h"
#include "window/command_line.h"
#include "window/keys_panel.h"
#include "window/settings.h"
#include "window/stereo.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace sf::wine {
namespace {

using namespace std::chrono_literals;

// The largest mean difference per colour channel between two decodes of one frame
// (Wine's WIC against libjpeg-turbo: 0.35 to 0.38); neighbouring frames differ by 3
// or more, mostly black as they are.
constexpr double kDecoderTolerance = 1.0;
// Wine's first start in a fresh prefix, and a loaded machine, can take seconds.
constexpr auto kStartTimeout = 60s;
constexpr auto kExitTimeout = 20s;

const std::vector<DecodedFrame>& LinuxFrames() {
  static const std::vector<DecodedFrame> frames = DecodeBuiltinFrames();
  return frames;
}

std::vector<DecodedFrame> ReadDump(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<DecodedFrame> frames(kFrameCount);
  for (DecodedFrame& frame : frames) {
    frame.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    file.read(reinterpret_cast<char*>(frame.pixels.data()),
              static_cast<std::streamsize>(frame.pixels.size() * sizeof(std::uint32_t)));
  }
  if (!file) frames.clear();
  return frames;
}

std::optional<timespec> ModifiedAt(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_mtim;
}

// The frames as WIC decodes them under this Wine: what the program shows. Written by
// wic-dump once for each build of it (a Wine run of a few seconds), then read back.
const std::vector<DecodedFrame>& WicFrames() {
  static const std::vector<DecodedFrame> frames = [] {
    const std::string dump = SF_WIC_DUMP ".frames";
    const auto dumped = ModifiedAt(dump);
    const auto built = ModifiedAt(SF_WIC_DUMP);
    const bool fresh = dumped && built &&
                       std::make_pair(dumped->tv_sec, dumped->tv_nsec) >=
                           std::make_pair(built->tv_sec, built->tv_nsec);
    if (fresh) {
      if (auto read = ReadDump(dump); !read.empty()) return read;
    }
    const std::string written = dump + ".part";
    {
      WineProgram program(SF_WIC_DUMP, {"Z:" + written}, "");
      const auto exit = program.Wait(120s);
      if (!exit || exit->code != 0) {
        ADD_FAILURE() << "wic-dump failed: " << program.Output();
        return std::vector<DecodedFrame>{};
      }
    }
    std::rename(written.c_str(), dump.c_str());
    return ReadDump(dump);
  }();
  return frames;
}

// The largest difference of a channel from the shared code's picture: it mixes the
// anaglyphs' channels in floating point, and a compiler may round one of them the
// other way.
int ToleranceOf(StereoMode mode) {
  switch (mode) {
    case StereoMode::kAnaglyph:
    case StereoMode::kAnaglyphGray:
    case StereoMode::kGreenMagenta:
    case StereoMode::kAmberBlue:
      return 1;
    default:
      return 0;
  }
}

// The frames as `mode` shows them, made by the shared code from WIC's decode.
const std::vector<DecodedFrame>& FramesIn(StereoMode mode) {
  static std::map<StereoMode, std::vector<DecodedFrame>> modes;
  auto it = modes.find(mode);
  if (it == modes.end()) {
    std::vector<DecodedFrame> frames;
    for (const DecodedFrame& frame : WicFrames())
      frames.push_back(ShowInMode(frame, mode));
    it = modes.emplace(mode, std::move(frames)).first;
  }
  return it->second;
}

// The frames as `settings` show them, made by the shared code from WIC's decode: each
// mode's first picture.
std::vector<DecodedFrame> FramesWith(const StereoSettings& settings) {
  std::vector<DecodedFrame> frames;
  for (const DecodedFrame& frame : WicFrames())
    frames.push_back(std::move(ComposeStereo(frame, settings).pictures.front()));
  return frames;
}

TEST(wine, decode_agrees_with_libjpeg_turbo) {
  const std::vector<DecodedFrame>& wic = WicFrames();
  ASSERT_EQ(wic.size(), static_cast<std::size_t>(kFrameCount));
  for (int i = 0; i < kFrameCount; ++i) {
    SCOPED_TRACE("Image" + std::to_string(i + 1));
    const Difference same = Compare(wic[i].pixels, LinuxFrames()[i].pixels);
    const Difference next = Compare(wic[i].pixels, LinuxFrames()[(i + 1) % kFrameCount].pixels);
    std::printf("Image%d: WIC against libjpeg-turbo: max %d, mean %.3f (next frame: mean %.2f)\n",
                i + 1, same.max, same.mean, next.mean);
    EXPECT_LE(same.mean, kDecoderTolerance);
    // Single pixels differ by up to 37 levels where colour changes sharply: the two
    // upsample the half-resolution colour differently.
    EXPECT_LE(same.max, 48);
    EXPECT_GT(next.mean, 2 * kDecoderTolerance);
  }
}

// The program in its own Xvfb, its window found and focused.
class wine_window : public testing::Test {
 protected:
  void SetUp() override { Open({}); }

  // Starts the program with `arguments` in `prefix` and finds its window. Pictures are
  // then told apart among the frames as `mode` shows them, each frame pixel expected
  // as a block of `scale` x `scale` screen pixels.
  void Open(const std::vector<std::string>& arguments, int scale = 1,
            StereoMode mode = StereoMode::kCross, const std::string& prefix = DefaultPrefix()) {
    frames_ = &FramesIn(mode);  // first: wic-dump may need a Wine run of its own
    tolerance_ = ToleranceOf(mode);
    scale_ = scale;
    StopWine();
    xvfb_ = std::make_unique<Xvfb>();
    program_ = std::make_unique<WineProgram>(exe_, arguments, xvfb_->display_name(),
                                             WineProgram::Session::kOwn, prefix, surroundings_);
    x_ = std::make_unique<XClient>(xvfb_->display_name());
    std::optional<XWindow> window;
    for (auto deadline = Clock::now() + kStartTimeout; !window && Clock::now() < deadline;) {
      const auto exit = program_->Wait(0ms);
      ASSERT_FALSE(exit.has_value()) << "ended with " << exit->code << " before its window showed";
      window = x_->FindWindow(kWindowTitle, 200ms);
    }
    ASSERT_TRUE(window.has_value()) << "no window; output:\n" << program_->Output();
    window_ = *window;
    x_->Focus(window_);
  }

  // Ends the program, if it still runs, and its display.
  void Close() {
    program_.reset();
    x_.reset();
    xvfb_.reset();
  }

  // The interior as frame pixels: each block of scale x scale screen pixels as one
  // pixel. Empty if a block is not one colour, which no frame at this scale can be.
  std::vector<std::uint32_t> Interior() {
    const Rect& r = kVisibleInterior;
    const int s = scale_;
    auto screen = x_->Grab(window_, left_ + r.x * s, top_ + r.y * s, r.width * s, r.height * s);
    if (s == 1 || woven_ || screen.empty()) return screen;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(r.width) * r.height);
    const auto at = [&](int x, int y) {
      return screen[static_cast<std::size_t>(y) * r.width * s + x];
    };
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        const std::uint32_t pixel = at(x * s, y * s);
        for (int dy = 0; dy < s; ++dy) {
          for (int dx = 0; dx < s; ++dx) {
            if (at(x * s + dx, y * s + dy) != pixel) return {};
          }
        }
        pixels.push_back(pixel);
      }
    }
    return pixels;
  }

  // The frame on screen; nothing if none shows within `timeout` (last_match_ says
  // how near the picture came).
  std::optional<int> FrameShown(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    do {
      const auto pixels = Interior();
      last_match_ = NearestFrame(*frames_, pixels);
      if (last_match_.frame >= 0 &&
          Compare((*frames_)[last_match_.frame].pixels, pixels).max <= tolerance_)
        return last_match_.frame;
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline);
    return std::nullopt;
  }

  // Waits for the start-up run to move the picture on: the frames are loaded, and a
  // key typed now is not overwritten by the start-up.
  bool Running() {
    const std::optional<int> first = FrameShown(30s);
    const auto deadline = Clock::now() + 30s;
    while (first && Clock::now() < deadline) {
      const std::optional<int> now = FrameShown();
      if (now && now != first) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The engine at rest. A pass that keeps the frame draws nothing under Wine, so all
  // there is to see of a stopped engine is a picture that stays: for as long as four
  // passes at the start-up pace (125 ms each), on every one of which a running engine
  // would have moved it.
  static constexpr auto kAtRest = 500ms;

  // The frame once it has stayed on screen for kAtRest; nothing if it keeps moving for
  // 20 s.
  std::optional<int> SettledFrame() {
    const auto deadline = Clock::now() + 20s;
    std::optional<int> last = FrameShown();
    for (auto since = Clock::now(); Clock::now() < deadline;) {
      // Looked at ten times a second: often enough to see a running engine move, seldom
      // enough for the comparisons to leave the machine to the program.
      std::this_thread::sleep_for(100ms);
      const std::optional<int> now = FrameShown();
      if (now && now == last && Clock::now() - since >= kAtRest) return now;
      if (!now || now != last) since = Clock::now();
      last = now;
    }
    return std::nullopt;
  }

  // The frame at rest after a step that moves the picture off `from`: the picture
  // leaves `from` (within 10 s, however late the program takes the step), then settles.
  // `from` if it never leaves: the step did nothing.
  std::optional<int> SettledFrameAfterLeaving(int from) {
    const auto deadline = Clock::now() + 10s;
    while (FrameShown() == from && Clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    return SettledFrame();
  }

  // Whether `frame` shows within 10 s; for steps whose result is known, so that no
  // wait for the picture to settle is needed.
  testing::AssertionResult Reaches(int frame) {
    const auto deadline = Clock::now() + 10s;
    do {
      if (FrameShown() == frame) return testing::AssertionSuccess();
    } while (Clock::now() < deadline);
    return testing::AssertionFailure() << "Image" << frame + 1 << " never showed; " << Nearest();
  }

  // Once the start-up run shows, stops it with the pointer resting at (200, 100) of
  // the picture and clicks there: hand-crank mode, ready to turn the crank from that
  // place. The frame the engine stopped on, as SettledFrame; nothing if the run never
  // showed or never stopped.
  std::optional<int> EnterHandCrank() {
    if (!Running()) {
      ADD_FAILURE() << "the start-up run never showed; " << Nearest();
      return std::nullopt;
    }
    x_->TypeKeysym(XK_asterisk);
    MoveTo(200, 100);
    const std::optional<int> stopped = SettledFrame();
    if (stopped) x_->Click();
    return stopped;
  }

  // For a failure message: the built-in frame the last picture came nearest.
  std::string Nearest() const {
    std::ostringstream text;
    text << "nearest Image" << last_match_.frame + 1 << ", mean difference " << last_match_.mean;
    return text.str();
  }

  // The pictures expected from now on.
  void Expect(std::vector<DecodedFrame> frames) {
    expected_ = std::move(frames);
    frames_ = &expected_;
  }

  // Where the picture's top-left pixel lies on the screen.
  std::pair<int, int> PictureOnScreen() {
    const auto [x, y] = x_->Position(window_);
    return {x + left_ + kVisibleInterior.x * scale_, y + top_ + kVisibleInterior.y * scale_};
  }

  // The pictures `mode` shows from now on at its default settings, those woven in the
  // screen's own pixels for where the picture lies now.
  void ExpectMode(StereoMode mode) {
    tolerance_ = ToleranceOf(mode);
    woven_ = StereoModeInfoOf(mode).output == StereoOutput::kScreenPixels;
    if (woven_) {
      const auto [x, y] = PictureOnScreen();
      Expect(FramesWith({mode, false, 0, scale_, x, y}));
    } else {
      frames_ = &FramesIn(mode);
    }
  }

  // The pointer to a pixel of the client area as drawn at scale 1.
  void MoveTo(int x, int y) { x_->MovePointer(window_, left_ + x * scale_, top_ + y * scale_); }

  void ExpectExitZero() {
    const auto exit = program_->Wait(kExitTimeout);
    ASSERT_TRUE(exit.has_value()) << "still running";
    EXPECT_EQ(exit->code, 0) << program_->Output();
  }

  // The window's size, border and first frame, all at the scale.
  void ExpectLook() {
    const int s = scale_;
    EXPECT_EQ(x_->Title(window_), kWindowTitle);
    EXPECT_EQ(x_->Size(window_), std::make_pair(kClientWidth * s, kClientHeight * s));
    EXPECT_TRUE(FrameShown(30s).has_value())
        << "no built-in frame in the interior at scale " << s << "; " << Nearest();
    for (const BorderLine& line : kBorderLines) {
      const Rect& r = line.rect;
      const auto pixels = x_->Grab(window_, r.x * s, r.y * s, r.width * s, r.height * s);
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(r.width * s) * r.height * s);
      // The right-hand lines own the top-right corner: skip the pixels they paint over.
      const bool left_line = r.x + r.width < kClientWidth - 2;
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int x = r.x + static_cast<int>(i % (r.width * s)) / s;  // in client pixels
        if (left_line && x >= kClientWidth - 2) continue;
        ASSERT_EQ(pixels[i], line.colour) << "at client x " << x << ", scale " << s;
      }
    }
  }

  std::string exe_ = SF_WINDOWS_PROGRAM;  // the program Open starts, and where
  Surroundings surroundings_;
  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<WineProgram> program_;
  std::unique_ptr<XClient> x_;
  XWindow window_ = 0;
  const std::vector<DecodedFrame>* frames_ = nullptr;
  std::vector<DecodedFrame> expected_;  // where frames_ points at pictures made for a test
  int tolerance_ = 0;                   // the largest difference of a channel from the frame's
  int scale_ = 1;
  int left_ = 0, top_ = 0;  // where the client area is drawn in the window: full screen moves it
  // The pictures are woven in the screen's own pixels: compared whole, not as blocks.
  bool woven_ = false;
  Match last_match_;
};

TEST_F(wine_window, keys_stop_and_step_the_engine) {
  ASSERT_TRUE(Running());
  x_->TypeKeysym(XK_asterisk);  // stop the start-up run
  const std::optional<int> stopped = SettledFrame();
  ASSERT_TRUE(stopped.has_value()) << Nearest();
  x_->TypeKeysym(XK_period);  // one ahead
  EXPECT_EQ(SettledFrameAfterLeaving(*stopped), (*stopped + 1) % kFrameCount);
  x_->TypeKeysym(XK_slash);  // one back
  EXPECT_EQ(SettledFrameAfterLeaving((*stopped + 1) % kFrameCount), *stopped);
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

TEST_F(wine_window, closing_the_window_ends_it) {
  ASSERT_TRUE(FrameShown(30s).has_value());
  x_->SendDeleteWindow(window_);
  ExpectExitZero();
}

// Every frame the start-up run draws reaches the screen: the picture goes through the
// frames in turn. Wine copies a window's pixels to the X server when the program looks
// at its queue; a frame left for Delay's pump, 125 ms on, could be drawn over before it
// was ever seen. A frame stays up at least 75 ms (125 ms, less what Delay carries over
// from a late pass), so a frame missing between two pictures seen closer together than
// that was never shown; across a longer gap in the watching (a busy machine) nothing
// can be told, so the run is watched until two whole turns' changes were seen closely
// enough to tell.
TEST_F(wine_window, the_start_up_run_shows_every_frame_in_turn) {
  constexpr auto kShortestFrame = 75ms;
  constexpr int kChangesToJudge = 2 * kFrameCount;
  constexpr auto kPatience = 60s;  // only for a run that stopped: a count ends the watch
  ASSERT_TRUE(Running());
  struct Seen {
    int frame;
    Clock::time_point first, last;  // when it was first and last seen
  };
  std::vector<Seen> seen;  // each picture in turn
  int unknown = 0;         // samples matching no frame
  int judged = 0, unjudged = 0, skipped = 0;
  std::ostringstream skips;
  const auto deadline = Clock::now() + kPatience;
  while (judged < kChangesToJudge && Clock::now() < deadline) {
    const auto pixels = Interior();
    const Clock::time_point now = Clock::now();
    // The frame shown last, or the next, almost always: compared first.
    std::optional<int> frame;
    const int last = seen.empty() ? 0 : seen.back().frame;
    for (int candidate : {last, (last + 1) % kFrameCount}) {
      if (pixels == (*frames_)[candidate].pixels) frame = candidate;  // tolerance 0: exact
    }
    if (!frame) {
      last_match_ = NearestFrame(*frames_, pixels);
      if (Compare((*frames_)[last_match_.frame].pixels, pixels).max <= tolerance_)
        frame = last_match_.frame;
    }
    if (!frame) {
      ++unknown;
    } else if (seen.empty()) {
      seen.push_back({*frame, now, now});
    } else if (*frame == seen.back().frame) {
      seen.back().last = now;
    } else {
      const Seen& before = seen.back();
      if (now - before.last >= kShortestFrame) {
        ++unjudged;  // the watcher was held up: frames may have come and gone unseen
      } else {
        ++judged;
        const int missing = (*frame - before.frame + kFrameCount - 1) % kFrameCount;
        if (missing > 0) {
          skipped += missing;
          skips << " Image" << before.frame + 1 << " to Image" << *frame + 1;
        }
      }
      seen.push_back({*frame, now, now});
    }
    std::this_thread::sleep_for(2ms);
  }
  std::printf(
      "%d changes of picture seen closely enough to tell a skip, %d frames skipped, %d "
      "changes across a gap in the watching, %d pictures matching no frame\n",
      judged, skipped, unjudged, unknown);
  EXPECT_EQ(skipped, 0) << "frames never shown, between:" << skips.str();
  EXPECT_GE(judged, kChangesToJudge) << "the run was never watched through two turns";
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

// DLLs that the program, or Windows' own DLLs on its behalf, load by name and that are
// not KnownDLLs (shcore is one only from Windows 8.1 on), so that Windows would look for
// them in the program's folder and the current one. Two more are left out: Wine's own
// user32 loads imm32.dll and version.dll from the program's folder, when Wine is told to
// prefer DLLs found there, before the program's first instruction; a minimal program
// that limits the search first thing in WinMain sees the same. On Windows imm32 is a
// KnownDLL, and user32 does not load version.dll.
const std::vector<std::string> kPlantedNames = {"dwmapi",        "winmm",   "shcore",  "uxtheme",
                                                "windowscodecs", "propsys", "comctl32"};

// The program unpacked into a folder where someone left DLLs named like those, run from
// another such folder, with Wine looking for those DLLs beside the program before its
// own, as Windows does.
class wine_planted_dlls : public wine_window {
 protected:
  void SetUp() override {
    char root[] = "/tmp/sf-planted-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    root_ = root;
    const std::filesystem::path downloads = root_ / "Downloads", current = root_ / "current";
    std::filesystem::create_directories(downloads);
    std::filesystem::create_directories(current);
    std::filesystem::copy_file(SF_WINDOWS_PROGRAM, downloads / "straight-four.exe");
    std::filesystem::copy_file(SF_PLAIN_LOADER, downloads / "plain-loader.exe");
    std::string overrides;
    for (const std::string& name : kPlantedNames) {
      for (const auto& folder : {downloads, current})
        std::filesystem::copy_file(SF_PLANTED_DLL, folder / (name + ".dll"));
      overrides += (overrides.empty() ? "" : ",") + name;
    }
    surroundings_ = {{"WINEDLLOVERRIDES=" + overrides + "=n,b"}, current.string()};
    exe_ = (downloads / "straight-four.exe").string();
    loader_ = (downloads / "plain-loader.exe").string();
  }

  void TearDown() override {
    Close();
    std::filesystem::remove_all(root_);
  }

  // The planted DLLs that were loaded, as folder/name.dll, and their marks removed.
  std::vector<std::string> Ran() {
    std::vector<std::string> ran;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      if (entry.path().extension() != ".ran") continue;
      ran.push_back((entry.path().parent_path().filename() / entry.path().stem()).string());
      std::filesystem::remove(entry.path());
    }
    std::sort(ran.begin(), ran.end());
    return ran;
  }

  std::filesystem::path root_;
  std::string loader_;
};

TEST_F(wine_planted_dlls, none_runs_and_the_viewer_still_works) {
  // First, that they would run: a program that loads each by name, the ordinary way,
  // gets the one beside it.
  std::vector<std::string> dlls, beside;
  for (const std::string& name : kPlantedNames) {
    dlls.push_back(name + ".dll");
    beside.push_back("Downloads/" + name + ".dll");
  }
  std::sort(beside.begin(), beside.end());
  {
    StopWine();
    WineProgram loader(loader_, dlls, "", WineProgram::Session::kOwn, DefaultPrefix(),
                       surroundings_);
    const auto exit = loader.Wait(kStartTimeout);
    ASSERT_TRUE(exit.has_value() && exit->code == 0) << loader.Output();
  }
  ASSERT_EQ(Ran(), beside) << "the planted DLLs do not show being loaded";

  Open({});
  if (!HasFatalFailure()) {
    EXPECT_TRUE(Running()) << Nearest();
    x_->TypeKeysym(XK_Escape);
    ExpectExitZero();
  }
  EXPECT_EQ(Ran(), std::vector<std::string>{}) << "planted DLLs ran in the program";
}

// At scale 1 (the screen of Wine's default prefix, 96 dpi) and at --scale 2.
class wine_window_at_scale : public wine_window, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    const int s = GetParam();
    Open(s == 1 ? std::vector<std::string>{}
                : std::vector<std::string>{"--scale", std::to_string(s)},
         s);
  }
};

TEST_P(wine_window_at_scale, title_size_look_and_first_frame_then_escape) {
  ExpectLook();
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

TEST_P(wine_window_at_scale, hand_crank_turns_as_at_scale_one_then_double_click_quits) {
  const std::optional<int> stopped = EnterHandCrank();
  ASSERT_TRUE(stopped.has_value()) << Nearest();
  const int ahead = (*stopped + 1) % kFrameCount;
  MoveTo(200, 140);  // down: one frame ahead
  EXPECT_EQ(SettledFrameAfterLeaving(*stopped), ahead);
  // Another screen pixel of the same picture pixel is no movement, as at scale 1, where
  // the pointer cannot stop between them: the picture stays. (Taken as a move too late
  // to be seen here, it would still leave the next step one frame off.)
  x_->MovePointer(window_, 200 * scale_ + scale_ - 1, 140 * scale_ + scale_ - 1);
  EXPECT_EQ(SettledFrame(), ahead);
  MoveTo(200, 120);  // up: one back
  EXPECT_EQ(SettledFrameAfterLeaving(ahead), *stopped);
  // Far from the click that entered the mode: a double-click of its own, however soon.
  x_->DoubleClick();
  ExpectExitZero();
}

// Moves are coalesced on their way into the program and, within one pass, only the last
// of them counts; so each step here is seen on screen before the next one is sent.
TEST_F(wine_window, a_drag_beyond_the_window_keeps_turning_the_crank) {
  const std::optional<int> stopped = EnterHandCrank();
  ASSERT_TRUE(stopped.has_value()) << Nearest();
  const int s = *stopped;
  MoveTo(200, 140);  // down: one ahead
  ASSERT_TRUE(Reaches((s + 1) % kFrameCount));
  // Far enough from the click for no double-click, however soon after it.
  x_->PressButton(true);
  // The capture keeps the moves coming from above the window, as negative Y: read
  // unsigned they would be far below it and turn the crank ahead. (With no window
  // manager, Wine puts the client area 22 pixels below the top of the screen.)
  MoveTo(200, -8);
  EXPECT_TRUE(Reaches(s));
  MoveTo(200, -18);
  EXPECT_TRUE(Reaches((s + kFrameCount - 1) % kFrameCount));
  MoveTo(kClientWidth + 40, -18);  // level, off to the right as well: ahead
  EXPECT_TRUE(Reaches(s));
  // Let go out there: no click, so still cranking.
  x_->PressButton(false);
  MoveTo(200, 140);
  EXPECT_TRUE(Reaches((s + 1) % kFrameCount));
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

// The start-up run goes on in hand-crank mode until the pointer moves on the picture,
// so a move over the border that reached the crank would stop it, and a click there
// that counted would leave the mode, where the move after it would not stop the run.
TEST_F(wine_window, moves_and_a_click_on_the_border_leave_the_run_and_the_mode_alone) {
  ASSERT_TRUE(Running());
  MoveTo(100, 100);
  x_->Click();  // hand-crank mode
  const std::pair<int, int> border[] = {{100, 1},
                                        {100, 0},
                                        {0, 120},
                                        {1, 120},
                                        {kClientWidth - 1, 120},
                                        {kClientWidth - 2, 120},
                                        {kClientWidth - 1, kClientHeight - 1}};
  for (const auto& [x, y] : border)
    MoveTo(x, y);
  x_->Click();
  // Each grab follows the input above at the X server; the third change is drawn after
  // a pass that had all of it.
  std::optional<int> last = FrameShown();
  const auto deadline = Clock::now() + 30s;
  for (int changes = 0; changes < 3;) {
    ASSERT_LT(Clock::now(), deadline) << "the run stopped after " << changes << " changes";
    const std::optional<int> now = FrameShown();
    if (now != last) ++changes;
    last = now;
  }
  MoveTo(100, 140);  // on the picture: stops the run
  const std::optional<int> cranked = SettledFrame();
  ASSERT_TRUE(cranked.has_value()) << "still running: no longer in hand-crank mode";
  MoveTo(100, 180);  // down: one ahead
  EXPECT_TRUE(Reaches((*cranked + 1) % kFrameCount));
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

INSTANTIATE_TEST_SUITE_P(scales, wine_window_at_scale, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& param_info) {
                           return "scale_" + std::to_string(param_info.param);
                         });

// Windows' display scaling, as Wine takes it from the desktop settings of a prefix kept
// for it (made on first use), and --scale over it.
class wine_dense_screen : public wine_window {
 protected:
  void SetUp() override {}  // each case opens the program on its own screen
};

TEST_F(wine_dense_screen, the_scale_follows_the_screens_density) {
  struct Case {
    int dpi;
    std::vector<std::string> arguments;
    int scale;
  };
  const Case cases[] = {
      {192, {}, 2},
      {144, {}, 2},  // 150%: a whole-number scale, never a blur
      {192, {"--scale", "1"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, scale " + std::to_string(c.scale));
    SetScreenDpi(SF_DENSE_PREFIX, c.dpi);
    Open(c.arguments, c.scale, StereoMode::kCross, SF_DENSE_PREFIX);
    if (HasFatalFailure()) return;
    ExpectLook();
    x_->TypeKeysym(XK_Escape);
    ExpectExitZero();
    Close();
  }
}

// The frames with the keys panel over them, as `mode` shows both.
const std::vector<DecodedFrame>& PanelFramesIn(StereoMode mode) {
  static std::map<StereoMode, std::vector<DecodedFrame>> modes;
  auto it = modes.find(mode);
  if (it == modes.end()) {
    std::vector<DecodedFrame> frames;
    for (const DecodedFrame& frame : WicFrames())
      frames.push_back(WithKeysPanel(ShowInMode(frame, mode), mode));
    it = modes.emplace(mode, std::move(frames)).first;
  }
  return it->second;
}

// Whether the window becomes `width` x `height` within 30 s.
testing::AssertionResult BecomesSize(XClient& x, XWindow window, int width, int height) {
  const auto deadline = Clock::now() + 30s;
  while (x.Size(window) != std::make_pair(width, height)) {
    if (Clock::now() > deadline) {
      const auto [w, h] = x.Size(window);
      return testing::AssertionFailure() << "the window stays " << w << " x " << h;
    }
    std::this_thread::sleep_for(20ms);
  }
  return testing::AssertionSuccess();
}

// F11: a window without a frame over all of Xvfb's 1280 x 1024 screen, the picture at
// the largest whole scale that fits, 2, centred on black with the border above and
// beside it; F11 again: the window at its exact size and place, looking as before.
TEST_F(wine_window, f11_fills_the_screen_and_gives_the_window_back) {
  constexpr int kScreenWidth = 1280, kScreenHeight = 1024, kScale = 2, kPicture = 128;
  ASSERT_TRUE(Running());
  const auto place = x_->Position(window_);
  x_->TypeKeysym(XK_F11);
  ASSERT_TRUE(BecomesSize(*x_, window_, kScreenWidth, kScreenHeight));
  scale_ = kScale;
  left_ = top_ = kPicture - kInteriorLeft * kScale;
  EXPECT_TRUE(Running()) << "at full screen, " << Nearest();
  // Around the picture: black, and the border's lines at the scale.
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  for (const BorderLine& line : kBorderLines) {
    const Rect& r = line.rect;
    for (int y = top_ + r.y * kScale; y < top_ + (r.y + r.height) * kScale; ++y) {
      for (int x = left_ + r.x * kScale; x < left_ + (r.x + r.width) * kScale; ++x)
        expected[static_cast<std::size_t>(y) * kScreenWidth + x] = line.colour;
    }
  }
  const auto screen = x_->Grab(window_, 0, 0, kScreenWidth, kScreenHeight);
  ASSERT_EQ(screen.size(), expected.size());
  const Rect picture{kPicture, kPicture, kFrameWidth * kScale, kFrameHeight * kScale};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
          y < picture.y + picture.height)
        continue;
      const std::size_t i = static_cast<std::size_t>(y) * kScreenWidth + x;
      ASSERT_EQ(screen[i], expected[i]) << "at (" << x << ", " << y << ")";
    }
  }

  x_->TypeKeysym(XK_F11);
  ASSERT_TRUE(BecomesSize(*x_, window_, kClientWidth, kClientHeight));
  scale_ = 1;
  left_ = top_ = 0;
  ExpectLook();
  EXPECT_EQ(x_->Position(window_), place);
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

// F1 puts the keys panel over the running picture and takes it away again; F2 shows
// each stereo mode in turn, as the shared code makes it from WIC's frames.
TEST_F(wine_window, f1_shows_the_keys_panel_and_f2_the_next_stereo_mode) {
  ASSERT_TRUE(Running());
  x_->TypeKeysym(XK_F1);
  frames_ = &PanelFramesIn(StereoMode::kCross);
  EXPECT_TRUE(Running()) << "with the keys panel, " << Nearest();
  x_->TypeKeysym(XK_F1);
  frames_ = &FramesIn(StereoMode::kCross);
  EXPECT_TRUE(FrameShown(30s).has_value()) << "without the keys panel, " << Nearest();
  for (StereoMode mode = StereoModeAfter(StereoMode::kCross);; mode = StereoModeAfter(mode)) {
    x_->TypeKeysym(XK_F2);
    ExpectMode(mode);
    EXPECT_TRUE(Running()) << StereoModeName(mode) << ": " << Nearest();
    if (mode == StereoMode::kCross) break;
  }
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

// The depth modes' keys and the screen's own rows, where the viewer needs Windows' part:
// the keys with Shift as Windows reports it, and where the client area lies on the
// screen as Windows tells it.
class wine_depth : public wine_window {
 protected:
  void SetUp() override {}  // each test opens the program as it needs

  // Moves the window as a user's drag would: there is no window manager to do it.
  void MoveWindowBy(int dx, int dy) {
    WineProgram mover(SF_WINDOW_MOVER, {kWindowTitle, std::to_string(dx), std::to_string(dy)},
                      xvfb_->display_name(), WineProgram::Session::kShared);
    const auto exit = mover.Wait(60s);
    ASSERT_TRUE(exit.has_value()) << "the mover did not finish";
    ASSERT_EQ(exit->code, 0) << mover.Output();
  }

  // Shift held around `keysym`.
  void TypeShifted(unsigned long keysym) {
    x_->PressKey(XK_Shift_L, true);
    x_->TypeKeysym(keysym);
    x_->PressKey(XK_Shift_L, false);
  }
};

// Each eye's view on its own rows of the screen, counted from the screen's top: where
// the window opens, after a move of one pixel down (each of the picture's rows then on
// a screen row of the other parity), and in full screen, at scale 2, where each eye
// still sees every source row.
TEST_F(wine_depth, rows_keep_to_the_screens_rows_wherever_the_window_is) {
  Open({"--stereo", "rows"}, 1, StereoMode::kRows);
  ASSERT_FALSE(HasFatalFailure());
  ExpectMode(StereoMode::kRows);
  const int first_row = PictureOnScreen().second;
  EXPECT_TRUE(Running()) << "where it opened, at screen row " << first_row << ": " << Nearest();

  MoveWindowBy(0, 1);
  ASSERT_FALSE(HasFatalFailure());
  const auto deadline = Clock::now() + 10s;
  while (PictureOnScreen().second == first_row && Clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(PictureOnScreen().second, first_row + 1) << "the window did not move";
  ExpectMode(StereoMode::kRows);
  EXPECT_TRUE(Running()) << "one row lower: " << Nearest();

  x_->TypeKeysym(XK_F11);
  ASSERT_TRUE(BecomesSize(*x_, window_, 1280, 1024));
  scale_ = 2;
  left_ = top_ = 128 - kInteriorLeft * 2;  // centred, as f11_fills_the_screen_... finds
  ExpectMode(StereoMode::kRows);
  EXPECT_TRUE(Running()) << "in full screen: " << Nearest();
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

// The arrows, Shift with them, F3 and Shift+F2, as Windows reports them, each reach the
// viewer: the picture then shows the views moved, exchanged and in the previous mode.
TEST_F(wine_depth, arrows_f3_and_shift_f2_reach_the_viewer) {
  Open({});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Running()) << Nearest();
  struct Step {
    const char* what;
    unsigned long keysym;
    bool shift;
    StereoSettings shows;
  };
  const Step steps[] = {
      {"Right", XK_Right, false, {StereoMode::kCross, false, 1}},
      {"Shift+Right", XK_Right, true, {StereoMode::kCross, false, 6}},
      {"Left", XK_Left, false, {StereoMode::kCross, false, 5}},
      {"F3", XK_F3, false, {StereoMode::kCross, true, 5}},
      {"Shift+F2", XK_F2, true, {StereoMode::kTopBottomHalf, true, 5}},
      {"Home", XK_Home, false, {StereoMode::kTopBottomHalf, true, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.shift) {
      TypeShifted(step.keysym);
    } else {
      x_->TypeKeysym(step.keysym);
    }
    Expect(FramesWith(step.shows));
    EXPECT_TRUE(Running()) << Nearest();
  }
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

// What a box shows, as message-box-reader reports it.
struct Box {
  std::string window;  // whether the program's window was open: none or open
  std::string text;
};

std::optional<Box> ReadBox(const std::string& report) {
  const auto blank = report.find("\n\n");
  if (report.rfind("window: ", 0) != 0 || blank == std::string::npos) return std::nullopt;
  return Box{report.substr(8, blank - 8), report.substr(blank + 2)};
}

// The settings file where the program looks for it: in the roaming application data
// of the prefix's user. Removed after each test, for the others share the prefix.
class wine_settings_file : public wine_window {
 protected:
  void SetUp() override {
    StopWine();  // makes the prefix, if it is not there yet
    const std::filesystem::path users = std::filesystem::path(DefaultPrefix()) / "drive_c/users";
    for (const auto& entry : std::filesystem::directory_iterator(users)) {
      if (entry.path().filename() != "Public" &&
          std::filesystem::is_directory(entry.path() / "AppData/Roaming"))
        user_ = entry.path().filename().string();
    }
    ASSERT_FALSE(user_.empty()) << "no user folder in the prefix";
    folder_ = users / user_ / "AppData/Roaming/straight-four";
  }
  void TearDown() override {
    Close();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  void Write(const std::string& text) {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "straight-four.conf") << text;
  }
  // The file's name as the program knows it.
  std::string WindowsName() const {
    return "C:\\users\\" + user_ + "\\AppData\\Roaming\\straight-four\\straight-four.conf";
  }

  // Starts the program and reads the box it shows before any window, closing it as OK
  // would; nothing, with a failure, if no box comes.
  std::optional<Box> StartAndReadBox() {
    xvfb_ = std::make_unique<Xvfb>();
    program_ =
        std::make_unique<WineProgram>(exe_, std::vector<std::string>{}, xvfb_->display_name());
    WineProgram reader(SF_MESSAGE_BOX_READER, {"60"}, xvfb_->display_name(),
                       WineProgram::Session::kShared);
    const auto read = reader.Wait(90s);
    std::optional<Box> box;
    if (read && read->code == 0) box = ReadBox(reader.Output());
    if (!box) ADD_FAILURE() << "no box: " << reader.Output() << "\nprogram: " << program_->Output();
    return box;
  }
  // The window the program then opens.
  void FindWindowAfterBox() {
    x_ = std::make_unique<XClient>(xvfb_->display_name());
    const auto window = x_->FindWindow(kWindowTitle, kStartTimeout);
    ASSERT_TRUE(window.has_value()) << "no window; output:\n" << program_->Output();
    window_ = *window;
    x_->Focus(window_);
  }

  std::string user_;
  std::filesystem::path folder_;
};

// The file as a user writes it, and in Notepad's encodings: UTF-8 with a byte-order
// mark, and its "Unicode", UTF-16 LE.
TEST_F(wine_settings_file, chooses_the_stereo_mode_in_every_encoding) {
  std::string utf16 = "\xff\xfe";
  for (const char c : std::string("stereo = left\r\n"))
    utf16 += std::string{c, '\0'};
  const std::pair<const char*, std::string> files[] = {
      {"UTF-8 with a comment", "# for my glasses\nstereo = left\n"},
      {"UTF-8 with a byte-order mark", "\xef\xbb\xbfstereo = left\r\n"},
      {"UTF-16 LE", utf16},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    Write(text);
    Open({}, 1, StereoMode::kLeft);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Running()) << "not in the left mode: " << Nearest();
    x_->TypeKeysym(XK_Escape);
    ExpectExitZero();
    Close();  // the display goes after the test's connection to it
  }
}

// Lines that cannot be used: one warning box before any window, naming the first three
// and counting the rest; closed, the program starts with the defaults for their keys.
// Every warning comes before the window, so once the window is up there was no second
// box.
struct BadSettings {
  const char* name;
  std::string text;
  std::string (*box)(const std::string& file);  // the box's text, given the file's name
};

void PrintTo(const BadSettings& c, std::ostream* os) {
  *os << c.name;
}

// Nothing but bad lines, up to the most that is read: 16,384 of them.
std::string AllBadLines() {
  std::string text;
  while (text.size() < kLongestSettingsFile)
    text += "bad\n";
  return text;
}

class wine_bad_settings : public wine_settings_file,
                          public testing::WithParamInterface<BadSettings> {};

TEST_P(wine_bad_settings, are_told_in_one_box_and_the_program_starts) {
  Write(GetParam().text);
  const std::optional<Box> box = StartAndReadBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->window, "none");
  EXPECT_EQ(box->text, GetParam().box(WindowsName()));
  FindWindowAfterBox();
  ASSERT_FALSE(HasFatalFailure());
  frames_ = &FramesIn(StereoMode::kCross);
  EXPECT_TRUE(Running()) << "not in the cross mode: " << Nearest();
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

INSTANTIATE_TEST_SUITE_P(
    files, wine_bad_settings,
    testing::Values(
        BadSettings{"a_bad_value", "stereo = hologram\n",
                    [](const std::string& file) {
                      return "straight-four: " + file +
                             ":1: stereo takes cross, parallel, anaglyph, anaglyph-gray, "
                             "green-magenta, amber-blue, left, right, wiggle, rows, columns, "
                             "checkerboard, side-by-side-half or top-bottom-half, not "
                             "\"hologram\"; using cross";
                    }},
        BadSettings{"nothing_but_bad_lines", AllBadLines(),
                    [](const std::string& file) {
                      std::string text;
                      for (int line = 1; line <= 3; ++line) {
                        text += "straight-four: " + file + ":" + std::to_string(line) +
                                ": \"bad\" is not key = value; ignored\n";
                      }
                      return text + "straight-four: " + file +
                             ": and 16381 more lines that cannot be used";
                    }}),
    [](const testing::TestParamInfo<BadSettings>& param_info) {
      return std::string(param_info.param.name);
    });

// Each mode shows exactly the shared code's picture of the frames WIC decodes, running.
class wine_stereo : public wine_window, public testing::WithParamInterface<StereoMode> {
 protected:
  void SetUp() override {
    Open({"--stereo", std::string(StereoModeName(GetParam()))}, 1, GetParam());
    if (!HasFatalFailure()) ExpectMode(GetParam());  // woven ones where the window opened
  }
};

TEST_P(wine_stereo, shows_the_modes_frames) {
  EXPECT_TRUE(Running()) << "in this mode, " << Nearest();
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

// Every mode, in F2's order.
std::vector<StereoMode> EveryMode() {
  std::vector<StereoMode> modes;
  for (const StereoModeInfo& info : StereoModes())
    modes.push_back(info.mode);
  return modes;
}

INSTANTIATE_TEST_SUITE_P(modes, wine_stereo, testing::ValuesIn(EveryMode()),
                         [](const testing::TestParamInfo<StereoMode>& param_info) {
                           std::string name(StereoModeName(param_info.param));
                           std::replace(name.begin(), name.end(), '-', '_');  // gtest's rule
                           return name;
                         });

// --help, --version and bad options: a message box, closed by the reader as a user
// presses OK, then the exit code, and no window at any time. A bad option's box is its
// one line and where to look further, whatever the user typed: a value cut short, and
// control characters shown, not obeyed.
TEST(wine_command_line, messages_in_a_box_and_the_exit_code) {
  const std::string bad_scale = "--scale takes a whole number from 1 to 8, not ";
  const std::string bad_stereo =
      "--stereo takes cross, parallel, anaglyph, anaglyph-gray, green-magenta, amber-blue, left, "
      "right, wiggle, rows, columns, checkerboard, side-by-side-half or top-bottom-half, not ";
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
    int exit_code;
  };
  const Case cases[] = {
      {{"--help"}, HelpText(HelpLayout::kProportional), 0},
      {{"--version"}, VersionText(), 0},
      {{"--scale", "9"}, UsageErrorText(bad_scale + "\"9\""), kExitUsage},
      {{"--stereo", "hologram"}, UsageErrorText(bad_stereo + "\"hologram\""), kExitUsage},
      // Windows' quoting keeps an argument with a space in it whole.
      {{"--stereo", "left eye"}, UsageErrorText(bad_stereo + "\"left eye\""), kExitUsage},
      {{"--fullscreen"}, UsageErrorText("unknown option \"--fullscreen\""), kExitUsage},
      {{"engine.jpg"}, UsageErrorText("unexpected argument \"engine.jpg\""), kExitUsage},
      {{"--stereo", std::string(5000, 'w')},
       UsageErrorText(bad_stereo + "\"" + std::string(40, 'w') + "...\""),
       kExitUsage},
      {{"--scale=\x1b[31m9"}, UsageErrorText(bad_scale + "\"\\x1b[31m9\""), kExitUsage},
  };
  StopWine();
  Xvfb xvfb;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front().substr(0, 20));
    WineProgram program(SF_WINDOWS_PROGRAM, c.arguments, xvfb.display_name());
    WineProgram reader(SF_MESSAGE_BOX_READER, {"60"}, xvfb.display_name(),
                       WineProgram::Session::kShared);
    const auto read = reader.Wait(90s);
    ASSERT_TRUE(read.has_value()) << "the reader did not finish";
    ASSERT_EQ(read->code, 0) << reader.Output() << "\nprogram: " << program.Output();
    const std::optional<Box> box = ReadBox(reader.Output());
    ASSERT_TRUE(box.has_value()) << reader.Output();
    EXPECT_EQ(box->window, "none");
    EXPECT_EQ(box->text, c.text);
    const auto exit = program.Wait(kExitTimeout);
    ASSERT_TRUE(exit.has_value()) << "still running after its box closed";
    EXPECT_EQ(exit->code, c.exit_code);
  }
}

}  // namespace
}  // namespace sf::wine
