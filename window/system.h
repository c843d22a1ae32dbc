// What the program needs from its system besides a window: the clock it waits on, the
// user's settings file, and a way to tell the user something. Apart from the window's
// contract (window/platform.h) so that two window systems on one operating system
// share one (X11 and Wayland on Linux both use window/posix/), and so that --help and
// a bad option are told with no window system there at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/delay.h"

namespace sf {

// What reading a file found: its first bytes, or why there are none.
struct FileText {
  enum class State {
    kRead,
    kMissing,     // no such file: nothing to say
    kUnreadable,  // there, but it cannot be opened or read; `reason` says why
    kNotAFile,    // a folder, a pipe or a device: not opened, or not read
  };
  State state = State::kMissing;
  std::string text;    // kRead: the first bytes, at most as many as asked for
  bool cut = false;    // kRead: the file goes on past them
  std::string reason;  // kUnreadable: the system's words, e.g. "Permission denied"
};

class System {
 public:
  virtual ~System() = default;

  // The clock the loop's counts wait on: the most precise sleep the system has. May
  // throw WindowError where making it can fail: it is first asked for as the viewer
  // starts, where a failure ends the program with its message.
  virtual CountClock& Clock() = 0;

  // Where the user's settings file is on this system, if it has one; nothing if the
  // system keeps no files for the program.
  virtual std::optional<std::string> SettingsPath() = 0;
  // The first `longest` bytes of the regular file at `path`, and whether it is longer.
  // Never waits on what is not a regular file (a named pipe with no writer, say).
  virtual FileText ReadFile(const std::string& path, std::size_t longest) = 0;

  // Tells the user one thing: help or the version, a warning, or an error. Standard
  // output or error in a terminal, a message box on a desktop without one, a line on a
  // page.
  enum class Message { kInformation, kWarning, kError };
  virtual void Tell(std::string_view text, Message kind) = 0;
  // Whether Tell's text is set in a proportional font, where spaces line nothing up.
  virtual bool TellsInProportionalFont() const = 0;
};

}  // namespace sf
