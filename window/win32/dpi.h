// The screen's density on Windows. The per-monitor calls arrived piecemeal (Windows
// 8.1, 10 1607, 10 1703), so they are looked up by name: the program still starts on
// Windows 7, where it falls back to the one density of the whole desktop.
#pragma once

#include <windows.h>

namespace sf::win32 {

inline constexpr UINT kDefaultDpi = 96;  // what Windows calls 100%

// Tells Windows that the program draws at each monitor's own density (per-monitor
// version 2), or as near to that as this Windows knows, so that Windows never stretches
// its window into a blur. The manifest says the same; Wine may not read it. Call it
// before any window, a message box's included, is made.
void BecomeDpiAware();

// The dots per inch of the monitor `window` is on (of the desktop, before Windows 8.1).
UINT DpiOf(HWND window);

// The outer size of a window with `style` and `ex_style` and no menu whose client area
// is `client` pixels, on a monitor of `dpi`. Throws nothing; false if Windows refuses.
bool WindowSizeFor(SIZE client, DWORD style, DWORD ex_style, UINT dpi, SIZE& window);

}  // namespace sf::win32
