// straight-four on Linux: the shared viewer on the X11 platform and the POSIX system.
#include <string_view>
#include <vector>

#include "window/posix/posix_system.h"
#include "window/posix/termination.h"
#include "window/viewer.h"
#include "window/x11/x11_platform.h"

int main(int argc, char** argv) {
  sf::CatchTerminationSignals();  // before anything else, so no signal finds us unready

  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  sf::PosixSystem system;
  sf::X11Platform platform;
  return sf::RunViewer(platform, system, args);
}
