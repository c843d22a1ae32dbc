// The program's one window on Windows: a fixed-size top-level window whose client area
// is the viewport, drawn with GDI at a whole-number scale of the monitor's density. It
// implements the frame loop's WindowPort; input goes through MessageInput to the shared
// rules.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include "engine/animation_state.h"
#include "engine/window_port.h"
#include "window/refresh_pacer.h"
#include "window/stereo.h"
#include "window/win32/message_input.h"

namespace sf {

// A decoded frame as a DIB section: showing it is one BitBlt, and no conversion.
struct Picture {
  HBITMAP bitmap = nullptr;
};

namespace win32 {

class PreciseCountClock;

class Win32Window final : public WindowPort {
 public:
  struct Options {
    // Each frame pixel as scale x scale screen pixels, and everything else in step; by
    // default from the density of the window's monitor, and again whenever it changes.
    std::optional<int> scale;
    // How each stereo pair is shown; each frame is turned into it once, when loaded.
    StereoMode stereo = StereoMode::kCross;
  };

  // Registers the class and creates the window at its scale, not yet shown. Throws
  // WindowError.
  Win32Window(HINSTANCE instance, AnimationState& state, PreciseCountClock& clock, Options options);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Shows the window with the plain background and gives it the keyboard focus.
  void Show(int show_command);

  const Picture& HolderPicture(int holder) override;
  void ShowFrame(const Picture& picture) override;
  void PumpEvents() override;

  HWND handle() const { return window_; }
  int scale() const { return scale_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnPaint();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  bool OnGetDpiScaledSize(UINT dpi, SIZE& size) const;
  // The window's outer size for a client area at `scale` on a monitor of `dpi`.
  bool OuterSize(UINT dpi, int scale, SIZE& size) const;
  void DrawInterior(HDC dc);
  void WaitForRefresh();

  HINSTANCE instance_;
  PreciseCountClock& clock_;
  Options options_;
  int scale_ = 1;
  MessageInput input_;
  HWND window_ = nullptr;
  HDC picture_dc_ = nullptr;               // holds the shown frame's bitmap for BitBlt
  HGDIOBJ picture_dc_original_ = nullptr;  // its own bitmap, put back before it is deleted
  std::array<Picture, kFrameCount> pictures_{};
  const Picture* shown_ = nullptr;
  bool compositor_paces_ = false;  // DwmFlush waits for the next composition
  RefreshPacer pacer_;
  std::chrono::steady_clock::time_point last_pass_{};
};

}  // namespace win32
}  // namespace sf
