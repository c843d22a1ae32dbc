// The window, its drawing and its message pump on Windows.
#include "window/win32/win32_platform.h"

#include <dwmapi.h>

#include <cstring>
#include <string>

#include "window/ending.h"
#include "window/refresh_pacer.h"
#include "window/win32/arguments.h"
#include "window/win32/dpi.h"
#include "window/win32/refresh_wait.h"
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

// The desktop compositor's calls, from dwmapi.dll: not a KnownDLL, so loaded from the
// system folder rather than imported. Without it (it should always be there, from Vista
// on) passes are paced by the refresh rate instead.
struct DwmFunctions {
  HRESULT(WINAPI* is_composition_enabled)(BOOL*) = nullptr;
  HRESULT(WINAPI* timing_info)(HWND, DWM_TIMING_INFO*) = nullptr;
};

const DwmFunctions& Dwm() {
  static const DwmFunctions functions = [] {
    const HMODULE dwmapi = LoadSystemLibrary(L"dwmapi.dll");
    DwmFunctions f;
    f.is_composition_enabled =
        FunctionIn<decltype(f.is_composition_enabled)>(dwmapi, "DwmIsCompositionEnabled");
    f.timing_info = FunctionIn<decltype(f.timing_info)>(dwmapi, "DwmGetCompositionTimingInfo");
    return f;
  }();
  return functions;
}

bool CompositionEnabled() {
  BOOL enabled = FALSE;
  return Dwm().is_composition_enabled && Dwm().timing_info &&
         SUCCEEDED(Dwm().is_composition_enabled(&enabled)) && enabled;
}

}  // namespace

Win32Platform::Win32Platform(HINSTANCE instance, int show_command, Win32System& system)
    : instance_(instance), show_command_(show_command), system_(system) {}

Win32Platform::~Win32Platform() {
  system_.SetMessageOwner(nullptr);
  if (picture_dc_) {
    SelectObject(picture_dc_, picture_dc_original_);
    DeleteDC(picture_dc_);
  }
  pictures_.ForEach([](const Picture& picture) { DeleteObject(picture.bitmap); });
  if (window_) DestroyWindow(window_);
  if (class_registered_) UnregisterClassW(kClassName, instance_);
  if (background_brush_) DeleteObject(background_brush_);
}

void Win32Platform::Create() {
  // Made hidden at the size for 96 dpi: which monitor Windows puts a new window on, and
  // so its density, is only known once the window exists.
  if (window_) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_DBLCLKS;  // Windows counts double-clicks by the user's settings
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance_;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The program's own icon (resource 1 of straight-four.rc.in), at the sizes the title
  // bar and the task switcher want; absent from a build without resources, which then
  // shows Windows' default.
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  window_class.lpszClassName = kClassName;
  if (!RegisterClassExW(&window_class)) Fail("cannot register the window class");
  class_registered_ = true;

  SIZE first{};
  if (!OuterSize(kDefaultDpi, {1, 1}, first)) Fail("cannot size the window");
  window_ = CreateWindowExW(kExStyle, kClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            first.cx, first.cy, nullptr, nullptr, instance_, this);
  if (!window_) Fail("cannot create the window");
  picture_dc_ = CreateCompatibleDC(nullptr);
  if (!picture_dc_) Fail("cannot create a drawing context");
  picture_dc_original_ = GetCurrentObject(picture_dc_, OBJ_BITMAP);
  compositor_paces_ = CompositionEnabled();
  system_.SetMessageOwner(window_);
}

void Win32Platform::Connect() {
  Create();
}

double Win32Platform::Dpi() {
  return DpiOf(window_);
}

std::optional<ScreenRoom> Win32Platform::Room() {
  // The work area of the window's monitor (the screen less the taskbar), and the frame
  // Windows puts around the client area at that monitor's density.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
    return std::nullopt;
  SIZE frame{};
  if (!OuterSize(DpiOf(window_), {0, 0}, frame)) return std::nullopt;
  return ScreenRoom{
      {monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top},
      {frame.cx, frame.cy}};
}

void Win32Platform::Open(std::string_view title, int width, int height, std::uint32_t background,
                         PlatformEvents& events) {
  events_ = &events;
  SetWindowTextW(window_, FromUtf8(std::string(title)).c_str());
  SIZE size{};
  if (!OuterSize(DpiOf(window_), {width, height}, size)) Fail("cannot size the window");
  SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Until the viewer's first paint, Windows erases the client area with the class's
  // brush: the plain background, never a flash of white.
  background_brush_ = CreateSolidBrush(ColourOf(background));
  SetClassLongPtrW(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(background_brush_));
  ShowWindow(window_, show_command_);
  SetForegroundWindow(window_);
  SetFocus(window_);
  UpdateWindow(window_);   // the border and the plain background before the first frame
  ReportScreenPosition();  // where showing it did not move it, nothing has told it yet
}

void Win32Platform::SetClientSize(int width, int height) {
  const UINT dpi = DpiOf(window_);
  SIZE size{};
  if (suggested_) {
    // Moved to a monitor of another density: Windows' suggested place keeps the window
    // under the pointer; its size is ours, exact.
    size = {suggested_->right - suggested_->left, suggested_->bottom - suggested_->top};
    OuterSize(dpi, {width, height}, size);  // if Windows cannot say, its suggestion stands
    SetWindowPos(window_, nullptr, suggested_->left, suggested_->top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (OuterSize(dpi, {width, height}, size)) {
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32Platform::SetFullScreen(bool on) {
  if (on == full_screen_) return;
  full_screen_ = on;
  if (on) {
    // A window without a frame the size of its monitor: what Windows' own programs do.
    before_full_screen_.length = sizeof before_full_screen_;
    GetWindowPlacement(window_, &before_full_screen_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& r = monitor.rcMonitor;
    SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, kStyle | WS_VISIBLE);
    SetWindowPlacement(window_, &before_full_screen_);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  RECT client{};
  GetClientRect(window_, &client);
  events_->Resized(client.right - client.left, client.bottom - client.top, on);
  InvalidateRect(window_, nullptr, FALSE);
}

PlatformPicture Win32Platform::TakePicture(const DecodedFrame& frame, int width, int height) {
  if (width <= 0 || height <= 0 ||
      frame.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw WindowError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels came with " + std::to_string(frame.pixels.size()));
  // A DIB section: showing it is one BitBlt, with no conversion.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, like the decoded rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB is BI_RGB's 32-bit layout
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) Fail("cannot make a bitmap for a picture");
  // 32-bit rows need no padding: the DIB's rows are the picture's, end to end.
  std::memcpy(bits, frame.pixels.data(), frame.pixels.size() * sizeof frame.pixels[0]);
  return pictures_.Add({bitmap, width, height});
}

void Win32Platform::DropPicture(PlatformPicture picture) {
  if (const auto taken = pictures_.Remove(picture)) DeleteObject(taken->bitmap);
}

HDC Win32Platform::WindowDc() {
  return paint_dc_ ? paint_dc_ : GetDC(window_);
}

void Win32Platform::FillRect(std::uint32_t colour, const Rect& r) {
  HDC dc = WindowDc();
  // SetDCBrushColor with the stock DC brush: no brush objects to make and free.
  SetDCBrushColor(dc, ColourOf(colour));
  const RECT rect{r.x, r.y, r.x + r.width, r.y + r.height};
  ::FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  if (dc != paint_dc_) ReleaseDC(window_, dc);
}

void Win32Platform::DrawPicture(PlatformPicture picture, int x, int y, int scale) {
  const Picture& p = pictures_.At(picture);
  HDC dc = WindowDc();
  SelectObject(picture_dc_, p.bitmap);
  if (scale == 1) {
    BitBlt(dc, x, y, p.width, p.height, picture_dc_, 0, 0, SRCCOPY);
  } else {
    // Each picture pixel copied whole into its block, never blended with its
    // neighbours; nothing scaled is kept.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, p.width * scale, p.height * scale, picture_dc_, 0, 0, p.width, p.height,
               SRCCOPY);
  }
  if (dc != paint_dc_) ReleaseDC(window_, dc);
}

void Win32Platform::PresentPicture(PlatformPicture picture, int x, int y, int scale) {
  DrawPicture(picture, x, y, scale);  // GDI has no way to wait for the scan-out
}

void Win32Platform::Flush() {
  GdiFlush();  // drawn now, not when GDI's batch next fills up
  // Where the system copies a window's pixels to the screen only when the program next
  // looks at its queue (Wine does, into the X server), a frame drawn now would wait for
  // Delay's pump, by when the next one may already be drawn over it. So look at once,
  // for a message nobody posts: nothing is taken from the queue, and input sent from
  // another thread meanwhile is kept for the pump.
  MSG none;
  PeekMessageW(&none, nullptr, kNeverPosted, kNeverPosted, PM_NOREMOVE);
}

std::chrono::nanoseconds Win32Platform::RefreshPeriod() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
    return std::chrono::nanoseconds(1'000'000'000 / mode.dmDisplayFrequency);
  return kAssumedRefreshPeriod;
}

bool Win32Platform::AwaitRefresh(std::chrono::steady_clock::time_point deadline) {
  // Not DwmFlush, which can block well past the deadline on a window the compositor
  // is not drawing: the compositor's own timing says when its next refresh comes.
  // Without it, a refresh period from now.
  std::optional<std::chrono::nanoseconds> until;
  DWM_TIMING_INFO timing{};
  timing.cbSize = sizeof timing;
  LARGE_INTEGER now, frequency;
  // The whole composition's timing: from Windows 8.1 on, a window's own is refused.
  if (SUCCEEDED(Dwm().timing_info(nullptr, &timing)) && QueryPerformanceCounter(&now) &&
      QueryPerformanceFrequency(&frequency)) {
    until =
        UntilNextRefresh(now.QuadPart, static_cast<std::int64_t>(timing.qpcVBlank),
                         static_cast<std::int64_t>(timing.qpcRefreshPeriod), frequency.QuadPart);
  }
  return SleepToRefresh(system_.Clock(), until.value_or(RefreshPeriod()), deadline);
}

void Win32Platform::PumpEvents() {
  input_.Release(*events_);  // first what arrived between pumps, in its order
  struct HoldAgain {
    MessageInput& input;
    ~HoldAgain() { input.Hold(); }
  } hold_again{input_};
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);  // key presses into WM_CHAR
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK Win32Platform::WindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || self->window_ != window || !self->events_)
    return DefWindowProcW(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

LRESULT Win32Platform::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (input_.Handle(window_, message, wparam, lparam)) return 0;
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel; erasing first would flicker
    case WM_CLOSE:
      events_->CloseRequested();  // the window goes when the unwinding reaches its owner
      return 0;
    case WM_ENDSESSION:
      if (wparam) events_->CloseRequested();
      return 0;
    case WM_WINDOWPOSCHANGED:
      // Every change of place, size, frame (full screen) or showing comes through here,
      // whoever made it: the user's drag, the window manager, SetWindowPos.
      ReportScreenPosition();
      return DefWindowProcW(window_, message, wparam, lparam);  // WM_MOVE and WM_SIZE
    case WM_DISPLAYCHANGE:
      // The monitors rearranged or set to another size: the window's monitor may now
      // start elsewhere, with the window left where it was.
      ReportScreenPosition();
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case kGetDpiScaledSize:
      return OnGetDpiScaledSize(LOWORD(wparam), *reinterpret_cast<SIZE*>(lparam));
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void Win32Platform::ReportScreenPosition() {
  // A minimized window is parked far off the screen, and a hidden one shows nothing:
  // neither has a place worth weaving a picture for.
  if (!IsWindowVisible(window_) || IsIconic(window_)) return;
  POINT origin{0, 0};
  if (!ClientToScreen(window_, &origin)) return;
  // Counted from the top-left of the monitor the window is on (the one with most of
  // it): a 3D screen's rows are its own, and a second monitor may sit at any offset,
  // odd ones too, in the desktop that spans them all.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    origin.x -= monitor.rcMonitor.left;
    origin.y -= monitor.rcMonitor.top;
  }
  if (screen_position_ && screen_position_->x == origin.x && screen_position_->y == origin.y)
    return;
  screen_position_ = origin;
  events_->ScreenPositionChanged(origin.x, origin.y);
}

void Win32Platform::OnPaint() {
  PAINTSTRUCT paint;
  paint_dc_ = BeginPaint(window_, &paint);
  events_->Damaged();
  EndPaint(window_, &paint);
  paint_dc_ = nullptr;
}

void Win32Platform::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // Moved to a monitor of another density, or the density changed under us; the viewer
  // answers with SetClientSize, which puts the window where Windows suggests.
  suggested_ = suggested;
  events_->DensityChanged(dpi);
  suggested_.reset();
}

bool Win32Platform::OnGetDpiScaledSize(UINT dpi, SIZE& size) const {
  // Windows would scale the window by the ratio of the densities; at a whole-number
  // scale the client area grows by steps instead (1.5 times the density may be twice
  // the size). False leaves it to Windows.
  const ScreenSize client = events_->ClientSizeAt(dpi);
  return OuterSize(dpi, {client.width, client.height}, size);
}

bool Win32Platform::OuterSize(UINT dpi, SIZE client, SIZE& size) const {
  return WindowSizeFor(client, kStyle, kExStyle, dpi, size);
}

}  // namespace sf::win32
