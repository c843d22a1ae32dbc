// The platform on a Wayland compositor, through libwayland-client. The compositor keeps
// no picture of ours but the buffer last committed, so the window's pixels are drawn
// here, in memory, each frame pixel magnified by the program into whole blocks (the
// compositor's filter would smooth them), and committed in shared-memory buffers.
// Frames are paced by the compositor's frame callbacks.
#pragma once

#include <memory>

#include "window/platform.h"

namespace sf {

class WaylandPlatform final : public Platform {
 public:
  WaylandPlatform();  // connects to nothing yet: --help needs no compositor
  ~WaylandPlatform() override;
  WaylandPlatform(const WaylandPlatform&) = delete;
  WaylandPlatform& operator=(const WaylandPlatform&) = delete;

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

  PlatformPicture TakePicture(const DecodedFrame& picture, int width, int height) override;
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
  void ShowsStereoMode(StereoMode) override {}  // the window has no controls to show it

  // Named by the protocols' listeners in window/wayland/, which reach it only through
  // the data pointer they are given.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sf
