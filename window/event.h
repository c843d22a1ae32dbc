// The one small event type the input rules (window/input_router.h) make of the input
// they are given, and the dispatch that hands it to the input handlers.
#pragma once

namespace sf {

struct AnimationState;

struct Event {
  enum class Kind {
    kCharacter,    // a typed character, as its code in the 8-bit character set
    kClick,        // a click of the primary button on the viewport
    kDoubleClick,  // the second press of a double-click (its first click came as kClick)
    kPointerMove,  // the pointer moved; x and y are in viewport units
  };

  Kind kind = Kind::kCharacter;
  int key_ascii = 0;  // kCharacter
  int button = 0;     // kPointerMove: buttons held, as the handler's Button code
  int shift = 0;      // kPointerMove: modifier keys held, as the handler's Shift code
  float x = 0.0f;     // kPointerMove
  float y = 0.0f;     // kPointerMove
};

// Calls the handler that `event` belongs to. May not return: Escape and a
// double-click Quit().
void Dispatch(const Event& event, AnimationState& state);

}  // namespace sf
