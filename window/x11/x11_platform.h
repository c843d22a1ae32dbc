// The platform on Linux, in plain Xlib on one connection. Each frame is kept in the X
// server as a pixmap, uploaded once, so that showing a frame is one request and the
// decoded pixels never stay in our memory. Where the server has the Present extension,
// frames go up at a vertical blank and passes follow the display's refresh.
#pragma once

#include <memory>

#include "window/platform.h"

namespace sf {

class X11Platform final : public Platform {
 public:
  X11Platform();  // connects to nothing yet: --help needs no display
  ~X11Platform() override;
  X11Platform(const X11Platform&) = delete;
  X11Platform& operator=(const X11Platform&) = delete;

  void Connect() override;
  double Dpi() override;
  std::optional<ScreenRoom> Room() override;
  bool FillsRoom() const override { return false; }
  std::optional<std::string> CannotScale(int scale) override;
  DoubleClickRules DoubleClicks() override;

  void Open(std::string_view title, int width, int height, std::uint32_t background,
            PlatformEvents& events) override;
  void AwaitVisible() override;
  void SetClientSize(int width, int height) override;
  void SetFullScreen(bool on) override;

  PlatformPicture TakePicture(const DecodedFrame& frame, int width, int height) override;
  // Xlib has no decoder of its own: the frames' pixels go up through TakePicture.
  std::optional<PlatformPicture> TakeBuiltinFrame(int) override { return std::nullopt; }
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
  void ShowsStereoMode(StereoMode) override {}  // the window has no controls to show it

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sf
