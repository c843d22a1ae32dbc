// The program's few options, the same on every system:
//   straight-four [--scale N] [--stereo MODE] [--help] [--version]
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "window/stereo.h"

namespace sf {

inline constexpr int kExitUsage = 2;  // a bad option: nothing was opened
inline constexpr int kMaxScale = 8;

struct CommandLine {
  std::optional<int> scale;                // --scale N: each frame pixel as N x N screen pixels
  StereoMode stereo = StereoMode::kCross;  // --stereo MODE
  bool help = false;
  bool version = false;
};

// The arguments after the program's name, or one line saying what is wrong with them
// (without the program's name or a newline).
std::variant<CommandLine, std::string> ParseCommandLine(std::span<const std::string_view> args);

// What --help prints: the usage line, the keys and the pointer's modes.
std::string UsageText();

// What --version prints, e.g. "straight-four 1.0.0".
std::string VersionText();

// The whole-number scale for a screen of `dpi` dots per inch: 1 below 144, 2 below 240,
// 3 from there on. Frames are stereo pairs; a fractional scale would blur their detail.
int ScaleForDpi(double dpi);

}  // namespace sf
