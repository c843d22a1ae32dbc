// straight-four for Windows: open the window, run the frame loop until the user quits.
// A GUI program has no console, so a failure's one line goes to a message box.
#include <windows.h>

#include <string>

#include "engine/animation_state.h"
#include "engine/form_activate.h"
#include "window/ending.h"
#include "window/win32/dpi.h"
#include "window/win32/precise_clock.h"
#include "window/win32/win32_window.h"

namespace {

std::wstring FromUtf8(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length : 0);
  return wide;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  // Before the first window, a message box's included, so that it is drawn sharply.
  sf::win32::BecomeDpiAware();
  const sf::Ending ending = sf::RunToEnd([&] {
    sf::AnimationState state;
    sf::win32::PreciseCountClock clock;
    sf::win32::Win32Window window(instance, state, clock, {});
    window.Show(show_command);
    sf::Form_Activate(state, window, clock);
  });
  if (!ending.message.empty()) {
    MessageBoxW(nullptr, FromUtf8(ending.message).c_str(), L"straight-four", MB_OK | MB_ICONERROR);
  }
  return ending.exit_code;
}
