// straight-four for Windows. Everything it has to say goes to a message box: a windowed
// program has no console to print to.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "window/viewer.h"
#include "window/win32/arguments.h"
#include "window/win32/dpi.h"
#include "window/win32/system_library.h"
#include "window/win32/win32_platform.h"
#include "window/win32/win32_system.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  // Before anything can load a DLL: none from the program's folder or the current one.
  sf::win32::SearchSystemFolderOnly();
  // Before the first window, a message box's included, so that it is drawn sharply.
  sf::win32::BecomeDpiAware();

  const std::vector<std::string> words = sf::win32::ArgumentsOf(GetCommandLineW());
  const std::vector<std::string_view> args(words.begin(), words.end());
  sf::win32::Win32System system;
  sf::win32::Win32Platform platform(instance, show_command, system);
  return sf::RunViewer(platform, system, args);
}
