// The settings file: the user's own defaults for the options, one `key = value` a line,
//   # red-cyan glasses, always
//   stereo = anaglyph
//   scale = 2
//   fullscreen = yes
//   convergence = -3
//   swap = yes
//   wiggle_rate = 4
// read once at start; the command line wins over it. The program never writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/stereo.h"
#include "window/system.h"

namespace sf {

// Larger than any settings file a person writes; past it the rest is not read.
inline constexpr std::size_t kLongestSettingsFile = std::size_t{64} * 1024;
// As long as a path may be on Linux; a longer name is shortened in a warning.
inline constexpr std::size_t kLongestShownPath = 4096;
// How many bad lines a warning quotes; the rest are only counted. A file of nothing but
// bad lines must not bury the user in warnings (on Windows, a box to close for each).
inline constexpr int kShownBadLines = 3;

struct Settings {
  std::optional<int> scale = std::nullopt;
  std::optional<StereoMode> stereo = std::nullopt;
  std::optional<bool> fullscreen = std::nullopt;
  std::optional<int> convergence = std::nullopt;
  std::optional<bool> swap = std::nullopt;
  std::optional<int> wiggle_rate = std::nullopt;
};

struct ReadSettings {
  Settings settings;
  // The lines of one warning about the whole file, empty if there is nothing to say:
  // "<file>: <why not all of it is read>", then "<file>:<line>: <what is wrong>; <what
  // is used instead>" for the first kShownBadLines bad lines, then "<file>: and <n>
  // more lines that cannot be used".
  std::vector<std::string> warnings;
};

// Reads the bytes of the settings file `name` (which the warnings name): UTF-8, with
// or without a byte-order mark, or UTF-16 of either byte order with one. Keys and
// values are compared without case; `#` starts a comment anywhere on a line. A line
// that cannot be used is warned about and leaves its key at the default.
ReadSettings ParseSettings(std::string_view bytes, std::string_view name);

// The settings in the file `name` as the platform read it. A missing file is no fault;
// one that cannot be read, or is not a file, is warned about; one cut at its first
// kLongestSettingsFile bytes is read to the last whole line within them, with a warning.
ReadSettings SettingsFromFile(const FileText& file, std::string_view name);

}  // namespace sf
