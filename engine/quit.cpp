// Quit unwinds to main instead of calling exit(), so every destructor on the way
// releases its resources and tests can watch the program end.
#include "engine/quit.h"

namespace sf {

void Quit() {
  throw QuitRequested{};
}

}  // namespace sf
