// Character keys to command codes. Commands are not queued: a later key overwrites
// one that no pass has consumed yet.
#include "input/keyboard.h"

#include "engine/quit.h"

namespace sf {

const CommandKey* CommandKeyFor(int code) {
  // Outside the 8-bit set no code is a key; a char would wrap it onto one.
  if (code < 0 || code > 0xFF) return nullptr;
  for (const CommandKey& key : kCommandKeys) {
    if (key.characters.find(static_cast<char>(code)) != std::string_view::npos) return &key;
  }
  return nullptr;
}

void Picture1_KeyPress(AnimationState& s, int KeyAscii) {
  const CommandKey* key = CommandKeyFor(KeyAscii);
  if (key == nullptr) return;
  if (!key->command) Quit();
  s.n = *key->command;
}

}  // namespace sf
