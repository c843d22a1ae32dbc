// What the Wayland tests need to drive the real program in a real compositor: a
// headless sway of their own, in a private runtime folder so that tests side by side
// never meet, its window tree, its screen read back through grim, and a keyboard that
// lives as long as the test (a virtual keyboard made for each key would come and go, and
// the seat would lose presses while the program takes the new one).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/xharness/x_harness.h"

namespace sf::wayland_test {

using Clock = std::chrono::steady_clock;

// The program `name` on PATH, or nothing.
std::optional<std::string> FindProgram(const std::string& name);

// A window as sway's tree shows it, in the output's logical pixels.
struct SwayWindow {
  std::string name;   // the title
  std::string shell;  // "xdg_shell" for a native client, "xwayland" otherwise
  int x = 0, y = 0;   // the client area's top-left on the output
  int width = 0, height = 0;
};

// A picture read back from the screen, 0x00RRGGBB row by row, in device pixels.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

class Sway {
 public:
  // Starts sway headless with one output of `width` x `height`, no Xwayland; as root
  // in a user namespace of its own, which sway needs to run as root at all. Throws
  // std::runtime_error if it does not come up.
  Sway(int width = 1600, int height = 1000);
  ~Sway();  // asks sway to exit, kills it if it does not, and removes its folder
  Sway(const Sway&) = delete;
  Sway& operator=(const Sway&) = delete;

  // What a client of this sway needs in its environment: "NAME=value" entries, and
  // "DISPLAY" alone to remove it, so that nothing can reach an X server instead.
  std::vector<std::string> ClientEnvironment() const;
  const std::string& runtime_dir() const { return run_; }
  // The compositor's process and the keyboard's while it lives, each in a group of its
  // own and ended when the thread that made this Sway ends.
  std::vector<pid_t> Processes() const;

  // Runs `program` with `args` as a client and returns its standard output; throws
  // std::runtime_error if it fails.
  std::string Run(const std::string& program, const std::vector<std::string>& args) const;
  // swaymsg with `args` ("output HEADLESS-1 scale 2", say).
  std::string Message(const std::vector<std::string>& args) const;
  // The window whose app_id is `app_id`, looked for until `timeout`.
  std::optional<SwayWindow> FindWindow(const std::string& app_id,
                                       std::chrono::milliseconds timeout) const;
  // The same, once sway has placed it again at `width` (it does when the first buffer
  // gives the window its size); as last seen if it never comes to that width.
  std::optional<SwayWindow> FindPlacedWindow(const std::string& app_id, int width) const;
  // A rectangle of the screen given in the output's logical pixels, as grim takes it,
  // and read in its device pixels (twice as wide and high at scale 2).
  Screenshot Grab(int x, int y, int width, int height) const;

  // The keyboard: made here or at the first key, and kept until sway ends. Made before
  // the program starts, it is there when the program first looks at the seat.
  void KeepKeyboard();
  void Type(const std::string& text);        // characters, as wtype types them
  void PressKey(const std::string& keysym);  // a key by its keysym name ("Escape")

 private:
  std::string run_;  // the private XDG_RUNTIME_DIR
  std::string socket_;
  std::string ipc_socket_;
  std::unique_ptr<xharness::Process> sway_;
  std::unique_ptr<xharness::Process> keyboard_;
};

}  // namespace sf::wayland_test
