// The keys the viewer itself answers (Viewer::FunctionKey, Viewer::NavigationKeyPressed),
// as the help and the keys panel name and explain them. They type no character, so the
// keyboard handler's table (input/keyboard.h) never holds them; this is their one list,
// and the viewer acts on a key by what its row here says.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "window/platform.h"

namespace sf {

// The function keys the viewer answers, by number.
inline constexpr int kKeysPanelKey = 1;    // F1
inline constexpr int kNextStereoKey = 2;   // F2, Shift+F2 back
inline constexpr int kSwapEyesKey = 3;     // F3
inline constexpr int kFullScreenKey = 11;  // F11

enum class ViewerAction {
  kKeysPanel,
  kStereoMode,  // `amount` modes on in F2's order (negative: back), round the end
  kSwapEyes,
  kConvergence,  // `amount` frame pixels nearer (negative: farther), stopping at the limits
  kDefaultConvergence,
  kFullScreen,
};

struct ViewerKey {
  int function;              // the function key's number (1 for F1), or 0 for...
  NavigationKey navigation;  // ...this key, where `function` is 0
  bool shift;                // with Shift held
  ViewerAction action;
  int amount;              // how far kStereoMode and kConvergence go
  std::string_view name;   // as the help, the panel and the manual page name it: one word
  std::string_view help;   // what it does
  std::string_view panel;  // what the keys panel says
};

std::span<const ViewerKey> ViewerKeys();

// The row for a function key (`function` 1 to 24) or a navigation key, Shift held or
// not. A key with no row of its own for Shift acts as without it; nothing for a key the
// viewer does not answer.
std::optional<ViewerKey> ViewerKeyFor(int function, bool shift);
std::optional<ViewerKey> ViewerKeyFor(NavigationKey key, bool shift);

}  // namespace sf
