// The window at the compositor's scale, in a real headless sway: the scale chosen from the
// output the window is on and the room there, chosen again when the output's scale
// changes or the window moves to another output, and full screen taken and left by the
// compositor itself. sway's own magnification of a whole scale is as sharp as the
// program's, so the window's size on the desktop tells which of the two drew it (a window
// the program draws at its own scale is that scale over the output's wide there), once
// the program's protocol log shows it has followed a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frames/builtin_frames.h"
#include "tests/wayland/sway_harness.h"
#include "tests/xharness/x_harness.h"
#include "window/viewport.h"

namespace sf::wayland_test {
namespace {

using namespace std::chrono_literals;

// Between looks at what sway or the program says: often enough to see a change soon, and
// seldom enough to leave the machine to the program and the tests beside this one.
constexpr auto kPoll = 20ms;

constexpr int kNoFrame = -1;  // the background, a picture half drawn, or no window

const xharness::FrameCatalog& Catalog() {
  static const xharness::FrameCatalog catalog(DecodeBuiltinFrames());
  return catalog;
}

class ScaleViewer : public ::testing::Test {
 protected:
  // Starts the program with `args` in its own sway, on an output of `width` x `height`
  // device pixels at `scale`.
  void Start(int scale, const std::vector<std::string>& args = {}, int width = 1600,
             int height = 1000) {
    program_.reset();  // the case before, if any
    sway_.reset();
    sway_ = std::make_unique<Sway>(width, height);
    output_scale_ = 1;
    if (scale != 1) {
      ASSERT_NO_FATAL_FAILURE(SetOutputScale(scale));
    }
    sway_->KeepKeyboard();
    // The program's requests logged by libwayland, where a new buffer scale shows.
    std::vector<std::string> env = sway_->ClientEnvironment();
    env.push_back("WAYLAND_DEBUG=1");
    program_ = std::make_unique<xharness::Process>(SF_VIEWER_PATH, env, args);
    ASSERT_TRUE(sway_->FindWindow("straight-four", 10s))
        << "no window; the program said: " << program_->StandardError();
  }

  // The output's scale, once sway has it.
  void SetOutputScale(int scale, const std::string& output = "HEADLESS-1") {
    Send({"output", output, "scale", std::to_string(scale)});
    ASSERT_TRUE(AwaitOutput(output, scale)) << output << " never came to scale " << scale;
    if (output == "HEADLESS-1") output_scale_ = scale;
  }

  // swaymsg with `args`, whatever it answers: it gives up after three seconds without
  // an answer, which a loaded sway can take to set up an output, and what was asked is
  // done all the same. What follows waits for its effect.
  void Send(const std::vector<std::string>& args) const {
    try {
      sway_->Message(args);
    } catch (const std::runtime_error&) {
    }
  }

  // Whether sway comes to have `output` at `scale`.
  bool AwaitOutput(const std::string& output, int scale) const {
    const std::string named = "\"name\": \"" + output + "\"";
    const std::string scaled = "\"scale\": " + std::to_string(scale) + ".0";
    const auto deadline = Clock::now() + 15s;
    do {
      std::string outputs;
      std::this_thread::sleep_for(kPoll);
      try {
        outputs = sway_->Message({"-r", "-t", "get_outputs"});
      } catch (const std::runtime_error&) {
        continue;
      }
      // Each output's keys run from its name to the next output's.
      const std::size_t at = outputs.find(named);
      if (at == std::string::npos) continue;
      const std::size_t next = outputs.find("\"name\": \"HEADLESS-", at + named.size());
      const std::size_t found = outputs.find(scaled, at);
      if (found != std::string::npos && found < next) return true;
    } while (Clock::now() < deadline);
    return false;
  }

  // Why the program is no longer running, from the end of what it said; empty while it
  // runs.
  std::string Ended() const {
    const auto status = program_->Wait(0ms);
    if (!status) return "";
    std::string said = program_->StandardError();
    std::size_t from = said.size();
    for (int lines = 0; lines < 4 && from > 0; ++lines)
      from = said.rfind('\n', from - 1);
    return "; the program ended (" + std::to_string(status->code) +
           "): " + said.substr(from == std::string::npos ? 0 : from);
  }

  // How much the program has logged so far, and whether it comes to ask for buffer scale
  // `scale` after that. A window the program draws at the new scale looks just like the
  // window before, magnified by sway as sharply; only then does what it shows tell.
  std::size_t LogMark() const { return program_->StandardError().size(); }
  bool AwaitBufferScale(int scale, std::size_t mark) const {
    const std::string asked = ".set_buffer_scale(" + std::to_string(scale) + ")";
    const auto deadline = Clock::now() + 15s;
    do {
      if (program_->StandardError().find(asked, mark) != std::string::npos) return true;
      std::this_thread::sleep_for(kPoll);
    } while (Clock::now() < deadline);
    return false;
  }

  // The window once sway has it `width` logical pixels wide (placed again at each new
  // buffer size), or as it last was.
  SwayWindow AwaitWidth(int width) const {
    const auto deadline = Clock::now() + 15s;
    std::optional<SwayWindow> window;
    window = sway_->FindWindow("straight-four", 10s);
    while ((!window || window->width != width) && Clock::now() < deadline) {
      std::this_thread::sleep_for(kPoll);
      window = sway_->FindWindow("straight-four", 10s);
    }
    return window.value_or(SwayWindow{});
  }

  // The frame whose top-left is at (x, y) on the output (device pixels), each frame pixel
  // read back as a `block` x `block` square of device pixels that must be all one
  // colour; kNoFrame if it is not a built-in frame.
  int ShownAt(int x, int y, int block) const {
    const int width = kFrameWidth * block, height = kFrameHeight * block;
    const Screenshot shot = sway_->Grab(x / output_scale_, y / output_scale_, width / output_scale_,
                                        height / output_scale_);
    if (shot.width != width || shot.height != height) return kNoFrame;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const std::uint32_t pixel = shot.pixels[static_cast<std::size_t>(row) * width + column];
        std::uint32_t& at =
            frame[static_cast<std::size_t>(row / block) * kFrameWidth + column / block];
        if (row % block == 0 && column % block == 0) {
          at = pixel;
        } else if (at != pixel) {
          return kNoFrame;  // resampled by the compositor, or a block cut across
        }
      }
    }
    return Catalog().Identify(frame);
  }

  // Whether a built-in frame comes to be shown at (x, y) in whole blocks of `block`.
  bool AwaitFrameAt(int x, int y, int block) const {
    const auto deadline = Clock::now() + 15s;
    do {
      if (ShownAt(x, y, block) != kNoFrame) return true;
    } while (Clock::now() < deadline);
    return false;
  }

  // The window, once it is as wide on the desktop as a window at the viewer's `scale`
  // is on this output, and shows a frame in whole blocks of that scale.
  ::testing::AssertionResult ShowsWindowAt(int scale) const {
    const int logical_width = kClientWidth * scale / output_scale_;
    const SwayWindow window = AwaitWidth(logical_width);
    if (window.width != logical_width) {
      return ::testing::AssertionFailure()
             << "the window is " << window.width << " wide on the desktop, not " << logical_width;
    }
    if (!AwaitFrameAt(window.x * output_scale_ + kInteriorLeft * scale,
                      window.y * output_scale_ + kInteriorTop * scale, scale)) {
      return ::testing::AssertionFailure()
             << "no built-in frame in whole " << scale << " x " << scale << " blocks";
    }
    return ::testing::AssertionSuccess();
  }

  // The whole output, the frame centred on it at the largest scale it takes.
  ::testing::AssertionResult ShowsFullScreen(int output_width, int output_height) const {
    const int logical_width = output_width / output_scale_;
    if (AwaitWidth(logical_width).width != logical_width) {
      return ::testing::AssertionFailure() << "the window does not fill the output";
    }
    const int scale = std::min(output_width / kFrameWidth, output_height / kFrameHeight);
    if (!AwaitFrameAt((output_width - kFrameWidth * scale) / 2,
                      (output_height - kFrameHeight * scale) / 2, scale)) {
      return ::testing::AssertionFailure() << "no built-in frame centred at scale " << scale;
    }
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<Sway> sway_;
  std::unique_ptr<xharness::Process> program_;
  int output_scale_ = 1;
};

TEST_F(ScaleViewer, EveryFramePixelIsAWholeBlockAtTheScaleChosen) {
  struct Case {
    const char* what;
    int output_scale;
    std::vector<std::string> args;
    int output_width, output_height;
    int viewer_scale;
  };
  const Case cases[] = {
      {"output at 1", 1, {}, 1600, 1000, 1},
      {"output at 2", 2, {}, 1600, 1000, 2},
      {"--scale wins over the output's", 2, {"--scale", "1"}, 1600, 1000, 1},
      {"--scale wins over the output's", 1, {"--scale", "2"}, 1600, 1000, 2},
      // 400 x 300 on the desktop: a window at 2 would not fit.
      {"an output with no room for 2", 2, {}, 800, 600, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.output_scale, c.args, c.output_width, c.output_height);
    EXPECT_TRUE(ShowsWindowAt(c.viewer_scale));
  }
}

TEST_F(ScaleViewer, TheScaleIsChosenAgainWhenTheOutputsScaleChanges) {
  struct Case {
    int from, to;
    std::vector<std::string> args;
    int viewer_scale;  // after the change
  };
  const Case cases[] = {
      {1, 2, {}, 2},
      {2, 1, {}, 1},
      {1, 2, {"--scale", "1"}, 1},  // kept, and drawn sharp at the new scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "output scale " << c.from << " to " << c.to);
    Start(c.from, c.args);
    ASSERT_TRUE(ShowsWindowAt(c.args.empty() ? c.from : 1)) << "before the change";
    const std::size_t mark = LogMark();
    SetOutputScale(c.to);
    ASSERT_TRUE(AwaitBufferScale(c.to, mark))
        << "the program did not follow the new scale" << Ended();
    // sway keeps the window where it was in logical pixels, which may now be off the
    // output's smaller desktop.
    Send({"[app_id=straight-four]", "move", "position", "0", "0"});
    EXPECT_TRUE(ShowsWindowAt(c.viewer_scale));
  }
}

TEST_F(ScaleViewer, TheScaleFollowsTheWindowToAnOutputOfAnotherScaleAndBack) {
  struct Case {
    std::vector<std::string> args;
    int viewer_scale;  // on the second output
  };
  for (const Case& c : {Case{{}, 2}, Case{{"--scale", "1"}, 1}}) {
    SCOPED_TRACE(c.args.empty() ? "the scale chosen" : "--scale 1");
    Start(1, c.args);
    Send({"create_output"});  // HEADLESS-2, 1920 x 1080 right of the first
    ASSERT_NO_FATAL_FAILURE(SetOutputScale(2, "HEADLESS-2"));
    ASSERT_TRUE(ShowsWindowAt(1));
    struct Step {
      const char* output;
      int output_scale, viewer_scale;
    };
    for (const Step& step : {Step{"HEADLESS-2", 2, c.viewer_scale}, Step{"HEADLESS-1", 1, 1}}) {
      const std::size_t mark = LogMark();
      Send({"[app_id=straight-four]", "move", "container", "to", "output", step.output});
      Send({"[app_id=straight-four]", "move", "position", "center"});
      output_scale_ = step.output_scale;
      ASSERT_TRUE(AwaitBufferScale(step.output_scale, mark))
          << "the program did not follow the window to " << step.output << Ended();
      EXPECT_TRUE(ShowsWindowAt(step.viewer_scale)) << "on " << step.output;
    }
  }
}

TEST_F(ScaleViewer, FullScreenTakenOrLeftByTheCompositorIsWhereF11StartsFrom) {
  struct Step {
    const char* by_compositor;  // "enable" or "disable", or null for F11
    bool full_screen;           // afterwards
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"taken by the compositor, left by F11", {{"enable", true}, {nullptr, false}}},
      {"taken by F11, left by the compositor, taken again by F11",
       {{nullptr, true}, {"disable", false}, {nullptr, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(1);
    ASSERT_TRUE(ShowsWindowAt(1));
    for (const Step& step : c.steps) {
      if (step.by_compositor != nullptr) {
        Send({"[app_id=straight-four]", "fullscreen", step.by_compositor});
      } else {
        sway_->PressKey("F11");
      }
      const std::string how = step.by_compositor ? step.by_compositor : "F11";
      if (step.full_screen) {
        ASSERT_TRUE(ShowsFullScreen(1600, 1000)) << "after " << how;
      } else {
        ASSERT_TRUE(ShowsWindowAt(1)) << "after " << how;
      }
    }
  }
}

}  // namespace
}  // namespace sf::wayland_test
