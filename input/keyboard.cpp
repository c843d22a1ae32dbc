// Character keys to command codes. Commands are not queued: a later key overwrites
// one that no pass has consumed yet.
#include "input/keyboard.h"

#include "engine/quit.h"

namespace sf {

void Picture1_KeyPress(AnimationState& s, int KeyAscii) {
  switch (KeyAscii) {
    case kEscape:
      Quit();
    case '-':
      s.n = kRunBackward;
      break;
    case '+':
    case ',':  // the unshifted "+" key's neighbour, so no Shift is needed to run forward
      s.n = kRunForward;
      break;
    case '/':
      s.n = kStepBack;
      break;
    case '*':
    case ' ':
    case '.':
      s.n = kStepAhead;
      break;
    default:
      break;
  }
}

}  // namespace sf
