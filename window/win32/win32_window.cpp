// The window, its drawing and its message pump.
#include "window/win32/win32_window.h"

#include <cstring>
#include <string>

#include "window/command_line.h"
#include "window/ending.h"
#include "window/frames/builtin_frames.h"
#include "window/viewport.h"
#include "window/viewport_look.h"
#include "window/win32/dpi.h"
#include "window/win32/precise_clock.h"
#include "window/win32/system_library.h"

namespace sf::win32 {
namespace {

constexpr wchar_t kClassName[] = L"StraightFourWindow";
// A fixed frame: a caption with its system menu and minimize box, no sizing border and
// no maximize.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;

// Newer than the mingw-w64 headers we build with (Windows 10 1703): asks the window,
// before a move to a monitor of another density, what size it will take there.
constexpr UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE

// A message of ours that nothing posts: looking for it in the queue matches nothing.
// (WM_NULL would not do: a range of 0 to 0 means every message.)
constexpr UINT kNeverPosted = WM_APP + 0x2F4;

[[noreturn]] void Fail(const std::string& what) {
  throw WindowError(what + " (Windows error " + std::to_string(GetLastError()) + ")");
}

COLORREF ColourOf(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

Rect Scaled(const Rect& r, int scale) {
  return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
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

// The desktop compositor's calls, from dwmapi.dll: not a KnownDLL, so loaded from the
// system folder rather than imported. Without it (it should always be there, from Vista
// on) passes are paced by the refresh rate instead.
struct DwmFunctions {
  HRESULT(WINAPI* is_composition_enabled)(BOOL*) = nullptr;
  HRESULT(WINAPI* flush)() = nullptr;
};

const DwmFunctions& Dwm() {
  static const DwmFunctions functions = [] {
    const HMODULE dwmapi = LoadSystemLibrary(L"dwmapi.dll");
    DwmFunctions f;
    f.is_composition_enabled =
        FunctionIn<decltype(f.is_composition_enabled)>(dwmapi, "DwmIsCompositionEnabled");
    f.flush = FunctionIn<decltype(f.flush)>(dwmapi, "DwmFlush");
    return f;
  }();
  return functions;
}

bool CompositionEnabled() {
  BOOL enabled = FALSE;
  return Dwm().is_composition_enabled && Dwm().flush &&
         SUCCEEDED(Dwm().is_composition_enabled(&enabled)) && enabled;
}

}  // namespace

Win32Window::Win32Window(HINSTANCE instance, AnimationState& state, PreciseCountClock& clock,
                         Options options)
    : instance_(instance),
      clock_(clock),
      options_(options),
      input_(state),
      compositor_paces_(CompositionEnabled()),
      pacer_(RefreshPeriod()) {
  input_.Hold();  // until the first pump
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

  // Made at the size for 96 dpi, then sized for the monitor Windows put it on: which
  // monitor that is, and so its density, is only known once the window exists.
  SIZE first{};
  if (!OuterSize(kDefaultDpi, 1, first)) Fail("cannot size the window");
  window_ =
      CreateWindowExW(kExStyle, kClassName, Widen(kWindowTitle).c_str(), kStyle, CW_USEDEFAULT,
                      CW_USEDEFAULT, first.cx, first.cy, nullptr, nullptr, instance, this);
  if (!window_) Fail("cannot create the window");
  const UINT dpi = DpiOf(window_);
  scale_ = options_.scale.value_or(ScaleForDpi(dpi));
  input_.SetScale(scale_);
  SIZE size{};
  if (!OuterSize(dpi, scale_, size)) Fail("cannot size the window");
  SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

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
  const DecodedFrame frame = ShowInMode(DecodeBuiltinFrame(holder), options_.stereo);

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
    GdiFlush();  // drawn now, not when GDI's batch next fills up
    // Where the system copies a window's pixels to the screen only when the program next
    // looks at its queue (Wine does, into the X server), a frame drawn now would wait for
    // Delay's pump, by when the next one may already be drawn over it. So look at once,
    // for a message nobody posts: nothing is taken from the queue and no input runs.
    MSG none;
    PeekMessageW(&none, nullptr, kNeverPosted, kNeverPosted, PM_NOREMOVE);
  }
  WaitForRefresh();
}

void Win32Window::WaitForRefresh() {
  // Each pass shows a frame, so holding passes to the display's refresh is what keeps
  // a fast pace (or an idle engine at pace 0) from drawing frames nobody can see.
  if (compositor_paces_ && SUCCEEDED(Dwm().flush())) {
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
  input_.Release();  // first what arrived between pumps, in its order
  struct HoldAgain {
    MessageInput& input;
    ~HoldAgain() { input.Hold(); }
  } hold_again{input_};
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
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case kGetDpiScaledSize:
      return OnGetDpiScaledSize(LOWORD(wparam), *reinterpret_cast<SIZE*>(lparam));
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void Win32Window::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  for (const BorderLine& line : kBorderLines)
    Fill(dc, Scaled(line.rect, scale_), line.colour);
  DrawInterior(dc);
  EndPaint(window_, &paint);
}

void Win32Window::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // Moved to a monitor of another density, or the density changed under us. Windows'
  // suggested place keeps the window under the pointer; its size is ours, exact, which
  // WM_GETDPISCALEDSIZE has already told Windows where it asks.
  if (!options_.scale) scale_ = ScaleForDpi(dpi);
  input_.SetScale(scale_);
  SIZE size{suggested.right - suggested.left, suggested.bottom - suggested.top};
  OuterSize(dpi, scale_, size);  // if Windows cannot say, its suggestion stands
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, size.cx, size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window_, nullptr, FALSE);
}

bool Win32Window::OnGetDpiScaledSize(UINT dpi, SIZE& size) const {
  // Windows would scale the window by the ratio of the densities; at a whole-number
  // scale the client area grows by steps instead (1.5 times the density may be twice
  // the size). False leaves it to Windows.
  return OuterSize(dpi, options_.scale.value_or(ScaleForDpi(dpi)), size);
}

bool Win32Window::OuterSize(UINT dpi, int scale, SIZE& size) const {
  return WindowSizeFor({kClientWidth * scale, kClientHeight * scale}, kStyle, kExStyle, dpi, size);
}

void Win32Window::DrawInterior(HDC dc) {
  const Rect r = Scaled(kVisibleInterior, scale_);
  if (!shown_) {
    Fill(dc, r, kViewportBackground);
    return;
  }
  SelectObject(picture_dc_, shown_->bitmap);
  if (scale_ == 1) {
    BitBlt(dc, r.x, r.y, r.width, r.height, picture_dc_, 0, 0, SRCCOPY);
  } else {
    // Each frame pixel copied whole into its block, never blended with its neighbours,
    // so the pair stays sharp and its disparity exact; nothing scaled is kept.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, r.x, r.y, r.width, r.height, picture_dc_, 0, 0, kFrameWidth, kFrameHeight,
               SRCCOPY);
  }
}

}  // namespace sf::win32
