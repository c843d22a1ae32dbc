// The window, its drawing and its message pump.
#include "window/win32/win32_window.h"

#include <dwmapi.h>

#include <cstring>
#include <string>

#include "window/ending.h"
#include "window/frames/builtin_frames.h"
#include "window/viewport.h"
#include "window/viewport_look.h"
#include "window/win32/precise_clock.h"

namespace sf::win32 {
namespace {

constexpr wchar_t kClassName[] = L"StraightFourWindow";
// A fixed frame: a caption with its system menu and minimize box, no sizing border and
// no maximize.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;

[[noreturn]] void Fail(const std::string& what) {
  throw WindowError(what + " (Windows error " + std::to_string(GetLastError()) + ")");
}

COLORREF ColourOf(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void Fill(HDC dc, const Rect& r, std::uint32_t rgb) {
  // SetDCBrushColor with the stock DC brush: no brush objects to make and free.
  SetDCBrushColor(dc, ColourOf(rgb));
  const RECT rect{r.x, r.y, r.x + r.width, r.y + r.height};
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

std::wstring Widen(const char* text) {
  return std::wstring(text, text + std::strlen(text));  // the title is plain ASCII
}

// The display's refresh rate for the fallback pacing; 60 Hz where it reports none.
std::chrono::nanoseconds RefreshPeriod() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
    return std::chrono::nanoseconds(1'000'000'000 / mode.dmDisplayFrequency);
  return kAssumedRefreshPeriod;
}

bool CompositionEnabled() {
  BOOL enabled = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

}  // namespace

Win32Window::Win32Window(HINSTANCE instance, AnimationState& state, PreciseCountClock& clock)
    : instance_(instance),
      clock_(clock),
      input_(state),
      compositor_paces_(CompositionEnabled()),
      pacer_(RefreshPeriod()) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_DBLCLKS;  // Windows counts double-clicks by the user's settings
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The program's own icon (resource 1 of straight-four.rc.in), at the sizes the title
  // bar and the task switcher want; absent from a build without resources, which then
  // shows Windows' default.
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  window_class.lpszClassName = kClassName;
  if (!RegisterClassExW(&window_class)) Fail("cannot register the window class");

  RECT frame{0, 0, kClientWidth, kClientHeight};
  if (!AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle)) Fail("cannot size the window");
  window_ = CreateWindowExW(kExStyle, kClassName, Widen(kWindowTitle).c_str(), kStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                            frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (!window_) Fail("cannot create the window");

  picture_dc_ = CreateCompatibleDC(nullptr);
  if (!picture_dc_) Fail("cannot create a drawing context");
  picture_dc_original_ = GetCurrentObject(picture_dc_, OBJ_BITMAP);
}

Win32Window::~Win32Window() {
  if (picture_dc_) {
    SelectObject(picture_dc_, picture_dc_original_);
    DeleteDC(picture_dc_);
  }
  for (Picture& picture : pictures_) {
    if (picture.bitmap) DeleteObject(picture.bitmap);
  }
  if (window_) DestroyWindow(window_);
  UnregisterClassW(kClassName, instance_);
}

void Win32Window::Show(int show_command) {
  ShowWindow(window_, show_command);
  SetForegroundWindow(window_);
  SetFocus(window_);
  UpdateWindow(window_);  // the border and the plain background before the first frame
}

const Picture& Win32Window::HolderPicture(int holder) {
  Picture& picture = pictures_.at(holder - 1);
  if (picture.bitmap) return picture;
  const DecodedFrame frame = DecodeBuiltinFrame(holder);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kFrameWidth;
  info.bmiHeader.biHeight = -kFrameHeight;  // top-down, like the decoded rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB is BI_RGB's 32-bit layout
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  picture.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!picture.bitmap) Fail("cannot make a bitmap for Image" + std::to_string(holder));
  std::memcpy(bits, frame.pixels.data(), frame.pixels.size() * sizeof frame.pixels[0]);
  return picture;
}

void Win32Window::ShowFrame(const Picture& picture) {
  if (&picture != shown_) {
    shown_ = &picture;
    HDC dc = GetDC(window_);
    DrawInterior(dc);
    ReleaseDC(window_, dc);
    GdiFlush();  // on screen now, not when GDI's batch next fills up
  }
  WaitForRefresh();
}

void Win32Window::WaitForRefresh() {
  // Each pass shows a frame, so holding passes to the display's refresh is what keeps
  // a fast pace (or an idle engine at pace 0) from drawing frames nobody can see.
  if (compositor_paces_ && SUCCEEDED(DwmFlush())) {
    // DwmFlush may return at once when nothing is waiting to be composed; never run
    // more than two passes per refresh even then.
    const auto now = std::chrono::steady_clock::now();
    const auto floor = last_pass_ + kAssumedRefreshPeriod / 2;
    if (now < floor) clock_.SleepUntil(floor);
  } else {
    clock_.SleepUntil(pacer_.NextSlot(std::chrono::steady_clock::now()));
  }
  last_pass_ = std::chrono::steady_clock::now();
}

void Win32Window::PumpEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);  // key presses into WM_CHAR
    DispatchMessageW(&message);
    input_.RaisePending();
  }
  input_.RaisePending();  // messages sent from other threads run inside PeekMessage
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || self->window_ != window) return DefWindowProcW(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

LRESULT Win32Window::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (input_.Handle(window_, message, wparam, lparam)) return 0;
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel; erasing first would flicker
    case WM_CLOSE:
      input_.RequestQuit();  // the window goes when the unwinding reaches its owner
      return 0;
    case WM_ENDSESSION:
      if (wparam) input_.RequestQuit();
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void Win32Window::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  for (const BorderLine& line : kBorderLines)
    Fill(dc, line.rect, line.colour);
  DrawInterior(dc);
  EndPaint(window_, &paint);
}

void Win32Window::DrawInterior(HDC dc) {
  const Rect& r = kVisibleInterior;
  if (!shown_) {
    Fill(dc, r, kViewportBackground);
    return;
  }
  SelectObject(picture_dc_, shown_->bitmap);
  BitBlt(dc, r.x, r.y, r.width, r.height, picture_dc_, 0, 0, SRCCOPY);
}

}  // namespace sf::win32
