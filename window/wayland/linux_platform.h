// The Linux program's platform: Wayland or X11, chosen when the viewer connects, so that
// --help and a bad option need neither. A Wayland compositor that does not answer when
// one was only expected (WAYLAND_DISPLAY set, nothing forced) leaves the window to X11,
// said in one line.
#pragma once

#include <memory>

#include "window/platform.h"
#include "window/system.h"
#include "window/wayland/backend_choice.h"

namespace sf {

// Connect must come before any other call, since every method goes through `chosen_`, which only
// Connect sets.
class LinuxPlatform final : public Platform {
 public:
  // Only stores the choice and the system: no window system is touched until Connect.
  LinuxPlatform(Backend backend, System& system);
  ~LinuxPlatform() override;

  // May warn through `system_` and put an X11 platform in place of a Wayland one that failed to
  // connect.
  void Connect() override;
  double Dpi() override { return chosen_->Dpi(); }
  std::optional<ScreenRoom> Room() override { return chosen_->Room(); }
  bool FillsRoom() const override { return chosen_->FillsRoom(); }
  std::optional<std::string> CannotScale(int scale) override { return chosen_->CannotScale(scale); }
  DoubleClickRules DoubleClicks() override { return chosen_->DoubleClicks(); }

  void Open(std::string_view title, int width, int height, std::uint32_t background,
            PlatformEvents& events) override {
    chosen_->Open(title, width, height, background, events);
  }
  void AwaitVisible() override { chosen_->AwaitVisible(); }
  void SetClientSize(int width, int height) override { chosen_->SetClientSize(width, height); }
  void SetFullScreen(bool on) override { chosen_->SetFullScreen(on); }

  // Picture handles come from the chosen backend and go back to that same backend in DropPicture
  // and the draw calls.
  PlatformPicture TakePicture(const DecodedFrame& picture, int width, int height) override {
    return chosen_->TakePicture(picture, width, height);
  }
  std::optional<PlatformPicture> TakeBuiltinFrame(int holder) override {
    return chosen_->TakeBuiltinFrame(holder);
  }
  void DropPicture(PlatformPicture picture) override { chosen_->DropPicture(picture); }
  void FillRect(std::uint32_t colour, const Rect& rect) override {
    chosen_->FillRect(colour, rect);
  }
  void DrawPicture(PlatformPicture picture, int x, int y, int scale) override {
    chosen_->DrawPicture(picture, x, y, scale);
  }
  void Flush() override { chosen_->Flush(); }
  void PresentPicture(PlatformPicture picture, int x, int y, int scale) override {
    chosen_->PresentPicture(picture, x, y, scale);
  }
  bool KnowsRefreshes() override { return chosen_->KnowsRefreshes(); }
  std::chrono::nanoseconds RefreshPeriod() override { return chosen_->RefreshPeriod(); }
  void RequestRefresh() override { chosen_->RequestRefresh(); }
  bool AwaitRefresh(std::chrono::steady_clock::time_point deadline) override {
    return chosen_->AwaitRefresh(deadline);
  }

  void PumpEvents() override { chosen_->PumpEvents(); }
  void ShowsStereoMode(StereoMode mode) override { chosen_->ShowsStereoMode(mode); }

 private:
  // Automatic or forced by name; only a forced Wayland makes its connection failure final.
  Backend backend_;
  // Held by reference, so the System passed in must outlive this platform; it carries the fallback
  // warning.
  System& system_;
  // Null until Connect; afterwards owns either a WaylandPlatform or an X11Platform, destroyed with
  // this object.
  std::unique_ptr<Platform> chosen_;
};

}  // namespace sf
