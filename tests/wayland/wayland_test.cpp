// The Linux program on a real Wayland compositor: a headless sway per test, the real
// program as its client, its screen read back and keys typed on a virtual keyboard.
// States are told apart by what is on the screen, never by how long something took.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frames/builtin_frames.h"
#include "tests/wayland/sway_harness.h"
#include "tests/xharness/x_harness.h"
#include "window/viewport.h"
#include "window/viewport_look.h"

namespace sf::wayland_test {
namespace {

using namespace std::chrono_literals;

constexpr int kNoFrame = -1;  // the background, a picture half drawn, or no window

const xharness::FrameCatalog& Catalog() {
  static const xharness::FrameCatalog catalog(DecodeBuiltinFrames());
  return catalog;
}

// Frame `index` moved on by `steps`, round the eighteen.
int Stepped(int index, int steps) {
  return ((index + steps) % kFrameCount + kFrameCount) % kFrameCount;
}

class WaylandViewer : public ::testing::Test {
 protected:
  // Starts the program in its own sway, at the output's `scale`, and waits for its
  // window.
  void Start(int scale = 1, const std::vector<std::string>& args = {},
             const std::vector<std::string>& env = {}) {
    sway_ = std::make_unique<Sway>();
    if (scale != 1) sway_->Message({"output", "HEADLESS-1", "scale", std::to_string(scale)});
    sway_->KeepKeyboard();
    scale_ = scale;
    std::vector<std::string> environment = sway_->ClientEnvironment();
    environment.insert(environment.end(), env.begin(), env.end());
    program_ = std::make_unique<xharness::Process>(SF_VIEWER_PATH, environment, args);
    const std::optional<SwayWindow> window = sway_->FindPlacedWindow("straight-four", kClientWidth);
    ASSERT_TRUE(window) << "no window; the program said: " << program_->StandardError();
    window_ = *window;
  }

  // The frame on screen now, each frame pixel read back as a scale x scale block that
  // must be all one colour; kNoFrame if it is not a built-in frame.
  int Shown() const {
    const int width = kFrameWidth * scale_, height = kFrameHeight * scale_;
    // The window's logical pixels are the output's scale in device pixels, as the
    // viewer's own scale is.
    const Screenshot shot =
        sway_->Grab(window_.x + kInteriorLeft, window_.y + kInteriorTop, kFrameWidth, kFrameHeight);
    if (shot.width != width || shot.height != height) return kNoFrame;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = shot.pixels[static_cast<std::size_t>(y) * width + x];
        std::uint32_t& block =
            frame[static_cast<std::size_t>(y / scale_) * kFrameWidth + x / scale_];
        if (x % scale_ == 0 && y % scale_ == 0) {
          block = pixel;
        } else if (block != pixel) {
          return kNoFrame;  // smoothed, or a block cut across
        }
      }
    }
    return Catalog().Identify(frame);
  }

  // Waits until a built-in frame other than `other` is shown, and returns it.
  int AwaitFrameOtherThan(int other, std::chrono::milliseconds timeout = 10s) const {
    const auto deadline = Clock::now() + timeout;
    int shown = kNoFrame;
    do {
      shown = Shown();
      if (shown != kNoFrame && shown != other) return shown;
    } while (Clock::now() < deadline);
    return shown;
  }

  // Whether `frame` stays on screen for `span`: a running engine at the start-up pace
  // moves on eight times a second, so it cannot hold one frame that long.
  bool Holds(int frame, std::chrono::milliseconds span = 600ms) const {
    const auto until = Clock::now() + span;
    while (Clock::now() < until) {
      if (Shown() != frame) return false;
    }
    return true;
  }

  // Stops the engine and returns the frame it stands on. Only once it runs: start-up
  // sets it running once the frames are loaded, over any key typed meanwhile.
  int Stop() {
    const int first = AwaitFrameOtherThan(kNoFrame);
    if (AwaitFrameOtherThan(first) == kNoFrame) return kNoFrame;
    sway_->Type("*");
    // Stopping leaves the frame the pass showed; wait until one frame holds.
    for (int tries = 0; tries < 20; ++tries) {
      const int frame = AwaitFrameOtherThan(kNoFrame);
      if (frame != kNoFrame && Holds(frame)) return frame;
    }
    return kNoFrame;
  }

  std::unique_ptr<Sway> sway_;
  std::unique_ptr<xharness::Process> program_;
  SwayWindow window_;
  int scale_ = 1;
};

TEST_F(WaylandViewer, IsANativeWindowWithTheTitleAndSize) {
  // No backend named and no X server: the compositor that answers is taken.
  Start();
  EXPECT_EQ(window_.shell, "xdg_shell");
  EXPECT_EQ(window_.name, kWindowTitle);
  EXPECT_EQ(window_.width, kClientWidth);
  EXPECT_EQ(window_.height, kClientHeight);
  EXPECT_NE(AwaitFrameOtherThan(kNoFrame), kNoFrame) << "no built-in frame is shown";
}

TEST_F(WaylandViewer, KeysStepTheStoppedEngineAndEscapeEnds) {
  Start();
  int frame = Stop();
  ASSERT_NE(frame, kNoFrame) << "'*' did not stop the engine";
  struct Case {
    const char* key;
    int steps;
  };
  for (const Case& c : {Case{"/", -1}, Case{"*", 1}, Case{".", 1}, Case{" ", 1}, Case{"/", -1}}) {
    sway_->Type(c.key);
    const int now = AwaitFrameOtherThan(frame);
    EXPECT_EQ(now, Stepped(frame, c.steps)) << "key '" << c.key << "' from frame " << frame;
    EXPECT_TRUE(Holds(now)) << "key '" << c.key << "' did not leave the engine stopped";
    frame = now;
  }
  sway_->PressKey("Escape");
  const auto status = program_->Wait(10s);
  ASSERT_TRUE(status) << "Escape did not end the program";
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
}

// A window at rest asks the compositor for nothing: a frame callback goes with each
// picture put up and with none of the passes that show the same one, so the compositor
// is not woken eight times a second to repaint what has not changed. Counted per picture
// in the protocol's own log, not per second.
TEST_F(WaylandViewer, AtRestAsksForNoFrameCallbacks) {
  Start(1, {}, {"WAYLAND_DEBUG=client"});
  int frame = Stop();
  ASSERT_NE(frame, kNoFrame) << "'*' did not stop the engine";
  const auto callbacks_asked = [&] {
    const std::string log = program_->StandardError();
    std::size_t count = 0;
    for (auto at = log.find("-> wl_surface@"); at != std::string::npos;
         at = log.find("-> wl_surface@", at + 1)) {
      const auto end = log.find('\n', at);
      if (log.compare(log.find('.', at), 7, ".frame(") == 0 && log.find('.', at) < end) ++count;
    }
    return count;
  };
  const std::size_t before = callbacks_asked();
  constexpr std::size_t kSteps = 3;
  for (std::size_t step = 0; step < kSteps; ++step) {
    sway_->Type(".");
    const int now = AwaitFrameOtherThan(frame);
    ASSERT_EQ(now, Stepped(frame, 1)) << "'.' from frame " << frame;
    ASSERT_TRUE(Holds(now)) << "'.' did not leave the engine stopped";
    frame = now;
  }
  EXPECT_LE(callbacks_asked() - before, kSteps);
}

TEST_F(WaylandViewer, TheCompositorsCloseEndsIt) {
  Start();
  ASSERT_NE(AwaitFrameOtherThan(kNoFrame), kNoFrame);
  sway_->Message({"[app_id=straight-four]", "kill"});  // the close a title bar's button sends
  const auto status = program_->Wait(10s);
  ASSERT_TRUE(status) << "the close did not end the program";
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
}

TEST_F(WaylandViewer, RunsForwardAndBackward) {
  Start();
  int frame = Stop();
  ASSERT_NE(frame, kNoFrame) << "'*' did not stop the engine";
  struct Case {
    const char* key;
    int direction;
  };
  for (const Case& c : {Case{"+", 1}, Case{"-", -1}, Case{",", 1}}) {
    sway_->Type(c.key);
    // The key reaches the program some changes later on a busy machine: until then the
    // previous run goes on. Once a change goes the key's way, the key has taken effect.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    Clock::time_point seen_from;
    for (;;) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "key '" << c.key << "' never turned the run its way";
      seen_from = Clock::now();
      const int now = AwaitFrameOtherThan(frame);
      ASSERT_NE(now, kNoFrame) << "key '" << c.key << "' left the engine stopped";
      const int on = Stepped(now - frame, 0) * c.direction;
      frame = now;
      if (Stepped(on, 0) >= 1 && Stepped(on, 0) <= kFrameCount / 2 - 1) break;
    }
    // A screenshot may miss a frame under load, but never sees the run go the other way:
    // each change is a few frames on in the key's direction. Only a change read soon
    // enough after the frame before was last seen can say which way: the engine steps at
    // most once every 75 ms (its 125 ms pace less the most a late step carries over,
    // 50 ms), so within 600 ms it is at most 8 frames on, under half the cycle either
    // way. A busy machine that holds the screenshots back longer only makes more reads.
    constexpr auto kJudgedWithin = 600ms;
    const auto until = Clock::now() + 60s;
    Clock::time_point frame_seen = seen_from;  // no later than `frame` was on screen
    Clock::time_point changed = Clock::now();
    for (int judged = 0; judged < 4;) {
      ASSERT_LT(Clock::now(), until) << "key '" << c.key << "': too few changes read in time";
      const Clock::time_point began = Clock::now();
      const int now = Shown();
      const Clock::time_point ended = Clock::now();
      if (now == kNoFrame) continue;
      if (now == frame) {
        frame_seen = began;
        ASSERT_LT(ended - changed, 10s) << "key '" << c.key << "' left the engine stopped";
        continue;
      }
      if (ended - frame_seen <= kJudgedWithin) {
        const int on = Stepped(now - frame, 0) * c.direction;
        EXPECT_TRUE(Stepped(on, 0) >= 1 && Stepped(on, 0) <= kFrameCount / 2 - 1)
            << "key '" << c.key << "': frame " << frame << " then " << now;
        ++judged;
      }
      frame = now;
      frame_seen = began;
      changed = ended;
    }
  }
}

}  // namespace
}  // namespace sf::wayland_test

namespace sf::wayland_test {
namespace {

// No compositor and no X server: what the user is told, in one line a failure.
TEST(WaylandFallback, ACompositorThatDoesNotAnswerIsSaidOnceBeforeX11IsTried) {
  char folder[] = "/tmp/sf-no-compositor-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  struct Case {
    const char* backend;  // STRAIGHT_FOUR_BACKEND, or null for unset
    std::string said;
  };
  const std::string no_compositor =
      "straight-four: cannot connect to the Wayland compositor \"sf-none\"";
  const std::string no_x = "straight-four: cannot open the X display (DISPLAY is not set)\n";
  const Case cases[] = {
      {nullptr, no_compositor + "; using X11 instead\n" + no_x},
      {"wayland", no_compositor + "\n"},  // asked for by name: no other is tried
      {"x11", no_x},                      // never asked
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = {"WAYLAND_DISPLAY=sf-none", "DISPLAY",
                                    "XDG_RUNTIME_DIR=" + std::string(folder),
                                    "XDG_CONFIG_HOME=" + std::string(folder)};
    env.push_back(c.backend != nullptr ? "STRAIGHT_FOUR_BACKEND=" + std::string(c.backend)
                                       : "STRAIGHT_FOUR_BACKEND");
    xharness::Process program(SF_VIEWER_PATH, env);
    const auto status = program.Wait(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 1);
    EXPECT_EQ(program.StandardError(), c.said) << (c.backend ? c.backend : "(unset)");
  }
  rmdir(folder);
}

}  // namespace
}  // namespace sf::wayland_test
