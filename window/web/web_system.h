// The system in a browser tab: the page's timers as the clock (each wait a promise the
// frame loop awaits through Asyncify), messages set on the page in a fixed-width font,
// and no files.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "window/system.h"

namespace sf {

class WebSystem final : public System {
 public:
  CountClock& Clock() override;
  // A page keeps no files.
  std::optional<std::string> SettingsPath() override { return std::nullopt; }
  FileText ReadFile(const std::string&, std::size_t) override { return {}; }
  void Tell(std::string_view text, Message kind) override;
  bool TellsInProportionalFont() const override;

  // Whether anything was told, which the page keeps in place of the picture at the end.
  bool told() const { return told_; }

 private:
  bool told_ = false;
};

// Whole milliseconds from now to `deadline`, rounded up: the page's timers wake no
// earlier than asked, so a wait on them never ends before its deadline.
double MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace sf
