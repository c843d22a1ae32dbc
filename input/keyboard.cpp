// Character keys to command codes. Commands are not queued: a later key overwrites
// one that no pass has consumed yet.
#include "input/keyboard.h"

#include "window/window.h"

namespace sf {

void Picture1_KeyPress(AnimationState& s, int KeyAscii) {
  switch (KeyAscii) {
    case 27:  // Escape
      Quit();
    case '-':
      s.n = -1;
      break;
    case '+':
    case ',':  // the unshifted "+" key's neighbour, so no Shift is needed to run forward
      s.n = 3;
      break;
    case '/':
      s.n = -2;
      break;
    case '*':
    case ' ':
    case '.':
      s.n = 2;
      break;
    default:
      break;
  }
}

}  // namespace sf
