// The system on Windows: the settings file in the roaming application data folder,
// files read through Windows' own calls, messages in message boxes (a windowed program
// has no console), and a clock that wakes within a millisecond of its deadline.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "window/system.h"
#include "window/win32/precise_clock.h"

namespace sf::win32 {

class Win32System final : public System {
 public:
  CountClock& Clock() override;
  std::optional<std::string> SettingsPath() override;
  FileText ReadFile(const std::string& path, std::size_t longest) override;
  void Tell(std::string_view text, Message kind) override;
  bool TellsInProportionalFont() const override { return true; }

  // The window message boxes belong to while it exists, so that they stay above it and
  // it takes no input until they are closed; none before it is made.
  void SetMessageOwner(HWND window) { owner_ = window; }

 private:
  std::optional<PreciseCountClock> clock_;  // made when first asked for: it may fail
  HWND owner_ = nullptr;
};

}  // namespace sf::win32
