// The keyboard commands: each leaves a command code for the next pass, except
// Escape, which ends the program at once.
#pragma once

#include <optional>
#include <string_view>

#include "engine/animation_state.h"

namespace sf {

inline constexpr int kEscape = 27;  // the character Escape types

// A command key: what it does and how the help names and explains it. The handler, the
// keys panel, --help and the viewer's "a command key hides the panel" all read this one
// table, so a key added here is a key everywhere.
struct CommandKey {
  std::string_view characters;  // every character that gives the command (8-bit codes)
  std::optional<int> command;   // the code it leaves in n; none: it quits at once
  std::string_view term;        // the keys as the help names them
  std::string_view help;        // what it does
  std::string_view panel = {};  // what the keys panel says instead, where it says less
};

inline constexpr CommandKey kCommandKeys[] = {
    // "," is the unshifted "+" key's neighbour, so no Shift is needed to run forward.
    {"+,", kRunForward, "+ or ,", "run forward"},
    {"-", kRunBackward, "-", "run backward"},
    {"* .", kStepAhead, "* space .", "stop; when stopped, step one frame ahead"},  // with space
    {"/", kStepBack, "/", "stop; when stopped, step one frame back"},
    {"\x1b", std::nullopt, "Escape", "quit, in full screen too", "quit"},  // kEscape
};

// The command key that types `code` (an 8-bit character code), or null for a code that
// is no command.
const CommandKey* CommandKeyFor(int code);

// A typed character, as its code in the 8-bit character set: its command key acts, and
// every other code does nothing.
void Picture1_KeyPress(AnimationState& s, int KeyAscii);

}  // namespace sf
