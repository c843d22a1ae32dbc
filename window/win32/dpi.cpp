// Each call tries the newest way first and falls back quietly: a missing function only
// means an older Windows, never an error the user should see.
#include "window/win32/dpi.h"

#include <cstdint>

#include "window/win32/system_library.h"

namespace sf::win32 {
namespace {

// As the Windows headers define them; spelled out because the mingw-w64 headers hide
// them behind the Windows version the program is built for, which is older.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-4));
constexpr int kProcessPerMonitorDpiAware = 2;  // PROCESS_PER_MONITOR_DPI_AWARE
constexpr int kEffectiveDpi = 0;               // MDT_EFFECTIVE_DPI

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDpiAwareFn = BOOL(WINAPI*)();
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// What this Windows offers, looked up once. shcore.dll is Windows 8.1's and later.
struct DpiFunctions {
  SetProcessDpiAwarenessContextFn set_awareness_context = nullptr;  // 10 1703
  SetProcessDpiAwarenessFn set_awareness = nullptr;                 // 8.1, shcore
  SetProcessDpiAwareFn set_aware = nullptr;                         // Vista
  GetDpiForWindowFn dpi_for_window = nullptr;                       // 10 1607
  GetDpiForMonitorFn dpi_for_monitor = nullptr;                     // 8.1, shcore
  AdjustWindowRectExForDpiFn adjust_for_dpi = nullptr;              // 10 1607
};

const DpiFunctions& Functions() {
  static const DpiFunctions functions = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const HMODULE shcore = LoadSystemLibrary(L"shcore.dll");
    DpiFunctions f;
    f.set_awareness_context =
        FunctionIn<SetProcessDpiAwarenessContextFn>(user32, "SetProcessDpiAwarenessContext");
    f.set_awareness = FunctionIn<SetProcessDpiAwarenessFn>(shcore, "SetProcessDpiAwareness");
    f.set_aware = FunctionIn<SetProcessDpiAwareFn>(user32, "SetProcessDPIAware");
    f.dpi_for_window = FunctionIn<GetDpiForWindowFn>(user32, "GetDpiForWindow");
    f.dpi_for_monitor = FunctionIn<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor");
    f.adjust_for_dpi = FunctionIn<AdjustWindowRectExForDpiFn>(user32, "AdjustWindowRectExForDpi");
    return f;
  }();
  return functions;
}

}  // namespace

void BecomeDpiAware() {
  const DpiFunctions& f = Functions();
  // Access denied means the awareness is already set (by the manifest), and can no
  // longer change: nothing older should be tried over it.
  if (f.set_awareness_context) {
    if (f.set_awareness_context(kPerMonitorAwareV2) || GetLastError() == ERROR_ACCESS_DENIED)
      return;
  }
  if (f.set_awareness) {
    const HRESULT result = f.set_awareness(kProcessPerMonitorDpiAware);
    if (SUCCEEDED(result) || result == E_ACCESSDENIED) return;
  }
  if (f.set_aware) f.set_aware();  // the desktop's one density, from Vista on
}

UINT DpiOf(HWND window) {
  const DpiFunctions& f = Functions();
  if (f.dpi_for_window) {
    if (const UINT dpi = f.dpi_for_window(window); dpi != 0) return dpi;
  }
  if (f.dpi_for_monitor) {
    UINT x = 0, y = 0;
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (SUCCEEDED(f.dpi_for_monitor(monitor, kEffectiveDpi, &x, &y)) && x != 0) return x;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

bool WindowSizeFor(SIZE client, DWORD style, DWORD ex_style, UINT dpi, SIZE& window) {
  RECT rect{0, 0, client.cx, client.cy};
  const DpiFunctions& f = Functions();
  // Without the call for a given density, the frame is the desktop's: right for the
  // only density Windows 7 and 8 let a window have.
  const BOOL adjusted = f.adjust_for_dpi ? f.adjust_for_dpi(&rect, style, FALSE, ex_style, dpi)
                                         : AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  if (!adjusted) return false;
  window = {rect.right - rect.left, rect.bottom - rect.top};
  return true;
}

}  // namespace sf::win32
