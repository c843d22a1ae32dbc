// straight-four: the viewer's entry point on Linux. Reads the few options, opens the
// window, hands it to the frame loop and turns the way the program ended into an exit
// code and a message.
#include <cstdio>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/animation_state.h"
#include "engine/form_activate.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/x11/termination.h"
#include "window/x11/x11_window.h"

int main(int argc, char** argv) {
  sf::CatchTerminationSignals();  // before anything else, so no signal finds us unready

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = sf::ParseCommandLine(args);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "%s\n", sf::UsageErrorText(*error).c_str());
    return sf::kExitUsage;
  }
  const sf::CommandLine& options = std::get<sf::CommandLine>(parsed);
  if (options.help || options.version) {
    std::fputs((options.help ? sf::HelpText() : sf::VersionText() + "\n").c_str(), stdout);
    return 0;
  }

  sf::AnimationState state;  // outlives the window, whose handlers write it
  const sf::Ending ending = sf::RunToEnd([&] {
    sf::X11Window window(state, {.scale = options.scale, .stereo = options.stereo});
    sf::Form_Activate(state, window);
  });
  if (!ending.message.empty()) std::fprintf(stderr, "%s\n", ending.message.c_str());
  return ending.exit_code;
}
