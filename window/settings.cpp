// The settings file, parsed by hand: three keys do not need a library.
#include "window/settings.h"

#include <charconv>

#include "window/command_line.h"

namespace sf {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<bool> Flag(std::string_view value) {
  for (std::string_view yes : {"yes", "true", "on", "1"}) {
    if (value == yes) return true;
  }
  for (std::string_view no : {"no", "false", "off", "0"}) {
    if (value == no) return false;
  }
  return std::nullopt;
}

std::optional<int> Scale(std::string_view value) {
  return ParseScale(value);
}

}  // namespace

ReadSettings ParseSettings(std::string_view text, std::string_view name) {
  ReadSettings read;
  const std::string file = ShownValue(name, kLongestShownPath);
  int number = 0;
  const auto warn = [&](const std::string& what) {
    read.warnings.push_back(file + ":" + std::to_string(number) + ": " + what);
  };
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;

    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      warn("\"" + ShownValue(line) + "\" is not key = value; ignored");
      continue;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const std::string shown = "\"" + ShownValue(value) + "\"";
    if (key == "stereo") {
      read.settings.stereo = StereoModeNamed(value);
      if (!read.settings.stereo) {
        warn("stereo takes cross, parallel, anaglyph, left or right, not " + shown +
             "; using cross");
      }
    } else if (key == "scale") {
      read.settings.scale = Scale(value);
      if (!read.settings.scale) {
        warn("scale takes a whole number from 1 to " + std::to_string(kMaxScale) + ", not " +
             shown + "; using the screen's");
      }
    } else if (key == "fullscreen") {
      read.settings.fullscreen = Flag(value);
      if (!read.settings.fullscreen)
        warn("fullscreen takes yes or no, not " + shown + "; using no");
    } else {
      warn("no setting \"" + ShownValue(key) + "\" (stereo, scale and fullscreen are); ignored");
    }
  }
  return read;
}

}  // namespace sf
