// What the viewer keeps in the X server is what it shows: the keys panel and F2 make a
// picture at every frame and full screen its magnified back buffers, and each is let go
// once it is no longer shown, so a long session holds no more than its first minute.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/window/viewer_fixture.h"
#include "tests/xharness/x_resources.h"
#include "window/keys_panel.h"

namespace sf {
namespace {

using xharness::Pixmaps;

class PixmapsTest : public ViewerTest {
 protected:
  void SetUp() override {
    // A screen full screen takes at scale 2, with no window manager to ask.
    StartServer(ScreenOf(1280, 1024));
    StartViewer();
    AdoptViewerWindow();
  }

  // What the viewer holds once it stands still. The server counts a pixmap's bytes
  // shared among those who hold it, and a frame on its way to the screen is held by
  // Present too, so only a still engine gives a steady figure.
  Pixmaps HeldWhenStill() {
    Type(XK_asterisk);
    WaitStill();
    return xharness::PixmapsOf(*x_, window_);
  }
};

TEST_F(PixmapsTest, PanelStereoModesAndFullScreenLeaveThePixmapsOfTheWindowedViewer) {
  WaitForLoop();
  ExpectRun(+1, kFrames + 1);  // every frame shown, and so held, once
  const Pixmaps windowed = HeldWhenStill();
  ASSERT_GT(windowed.count, 0);
  Type(XK_plus);

  // At full pace, the panel over every frame, and some hundred new modes, seven times
  // round the list back to the first.
  MoveTo(kInteriorLeft + 1, kInteriorTop + 1);
  static const FrameCatalog with_panel = [] {
    std::vector<DecodedFrame> frames;
    for (const DecodedFrame& frame : DecodeBuiltinFrames())
      frames.push_back(WithKeysPanel(frame, StereoMode::kCross));
    return FrameCatalog(std::move(frames));
  }();
  Type(XK_F1);
  catalog_ = &with_panel;
  ASSERT_GE(AwaitShown(), 0);
  const int presses = 7 * static_cast<int>(StereoModes().size());
  for (int press = 0; press < presses; ++press) {
    Type(XK_F2);
    x_->NextPass(10s);
    x_->NextPass(10s);
  }
  AwaitShown();
  Type(XK_F1);
  catalog_ = &Catalog();
  ExpectRun(+1, kFrames + 1);

  // Full screen and back.
  Type(XK_F11);
  scale_ = 2;
  left_ = 128 - kInteriorLeft * 2;
  top_ = 128 - kInteriorTop * 2;
  ExpectRun(+1, 4);
  EXPECT_GT(xharness::PixmapsOf(*x_, window_).count, windowed.count)
      << "no back buffers for the magnified frames: the test shows nothing";
  Type(XK_F11);
  scale_ = 1;
  left_ = top_ = 0;
  ExpectRun(+1, 4);

  EXPECT_EQ(HeldWhenStill(), windowed);
}

}  // namespace
}  // namespace sf
