// The fixture every real-window test starts from: its own Xvfb, the straight-four binary
// started in it, the window found by its title and watched pass by pass, and ways to
// tell from the pixels which frame is on screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation_state.h"
#include "frames/builtin_frames.h"
#include "tests/xharness/x_harness.h"
#include "window/stereo.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace sf {

using namespace std::chrono_literals;
using xharness::Clock;
using xharness::ExitStatus;
using xharness::FrameCatalog;
using xharness::Process;
using xharness::XClient;
using xharness::Xvfb;
using xharness::XWindow;

inline constexpr int kBackground = -2;  // the interior before the first frame
inline constexpr int kFrames = kFrameCount;

// Every program these tests start runs on X11, in the tests' own Xvfb, whatever session
// they were started from: a Wayland desktop's WAYLAND_DISPLAY, inherited, would have it
// choose Wayland and never show in the Xvfb. Set in the tests' own environment before
// any test runs, so that each child inherits it.
inline const bool kChildrenOnX11 = [] {
  setenv("STRAIGHT_FOUR_BACKEND", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
  return true;
}();

inline const FrameCatalog& Catalog() {
  static const FrameCatalog catalog(DecodeBuiltinFrames());
  return catalog;
}

// The built-in frames as `mode` shows them.
inline const FrameCatalog& CatalogIn(StereoMode mode) {
  static std::map<StereoMode, FrameCatalog> catalogs;
  auto it = catalogs.find(mode);
  if (it == catalogs.end()) {
    std::vector<DecodedFrame> frames;
    for (const DecodedFrame& frame : DecodeBuiltinFrames())
      frames.push_back(ShowInMode(frame, mode));
    it = catalogs.emplace(mode, FrameCatalog(std::move(frames))).first;
  }
  return it->second;
}

// The program `name` on PATH, or nothing.
inline std::optional<std::string> OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Openbox on `xvfb` into `manager`, returning once it answers `x`: a window mapped before
// then would not be managed. Skips the test where Openbox is not installed; the caller
// checks IsSkipped() and HasFatalFailure() after it.
inline void StartOpenbox(const Xvfb& xvfb, XClient& x, std::unique_ptr<Process>& manager) {
  const auto openbox = OnPath("openbox");
  if (!openbox) GTEST_SKIP() << "openbox is not installed";
  // With its log on standard output, which says where it placed each window and why: a
  // window in the wrong place is otherwise a mystery after the fact.
  manager = std::make_unique<Process>(*openbox,
                                      std::vector<std::string>{"DISPLAY=" + xvfb.display_name()},
                                      std::vector<std::string>{"--debug"});
  ASSERT_TRUE(x.RequestFrameExtents(std::chrono::seconds(30)))
      << "openbox does not start; stderr: " << manager->StandardError();
}

// The last `count` lines of `text`, for a failure message.
inline std::string LastLines(const std::string& text, int count) {
  std::size_t start = text.size();
  for (int seen = 0; start > 0; --start) {
    if (text[start - 1] == '\n' && start != text.size() && ++seen == count) break;
  }
  return text.substr(start);
}

// Steps from one frame index to the next, as the engine turns: +1 forward, -1 back.
inline int StepBetween(int from, int to) {
  const int forward = ((to - from) % kFrames + kFrames) % kFrames;
  return forward > kFrames / 2 ? forward - kFrames : forward;
}

// A directory whose libXpresent.so.1 and libXrender.so.1 are one-byte files: first on
// LD_LIBRARY_PATH, it stands for a system where those libraries are missing or broken.
class BrokenExtensionLibraries {
 public:
  BrokenExtensionLibraries() {
    char name[] = "/tmp/sf-broken-libs-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = name;
    for (const char* library : kLibraries)
      std::ofstream(directory_ + "/" + library).put('\0');
  }
  ~BrokenExtensionLibraries() {
    for (const char* library : kLibraries)
      unlink((directory_ + "/" + library).c_str());
    rmdir(directory_.c_str());
  }
  BrokenExtensionLibraries(const BrokenExtensionLibraries&) = delete;
  BrokenExtensionLibraries& operator=(const BrokenExtensionLibraries&) = delete;

  const std::string& directory() const { return directory_; }
  std::string Environment() const { return "LD_LIBRARY_PATH=" + directory_; }

 private:
  static constexpr const char* kLibraries[] = {"libXpresent.so.1", "libXrender.so.1"};
  std::string directory_;
};

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartServer();
    StartViewer();
    AdoptViewerWindow();
  }

  // `xvfb_arguments` as Xvfb takes them; ScreenOf() for a screen of another size.
  void StartServer(const std::vector<std::string>& xvfb_arguments = {}) {
    xvfb_ = std::make_unique<Xvfb>(xvfb_arguments);
    x_ = std::make_unique<XClient>(xvfb_->display_name());
  }
  static std::vector<std::string> ScreenOf(int width, int height) {
    return {"-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"};
  }

  // `env` as Process takes it, over the display.
  void StartViewer(const std::vector<std::string>& args = {},
                   const std::vector<std::string>& env = {}) {
    std::vector<std::string> environment = {"DISPLAY=" + xvfb_->display_name()};
    environment.insert(environment.end(), env.begin(), env.end());
    viewer_ = std::make_unique<Process>(SF_VIEWER_PATH, environment, args);
  }

  // Waits for the viewer's window and adopts it; a viewer that shows none fails the
  // test with what it said.
  void AdoptViewerWindow() {
    const auto window = x_->FindWindow(kWindowTitle, 30s);
    ASSERT_TRUE(window) << "no window titled \"" << kWindowTitle
                        << "\"; stderr: " << viewer_->StandardError();
    Adopt(*window);
  }

  // Takes `window` as the viewer's, placed away from the screen's edges, where drags can
  // leave it on every side, and given the focus, which no window manager may give it.
  void Adopt(XWindow window) {
    window_ = window;
    if (!x_->WindowManagerRuns()) {
      x_->Place(window_, 100, 100);
    } else {
      // A window manager moves the window when it gets to the request, which may be after
      // the test has taken the window's place, and places a window it frames afresh: the
      // request is made once it frames the window, and its answer to a later request
      // tells that it has got to this one.
      const auto deadline = Clock::now() + 30s;
      while (!x_->Framed(window_)) {
        ASSERT_LT(Clock::now(), deadline) << "the window manager never frames the window";
        std::this_thread::sleep_for(10ms);
      }
      x_->Place(window_, 100, 100);
      ASSERT_TRUE(x_->RequestFrameExtents(30s)) << "the window manager stops answering";
    }
    x_->Focus(window_);
    x_->WatchPasses(window_);
  }

  // The frame on screen now: 0 to 17, kBackground, or FrameCatalog::kUnknown. At a
  // scale every frame pixel must be a block of scale x scale screen pixels.
  int Shown() {
    const auto pixels =
        Unscaled(x_->Grab(window_, left_ + kInteriorLeft * scale_, top_ + kInteriorTop * scale_,
                          kFrameWidth * scale_, kFrameHeight * scale_));
    const int frame = catalog_->Identify(pixels);
    if (frame != FrameCatalog::kUnknown) return frame;
    const bool plain = !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [](auto p) {
      return p == kViewportBackground;
    });
    return plain ? kBackground : FrameCatalog::kUnknown;
  }

  // The picture's pixels at scale 1; nothing if a block of scale_ x scale_ screen
  // pixels is not all one colour.
  std::vector<std::uint32_t> Unscaled(const std::vector<std::uint32_t>& screen) const {
    if (scale_ == 1) return screen;
    const int width = kFrameWidth * scale_;
    if (screen.size() != static_cast<std::size_t>(width) * kFrameHeight * scale_) return {};
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const auto at = [&](int dx, int dy) {
          return screen[static_cast<std::size_t>(y * scale_ + dy) * width + x * scale_ + dx];
        };
        for (int dy = 0; dy < scale_; ++dy) {
          for (int dx = 0; dx < scale_; ++dx) {
            if (at(dx, dy) != at(0, 0)) return {};
          }
        }
        pixels.push_back(at(0, 0));
      }
    }
    return pixels;
  }

  // Moves the pointer to the last screen pixel of client pixel (x, y) at 96 dpi, so a
  // test names the same place of the picture at every scale.
  void MoveTo(int x, int y) {
    x_->MovePointer(window_, left_ + x * scale_ + scale_ - 1, top_ + y * scale_ + scale_ - 1);
  }

  // The frame on screen after the next pass of the frame loop.
  int AfterNextPass() {
    EXPECT_TRUE(x_->NextPass(10s)) << "the frame loop makes no passes";
    return Shown();
  }

  // The frames seen, each change once, until `enough` of them or `timeout`. Sampling
  // is far faster than a pass at the start-up pace, so such a run shows every frame.
  std::vector<int> Watch(std::size_t enough, std::chrono::milliseconds timeout = 20s) {
    std::vector<int> seen;
    const auto deadline = Clock::now() + timeout;
    while (seen.size() < enough && Clock::now() < deadline) {
      const int frame = Shown();
      if (seen.empty() || seen.back() != frame) seen.push_back(frame);
    }
    return seen;
  }

  // Follows a run for at least `passes` passes, from the first change of picture on,
  // and checks that each pass moved it one frame in `direction`: between two samples
  // the frame moves by exactly the number of passes the server completed in between,
  // however far behind the test falls on a busy machine.
  void ExpectRun(int direction, int passes) {
    const auto deadline = Clock::now() + 30s;
    const int before = Shown();
    int last = before;
    while (last == before || last < 0) {
      ASSERT_LT(Clock::now(), deadline) << "the picture never moved from frame " << before;
      last = Shown();
    }
    x_->TakePasses();
    int followed = 0;
    while (followed < passes) {
      ASSERT_LT(Clock::now(), deadline) << "the run stopped after " << followed << " passes";
      const int now = Shown();
      const int between = x_->TakePasses();
      if (between == 0) continue;
      ASSERT_GE(now, 0) << "not a built-in frame";
      const int moved = ((now - last) * direction % kFrames + kFrames) % kFrames;
      EXPECT_EQ(moved, between % kFrames)
          << "from " << last << " to " << now << " in " << between << " passes";
      followed += between;
      last = now;
    }
  }

  // The frame once the engine stands still: the same frame after kStillPasses passes
  // in a row. A running engine moves on every pass, however slow the machine is, so
  // this tells a stopped engine from a slow one by what it shows, not by a quiet time.
  static constexpr int kStillPasses = 8;
  int WaitStill(std::chrono::milliseconds timeout = 30s) {
    const auto deadline = Clock::now() + timeout;
    int frame = AfterNextPass();
    int unchanged = 0;
    while (Clock::now() < deadline) {
      const int now = AfterNextPass();
      if (now != frame) {
        frame = now;
        unchanged = 0;
      } else if (++unchanged == kStillPasses) {
        return frame;
      }
    }
    ADD_FAILURE() << "the picture never stood still";
    return frame;
  }

  // Waits until the frame loop runs: a frame other than Image1 is shown.
  int WaitForLoop() {
    const auto deadline = Clock::now() + 30s;
    int frame = Shown();
    while ((frame < 1) && Clock::now() < deadline)
      frame = Shown();
    EXPECT_GE(frame, 1) << "the frame loop did not start";
    return frame;
  }

  // Waits until Shown() knows the picture: after a change of catalog_, until the viewer
  // shows what it now holds.
  int AwaitShown() {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      if (const int frame = Shown(); frame >= 0) return frame;
    }
    ADD_FAILURE() << "the picture never became one of the expected frames";
    return FrameCatalog::kUnknown;
  }

  // The window's own size is fixed, which a window manager honours through minimum =
  // maximum in its size hints.
  void ExpectFixedSizeHints() {
    const auto hints = x_->NormalHints(window_);
    EXPECT_TRUE(hints.has_min && hints.has_max);
    EXPECT_EQ(std::make_pair(hints.min_width, hints.min_height),
              std::make_pair(kClientWidth, kClientHeight));
    EXPECT_EQ(std::make_pair(hints.max_width, hints.max_height),
              std::make_pair(kClientWidth, kClientHeight));
  }

  // Enters hand-crank mode from the start-up run as a user would: a click on the
  // picture, then a move down it, which stops the run one step on. The pointer rests
  // at (100, 140) of the picture; returns the frame the engine then stands still on,
  // as WaitStill does.
  int EnterHandCrank() {
    WaitForLoop();
    MoveTo(100, 100);
    x_->Click();
    MoveTo(100, 140);
    return WaitStill();
  }

  ExitStatus WaitForExit() {
    const auto status = viewer_->Wait(20s);
    if (!status) {
      ADD_FAILURE() << "the viewer is still running";
      return ExitStatus{.exited = false, .code = -1};
    }
    return *status;
  }

  void Type(unsigned long keysym) { x_->TypeKeysym(keysym); }

  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<Process> viewer_;
  XWindow window_ = 0;
  int scale_ = 1;  // what the window is drawn at
  // Where the client area's top-left is drawn in the window: (0, 0) but in full screen.
  int left_ = 0, top_ = 0;
  const FrameCatalog* catalog_ = &Catalog();  // the frames as the viewer shows them
};

}  // namespace sf
