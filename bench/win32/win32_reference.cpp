// The yardstick for the Windows program's start-up and memory: about the least a Win32
// program can do to show one 512 x 384 picture. It opens a window of the same client
// size, decodes Image1 with the same WIC decoder, keeps it in a DIB section and
// BitBlts it on WM_PAINT, and runs until it is closed.
#include <windows.h>

#include <cstring>

#include "frames/builtin_frames.h"

namespace {

HBITMAP picture = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (picture) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ original = SelectObject(source, picture);
        BitBlt(dc, 2, 2, 512, 384, source, 0, 0, SRCCOPY);
        SelectObject(source, original);
        DeleteDC(source);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  window_class.lpszClassName = L"Win32Reference";
  RegisterClassW(&window_class);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, 516, 386};
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowW(L"Win32Reference", L"win32 reference", style, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                              nullptr, nullptr, instance, nullptr);
  ShowWindow(window, show_command);

  const sf::DecodedFrame frame1 = sf::DecodeBuiltinFrame(1);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 512;
  info.bmiHeader.biHeight = -384;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::memcpy(bits, frame1.pixels.data(), frame1.pixels.size() * 4);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
