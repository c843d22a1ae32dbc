// The keys the viewer itself answers (Viewer::FunctionKey), as the help and the keys
// panel name and explain them. They type no character, so the keyboard handler's table
// (input/keyboard.h) never holds them; this is their one list.
#pragma once

#include <span>
#include <string_view>

namespace sf {

struct ViewerKey {
  int number;              // the function key's number, as PlatformEvents::FunctionKey has it
  std::string_view name;   // as the help, the panel and the manual page name it
  std::string_view help;   // what it does
  std::string_view panel;  // what the keys panel says, where {mode} is the stereo mode now
};

std::span<const ViewerKey> ViewerKeys();

}  // namespace sf
