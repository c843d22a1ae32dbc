// A test double of the window contract: it delivers chosen events at chosen pumps
// through the real dispatch and records every call the engine makes, in order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/animation_state.h"
#include "engine/window_port.h"
#include "input/keyboard.h"
#include "window/event.h"

namespace sf {

class ScriptedWindow : public WindowPort {
 public:
  explicit ScriptedWindow(AnimationState& state) : state_(state) {
    for (int i = 0; i < kFrameCount; ++i)
      pictures_[i].holder = i + 1;
  }

  // Events for pump number `pump` (the first pump is 1), dispatched in order.
  void At(int pump, std::vector<Event> events) { script_[pump] = std::move(events); }

  const Picture& HolderPicture(int holder) override {
    log.push_back("H" + std::to_string(holder));
    return pictures_[holder - 1];
  }

  void ShowFrame(const Picture& picture) override {
    shown.push_back(picture.holder - 1);
    log.push_back("S" + std::to_string(picture.holder - 1));
  }

  void PumpEvents() override {
    ++pumps;
    log.push_back("P");
    const auto it = script_.find(pumps);
    if (it == script_.end()) return;
    for (const Event& event : it->second) {
      Dispatch(event, state_);
      ++dispatched;
    }
  }

  int pumps = 0;
  int dispatched = 0;            // events whose handler returned
  std::vector<int> shown;        // frame index of every ShowFrame
  std::vector<std::string> log;  // H<holder>, S<frame>, P, in call order

 private:
  AnimationState& state_;
  Picture pictures_[kFrameCount];
  std::map<int, std::vector<Event>> script_;
};

inline Event Key(int code) {
  return {.kind = Event::Kind::kCharacter, .key_ascii = code};
}
inline Event Click() {
  return {.kind = Event::Kind::kClick};
}
inline Event DoubleClick() {
  return {.kind = Event::Kind::kDoubleClick};
}
inline Event Move(float x, float y) {
  return {.kind = Event::Kind::kPointerMove, .x = x, .y = y};
}

}  // namespace sf
