// Our one event type into the handlers, shared by every backend.
#include "engine/animation_state.h"
#include "input/keyboard.h"
#include "input/pointer.h"
#include "window/event.h"

namespace sf {

void Dispatch(const Event& event, AnimationState& state) {
  switch (event.kind) {
    case Event::Kind::kCharacter:
      Picture1_KeyPress(state, event.key_ascii);
      break;
    case Event::Kind::kClick:
      Picture1_Click(state);
      break;
    case Event::Kind::kDoubleClick:
      Picture1_DblClick();
    case Event::Kind::kPointerMove:
      Picture1_MouseMove(state, event.button, event.shift, event.x, event.y);
      break;
  }
}

}  // namespace sf
