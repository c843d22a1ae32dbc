// The system on Linux, for any of its window systems (X11 today, Wayland next): the
// XDG settings file, files read without ever waiting on a pipe, messages on standard
// output and error, and a clock that sleeps. Includes no window system's headers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "window/system.h"

namespace sf {

class PosixSystem final : public System {
 public:
  CountClock& Clock() override;
  // $XDG_CONFIG_HOME/straight-four/straight-four.conf, or under ~/.config.
  std::optional<std::string> SettingsPath() override;
  FileText ReadFile(const std::string& path, std::size_t longest) override;
  // Help and the version on standard output, warnings and errors on standard error.
  void Tell(std::string_view text, Message kind) override;
  bool TellsInProportionalFont() const override { return false; }
};

}  // namespace sf
