// straight-four: the viewer's entry point on Linux. Opens the window, hands it to the
// frame loop and turns every way the program can end into an exit code: 0 when the user
// quits, 1 with one line on stderr when the display or a built-in frame fails us.
#include <cstdio>
#include <exception>

#include "engine/animation_state.h"
#include "engine/delay.h"
#include "engine/form_activate.h"
#include "window/frames/builtin_frames.h"
#include "window/sdl/sdl_window.h"
#include "window/window.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "straight-four: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  try {
    sf::AnimationState state;  // outlives the window, whose handlers write it
    sf::SdlWindow window(state);
    sf::Form_Activate(state, window, [] { return sf::CountPace::Calibrate(); });
  } catch (const sf::QuitRequested&) {
    return 0;  // the window is already closed: its destructor ran on the way here
  } catch (const sf::FrameError& error) {
    return Fail(error.what());  // names the frame, e.g. "Image7: ..."
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}
