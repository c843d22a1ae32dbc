// How the program's end becomes an exit code and a message: the same on every system,
// so that only the way a message reaches the user (stderr, a message box) differs.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "window/exit_codes.h"

namespace sf {

// The window could not be made or was lost: no display, a display we cannot draw on,
// the window destroyed by another program. what() is one line for the user.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Ending {
  int exit_code = kExitQuit;
  std::string message;  // one line without its newline, "straight-four: ..."; empty on a quit
};

// Runs `program` (which opens the window and runs the frame loop) and tells how it
// ended: a Quit is exit code 0 and no message; any error (a corrupt built-in frame,
// no display, no memory) exit code 1 and one line saying what failed.
Ending RunToEnd(const std::function<void()>& program);

}  // namespace sf
