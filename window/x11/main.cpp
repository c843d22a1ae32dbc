// straight-four: the viewer's entry point on Linux. Opens the window, hands it to the
// frame loop and turns the way the program ended into an exit code and a message.
#include <cstdio>

#include "engine/animation_state.h"
#include "engine/form_activate.h"
#include "window/ending.h"
#include "window/x11/termination.h"
#include "window/x11/x11_window.h"

int main() {
  sf::CatchTerminationSignals();  // before anything else, so no signal finds us unready
  sf::AnimationState state;       // outlives the window, whose handlers write it
  const sf::Ending ending = sf::RunToEnd([&state] {
    sf::X11Window window(state);
    sf::Form_Activate(state, window);
  });
  if (!ending.message.empty()) std::fprintf(stderr, "%s\n", ending.message.c_str());
  return ending.exit_code;
}
