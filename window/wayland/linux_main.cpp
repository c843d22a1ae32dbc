// straight-four on Linux with both window systems: the shared viewer on Wayland or X11
// (window/wayland/backend_choice.h says which) and the POSIX system.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "window/command_line.h"
#include "window/exit_codes.h"
#include "window/posix/posix_system.h"
#include "window/posix/termination.h"
#include "window/viewer.h"
#include "window/wayland/backend_choice.h"
#include "window/wayland/linux_platform.h"

int main(int argc, char** argv) {
  sf::CatchTerminationSignals();  // before anything else, so no signal finds us unready

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  sf::PosixSystem system;
  const sf::BackendArguments taken = sf::TakeBackendOption(args, std::getenv(sf::kBackendVariable));
  if (!taken.error.empty()) {
    system.Tell(sf::UsageErrorText(taken.error), sf::System::Message::kError);
    return sf::kExitUsage;
  }
  sf::LinuxPlatform platform(taken.backend, system);
  return sf::RunViewer(platform, system, taken.rest, sf::OptionForm::kLinuxCommandLine);
}
