// The settings file: the user's own defaults for the options, one `key = value` a line,
//   # red-cyan glasses, always
//   stereo = anaglyph
//   scale = 2
//   fullscreen = yes
// read once at start; the command line wins over it. The program never writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/stereo.h"

namespace sf {

// Larger than any settings file a person writes; past it the rest is not read.
inline constexpr std::size_t kLongestSettingsFile = std::size_t{64} * 1024;
// As long as a path may be on Linux; a longer name is shortened in a warning.
inline constexpr std::size_t kLongestShownPath = 4096;

struct Settings {
  std::optional<int> scale;
  std::optional<StereoMode> stereo;
  std::optional<bool> fullscreen;
};

struct ReadSettings {
  Settings settings;
  // One line each, "<file>:<line>: <what is wrong>; <what is used instead>".
  std::vector<std::string> warnings;
};

// Reads the text of the settings file `name` (which the warnings name). A line that
// cannot be used is warned about and leaves its key at the default.
ReadSettings ParseSettings(std::string_view text, std::string_view name);

}  // namespace sf
