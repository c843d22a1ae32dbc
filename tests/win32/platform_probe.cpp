// The Windows platform alone, with no viewer, for wine_test to watch from Linux: where
// it says the client area lies on the screen, and pictures of sizes other than a
// frame's. Run under Wine on a display:
//   platform-probe
// It opens a window titled "platform probe", draws probe_pictures.h's two pictures,
// and then takes each step below in turn. It prints a line "at X Y" for each
// ScreenPositionChanged as it comes, and "ready STEP" once a step is done and drawn;
// a character typed into the window makes it take the next step. Exit code 0 after
// the last, 1 on an error (printed).
#include <windows.h>

#include <cstdio>
#include <exception>

#include "tests/win32/probe_pictures.h"
#include "window/win32/win32_platform.h"
#include "window/win32/win32_system.h"

namespace sf::probe {
namespace {

class ProbeEvents final : public PlatformEvents {
 public:
  explicit ProbeEvents(Platform& platform) : platform_(platform) {}

  void Show(PlatformPicture large, PlatformPicture small) {
    large_ = large;
    small_ = small;
    Draw();
  }
  void Draw() {
    if (!large_) return;
    platform_.FillRect(0x404040, {0, 0, width_, height_});
    platform_.DrawPicture(*large_, 0, 0, 1);
    platform_.DrawPicture(*small_, kSmallX, kSmallY, kSmallScale);
    platform_.Flush();
  }
  // Until a character comes.
  void AwaitKey() {
    typed_ = false;
    while (!typed_) {
      platform_.PumpEvents();
      Sleep(10);
    }
  }

  void Character(std::uint32_t) override { typed_ = true; }
  void FunctionKey(int, bool) override {}
  void NavigationKeyPressed(NavigationKey, bool) override {}
  void Press(int, int, int, int, std::chrono::milliseconds) override {}
  void Release(int, int, int) override {}
  void Move(int, int, int, int) override {}
  void Damaged() override { Draw(); }
  void CloseRequested() override {}
  ScreenSize ClientSizeAt(double) const override { return {kClientWidth, kClientHeight}; }
  void DensityChanged(double) override {}
  void Resized(int width, int height, bool) override {
    width_ = width;
    height_ = height;
  }
  void FullScreenSetBySystem(bool) override {}
  void ScreenPositionChanged(int x, int y) override {
    std::printf("at %d %d\n", x, y);
    std::fflush(stdout);
  }

 private:
  Platform& platform_;
  std::optional<PlatformPicture> large_, small_;
  int width_ = kClientWidth, height_ = kClientHeight;
  bool typed_ = false;
};

void Ready(const char* step) {
  std::printf("ready %s\n", step);
  std::fflush(stdout);
}

int Run() {
  win32::Win32System system;
  win32::Win32Platform platform(GetModuleHandleW(nullptr), SW_SHOWNORMAL, system);
  ProbeEvents events(platform);
  platform.Connect();
  platform.Open("platform probe", kClientWidth, kClientHeight, 0x404040, events);
  events.Show(platform.TakePicture(MakePicture(kLargeWidth, kLargeHeight, LargePixel), kLargeWidth,
                                   kLargeHeight),
              platform.TakePicture(MakePicture(kSmallWidth, kSmallHeight, SmallPixel), kSmallWidth,
                                   kSmallHeight));
  platform.PumpEvents();
  Ready("shown");
  events.AwaitKey();

  // One pixel right and down, as a user's drag or a window manager would.
  const HWND window = FindWindowW(nullptr, L"platform probe");
  RECT place{};
  GetWindowRect(window, &place);
  SetWindowPos(window, nullptr, place.left + 1, place.top + 1, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  platform.PumpEvents();
  events.Draw();
  Ready("moved");
  events.AwaitKey();

  // A new size that leaves the client area's top-left where it was.
  platform.SetClientSize(kClientWidth - 100, kClientHeight - 100);
  platform.PumpEvents();
  Ready("resized");
  events.AwaitKey();

  platform.SetFullScreen(true);
  platform.PumpEvents();
  events.Draw();
  Ready("full screen");
  events.AwaitKey();

  platform.SetFullScreen(false);
  platform.PumpEvents();
  events.Draw();
  Ready("windowed");
  events.AwaitKey();
  return 0;
}

}  // namespace
}  // namespace sf::probe

int main() {
  try {
    return sf::probe::Run();
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
}
