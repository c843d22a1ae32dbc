// The platform in a browser tab: the window is a canvas on the page, pictures are
// canvases the page holds, input comes from DOM events queued by the page, and every
// wait (the clock, a display refresh, a decoded frame) is a promise the frame loop
// awaits through Asyncify, so the loop reads as it does on the desktop while the page
// stays responsive.
//
// It never reports ScreenPositionChanged: a page cannot tell where its canvas lies on the
// physical screen (the window's position, the browser's bars and the zoom are hidden or
// only guessed at), and a wrong guess would put each eye on the other's rows. So the
// woven modes count their rows and columns from the picture's top-left, and F3 flips
// them where that is the wrong way round on the screen.
#pragma once

#include "window/platform.h"

namespace sf {

class WebPlatform final : public Platform {
 public:
  void Connect() override;
  double Dpi() override;
  std::optional<ScreenRoom> Room() override;
  bool FillsRoom() const override { return true; }
  std::optional<std::string> CannotScale(int scale) override;
  DoubleClickRules DoubleClicks() override;

  void Open(std::string_view title, int width, int height, std::uint32_t background,
            PlatformEvents& events) override;
  void AwaitVisible() override;
  void SetClientSize(int width, int height) override;
  void SetFullScreen(bool on) override;

  PlatformPicture TakePicture(const DecodedFrame& frame, int width, int height) override;
  std::optional<PlatformPicture> TakeBuiltinFrame(int holder) override;
  void DropPicture(PlatformPicture picture) override;
  void FillRect(std::uint32_t colour, const Rect& rect) override;
  void DrawPicture(PlatformPicture picture, int x, int y, int scale) override;
  void Flush() override;

  void PresentPicture(PlatformPicture picture, int x, int y, int scale) override;
  bool KnowsRefreshes() override;
  std::chrono::nanoseconds RefreshPeriod() override;
  void RequestRefresh() override;
  bool AwaitRefresh(std::chrono::steady_clock::time_point deadline) override;

  void PumpEvents() override;
  void ShowsStereoMode(StereoMode mode) override;

  // The program is over, with `exit_code` from RunViewer: the page lets go of the
  // input and the pictures and says, in place of the picture, how it ended, unless the
  // program `told` something, which stays.
  void Finish(int exit_code, bool told);

 private:
  PlatformEvents* events_ = nullptr;
  bool opened_ = false;
  // A picture has been drawn, and the browser has since shown the canvas.
  bool drawn_ = false;
  bool shown_ = false;
};

// The page address's query, part by part and decoded: "?stereo=anaglyph&scale=2" gives
// "stereo=anaglyph" and "scale=2", "?help" gives "help" (OptionForm::kAddress).
std::vector<std::string> QueryArguments();

}  // namespace sf
