// Moves another program's window as a user's drag would, for wine_test: under Wine with
// no window manager there is no one else to move it. Run under Wine in the program's
// session:
//   window-mover TITLE DX DY
// moves the top-level window titled TITLE by DX, DY pixels. Exit code 1 if no such
// window shows within 10 s or it cannot be moved.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window/win32/arguments.h"

int main() {
  const std::vector<std::string> args = sf::win32::ArgumentsOf(GetCommandLineW());
  if (args.size() != 3) {
    std::printf("usage: window-mover TITLE DX DY\n");
    return 2;
  }
  const std::wstring title = sf::win32::FromUtf8(args[0]);
  HWND window = nullptr;
  for (int tries = 0; tries < 1000 && !window; ++tries) {
    window = FindWindowW(nullptr, title.c_str());
    if (!window) Sleep(10);
  }
  RECT place{};
  if (!window || !GetWindowRect(window, &place)) {
    std::printf("no window \"%s\"\n", args[0].c_str());
    return 1;
  }
  const int dx = std::atoi(args[1].c_str()), dy = std::atoi(args[2].c_str());
  // Sent to the window's own thread, which does it when it next looks at its queue.
  if (!SetWindowPos(window, nullptr, place.left + dx, place.top + dy, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    std::printf("cannot move it (Windows error %lu)\n", GetLastError());
    return 1;
  }
  return 0;
}
