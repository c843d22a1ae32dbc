// The platform on Windows: one fixed-size top-level window drawn with GDI, its messages
// translated into the viewer's events. Decides nothing the viewer decides; what is
// Windows' own lives here: DPI messages, the compositor's pacing, message boxes.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "window/picture_slots.h"
#include "window/platform.h"
#include "window/win32/message_input.h"
#include "window/win32/win32_system.h"

namespace sf::win32 {

class Win32Platform final : public Platform {
 public:
  // `show_command` is how WinMain was asked to show the window. `system`'s message boxes
  // belong to the window while it exists, and its clock times the waits for a refresh.
  Win32Platform(HINSTANCE instance, int show_command, Win32System& system);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // Makes the window, hidden: which monitor Windows puts it on, and so its density, is
  // only known once it exists.
  void Connect() override;
  double Dpi() override;
  std::optional<ScreenRoom> Room() override;
  bool FillsRoom() const override { return false; }
  std::optional<std::string> CannotScale(int) override { return std::nullopt; }
  DoubleClickRules DoubleClicks() override { return {}; }  // Windows counts them itself

  void Open(std::string_view title, int width, int height, std::uint32_t background,
            PlatformEvents& events) override;
  void AwaitVisible() override {}  // GDI draws into a window whether or not it is seen
  void SetClientSize(int width, int height) override;
  void SetFullScreen(bool on) override;

  PlatformPicture TakePicture(const DecodedFrame& frame, int width, int height) override;
  // GDI has no decoder of its own: the frames' pixels go up through TakePicture.
  std::optional<PlatformPicture> TakeBuiltinFrame(int) override { return std::nullopt; }
  void DropPicture(PlatformPicture picture) override;
  void FillRect(std::uint32_t colour, const Rect& rect) override;
  void DrawPicture(PlatformPicture picture, int x, int y, int scale) override;
  void Flush() override;
  void PresentPicture(PlatformPicture picture, int x, int y, int scale) override;
  bool KnowsRefreshes() override { return compositor_paces_; }
  std::chrono::nanoseconds RefreshPeriod() override;
  void RequestRefresh() override {}  // the wait is for the next refresh anyway
  bool AwaitRefresh(std::chrono::steady_clock::time_point deadline) override;

  void PumpEvents() override;
  void ShowsStereoMode(StereoMode) override {}  // the window has no controls to show it

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Create();
  void OnPaint();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  bool OnGetDpiScaledSize(UINT dpi, SIZE& size) const;
  // The window's outer size for a client area of `client` on a monitor of `dpi`.
  bool OuterSize(UINT dpi, SIZE client, SIZE& size) const;
  HDC WindowDc();
  // Tells the viewer where the client area's top-left now lies on the screen, if the
  // window is shown and that has changed since last told.
  void ReportScreenPosition();

  // A DIB section and its size in pixels: pictures come in any size.
  struct Picture {
    HBITMAP bitmap;
    int width, height;
  };

  HINSTANCE instance_;
  int show_command_;
  Win32System& system_;
  PlatformEvents* events_ = nullptr;
  MessageInput input_;
  HWND window_ = nullptr;
  bool class_registered_ = false;
  HBRUSH background_brush_ = nullptr;
  HDC paint_dc_ = nullptr;                 // during WM_PAINT, the one to draw on
  HDC picture_dc_ = nullptr;               // holds a picture's bitmap for BitBlt
  HGDIOBJ picture_dc_original_ = nullptr;  // its own bitmap, put back before it is deleted
  PictureSlots<Picture> pictures_;         // each named by its PlatformPicture
  bool compositor_paces_ = false;          // the compositor says when it refreshes
  std::optional<RECT> suggested_;          // where Windows wants the window after a DPI change
  bool full_screen_ = false;
  WINDOWPLACEMENT before_full_screen_{};  // to come back to exactly
  std::optional<POINT> screen_position_;  // as last told to the viewer
};

}  // namespace sf::win32
