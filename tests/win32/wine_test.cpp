// The Windows program under Wine, driven from Linux: WIC's decode of every built-in
// frame against libjpeg-turbo's, and the real window in its own Xvfb: title, client
// size, the shared look, the first frame, keys, clicks, and every way out ending with
// exit code 0. WIC (Wine's, and Windows' own) may round differently from libjpeg-turbo,
// so pictures are compared within kDecoderTolerance.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/animation_state.h"
#include "tests/win32/wine_harness.h"
#include "window/frames/builtin_frames.h"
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

TEST(wine, decode_agrees_with_libjpeg_turbo) {
  StopWine();
  const std::string dump = testing::TempDir() + "wic-frames.bgrx";
  WineProgram program(SF_WIC_DUMP, {"Z:" + dump}, "");
  const auto exit = program.Wait(120s);
  ASSERT_TRUE(exit.has_value()) << "wic-dump did not finish";
  ASSERT_EQ(exit->code, 0) << program.Output();
  const std::vector<DecodedFrame> wic = ReadDump(dump);
  std::remove(dump.c_str());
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
  void SetUp() override {
    StopWine();
    xvfb_ = std::make_unique<Xvfb>();
    program_ = std::make_unique<WineProgram>(SF_WINDOWS_PROGRAM, std::vector<std::string>{},
                                             xvfb_->display_name());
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

  std::vector<std::uint32_t> Interior() {
    const Rect& r = kVisibleInterior;
    return x_->Grab(window_, r.x, r.y, r.width, r.height);
  }

  // The frame on screen; nothing if none shows within `timeout` (last_match_ says
  // how near the picture came).
  std::optional<int> FrameShown(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    do {
      last_match_ = NearestFrame(LinuxFrames(), Interior());
      if (last_match_.mean <= kDecoderTolerance) return last_match_.frame;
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

  // The frame once it has stayed the same for half a second (the engine at rest);
  // nothing if it keeps moving for 20 s.
  std::optional<int> SettledFrame() {
    const auto deadline = Clock::now() + 20s;
    std::optional<int> last = FrameShown();
    for (int same = 0; Clock::now() < deadline;) {
      std::this_thread::sleep_for(100ms);
      const std::optional<int> now = FrameShown();
      same = now && now == last ? same + 1 : 0;
      if (same == 5) return now;
      last = now;
    }
    return std::nullopt;
  }

  void ExpectExitZero() {
    const auto exit = program_->Wait(kExitTimeout);
    ASSERT_TRUE(exit.has_value()) << "still running";
    EXPECT_EQ(exit->code, 0) << program_->Output();
  }

  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<WineProgram> program_;
  std::unique_ptr<XClient> x_;
  XWindow window_ = 0;
  Match last_match_;
};

TEST_F(wine_window, title_size_look_and_first_frame_then_escape) {
  EXPECT_EQ(x_->Title(window_), kWindowTitle);
  EXPECT_EQ(x_->Size(window_), std::make_pair(kClientWidth, kClientHeight));
  EXPECT_TRUE(FrameShown(30s).has_value())
      << "no built-in frame in the interior; nearest Image" << last_match_.frame + 1
      << ", mean difference " << last_match_.mean;
  for (const BorderLine& line : kBorderLines) {
    const auto pixels =
        x_->Grab(window_, line.rect.x, line.rect.y, line.rect.width, line.rect.height);
    // The right-hand lines own the top-right corner: skip the pixels they paint over.
    const bool left_line = line.rect.x + line.rect.width < kClientWidth - 2;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int x = line.rect.x + static_cast<int>(i % line.rect.width);
      if (left_line && x >= kClientWidth - 2) continue;
      ASSERT_EQ(pixels[i], line.colour) << "at client x " << x;
    }
  }
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

TEST_F(wine_window, keys_stop_and_step_the_engine) {
  ASSERT_TRUE(Running());
  x_->TypeKeysym(XK_asterisk);  // stop the start-up run
  const std::optional<int> stopped = SettledFrame();
  ASSERT_TRUE(stopped.has_value())
      << "nearest Image" << last_match_.frame + 1 << ", mean " << last_match_.mean;
  x_->TypeKeysym(XK_period);  // one ahead
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(SettledFrame(), (*stopped + 1) % kFrameCount);
  x_->TypeKeysym(XK_slash);  // one back
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(SettledFrame(), *stopped);
  x_->TypeKeysym(XK_Escape);
  ExpectExitZero();
}

TEST_F(wine_window, hand_crank_then_double_click_quits) {
  ASSERT_TRUE(Running());
  x_->TypeKeysym(XK_asterisk);
  x_->MovePointer(window_, 200, 100);
  const std::optional<int> stopped = SettledFrame();
  ASSERT_TRUE(stopped.has_value())
      << "nearest Image" << last_match_.frame + 1 << ", mean " << last_match_.mean;
  x_->Click();                         // hand-crank mode
  std::this_thread::sleep_for(600ms);  // beyond the double-click time
  x_->MovePointer(window_, 200, 140);  // down: one frame ahead
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(SettledFrame(), (*stopped + 1) % kFrameCount);
  x_->DoubleClick();
  ExpectExitZero();
}

TEST_F(wine_window, closing_the_window_ends_it) {
  ASSERT_TRUE(FrameShown(30s).has_value());
  x_->SendDeleteWindow(window_);
  ExpectExitZero();
}

}  // namespace
}  // namespace sf::wine
