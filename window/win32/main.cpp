// straight-four for Windows: read the few options, open the window, run the frame loop
// until the user quits.
//
// A GUI program has no console, so everything it has to say (--help, --version, a bad
// option, a failure) goes to a message box. Even started from a console it does not
// print there: cmd.exe does not wait for a GUI program, so the text would land after
// the next prompt, mixed with whatever the user types.
#include <windows.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/animation_state.h"
#include "engine/form_activate.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/win32/arguments.h"
#include "window/win32/dpi.h"
#include "window/win32/precise_clock.h"
#include "window/win32/system_library.h"
#include "window/win32/win32_window.h"

namespace {

void Tell(const std::string& text, UINT icon) {
  MessageBoxW(nullptr, sf::win32::FromUtf8(text).c_str(), L"straight-four", MB_OK | icon);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  // Before anything can load a DLL: none from the program's folder or the current one.
  sf::win32::SearchSystemFolderOnly();
  // Before the first window, a message box's included, so that it is drawn sharply.
  sf::win32::BecomeDpiAware();

  const std::vector<std::string> words = sf::win32::ArgumentsOf(GetCommandLineW());
  const std::vector<std::string_view> args(words.begin(), words.end());
  const auto parsed = sf::ParseCommandLine(args);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    Tell(sf::UsageErrorText(*error), MB_ICONERROR);
    return sf::kExitUsage;
  }
  const sf::CommandLine& options = std::get<sf::CommandLine>(parsed);
  if (options.help || options.version) {
    // A message box's font is proportional: the help laid out for it, not in columns.
    Tell(options.help ? sf::HelpText(sf::HelpLayout::kProportional) : sf::VersionText(),
         MB_ICONINFORMATION);
    return 0;
  }

  const sf::Ending ending = sf::RunToEnd([&] {
    sf::AnimationState state;
    sf::win32::PreciseCountClock clock;
    sf::win32::Win32Window window(instance, state, clock,
                                  {.scale = options.scale, .stereo = options.stereo});
    window.Show(show_command);
    sf::Form_Activate(state, window, clock);
  });
  if (!ending.message.empty()) Tell(ending.message, MB_ICONERROR);
  return ending.exit_code;
}
