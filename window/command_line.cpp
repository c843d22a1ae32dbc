// Options are few and fixed, so they are parsed by hand rather than through a library
// that differs from system to system.
#include "window/command_line.h"

#include <charconv>

namespace sf {
namespace {

std::optional<int> ParseScale(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kMaxScale) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

const std::string kBadScale = "--scale takes a whole number from 1 to " + std::to_string(kMaxScale);
const std::string kBadStereo = "--stereo takes cross, parallel, anaglyph, left or right";

// The value of option `name`, given as "--name value" or "--name=value"; nothing if
// `args[i]` is not that option. `i` moves past a separate value.
std::optional<std::optional<std::string_view>> OptionValue(std::span<const std::string_view> args,
                                                           std::size_t& i, std::string_view name) {
  const std::string_view arg = args[i];
  if (arg == name) {
    if (i + 1 == args.size()) return std::optional<std::string_view>{};
    return std::optional<std::string_view>{args[++i]};
  }
  if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
    return std::optional<std::string_view>{arg.substr(name.size() + 1)};
  }
  return std::nullopt;
}

}  // namespace

std::variant<CommandLine, std::string> ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (const auto scale = OptionValue(args, i, "--scale")) {
      if (!*scale) return kBadScale + "; none given";
      line.scale = ParseScale(**scale);
      if (!line.scale) return kBadScale + ", not " + Quoted(**scale);
    } else if (const auto stereo = OptionValue(args, i, "--stereo")) {
      if (!*stereo) return kBadStereo + "; none given";
      const auto mode = StereoModeNamed(**stereo);
      if (!mode) return kBadStereo + ", not " + Quoted(**stereo);
      line.stereo = *mode;
    } else if (arg.starts_with("-")) {
      return "unknown option " + Quoted(arg);
    } else {
      return "unexpected argument " + Quoted(arg);
    }
  }
  return line;
}

std::string UsageText() {
  return "Usage: straight-four [--scale N] [--stereo MODE] [--help] [--version]\n"
         "\n"
         "A stereoscopic viewer of a straight-four engine's moving parts, turning as an\n"
         "endless animation of eighteen frames. Each frame is a pair for cross-eyed viewing.\n"
         "\n"
         "Options:\n"
         "  --scale N   show each frame pixel as N x N screen pixels (1 to 8); by default\n"
         "              from the screen's density: 1 below 144 dpi, 2 below 240, else 3\n"
         "  --stereo MODE  how each stereo pair is shown:\n"
         "              cross     side by side for cross-eyed viewing (the default)\n"
         "              parallel  side by side for wall-eyed (parallel) viewing\n"
         "              anaglyph  one picture for red-cyan glasses, red over the left eye\n"
         "              left      the left eye's view alone\n"
         "              right     the right eye's view alone\n"
         "  --help      show this text\n"
         "  --version   show the version\n"
         "\n"
         "Keys:\n"
         "  + or ,      run forward\n"
         "  -           run backward\n"
         "  * space .   stop; when stopped, step one frame ahead\n"
         "  /           stop; when stopped, step one frame back\n"
         "  Escape      quit\n"
         "\n"
         "Pointer:\n"
         "  speed mode (at start): the pointer over the picture sets the pace\n"
         "  click: hand-crank mode, where each movement turns the engine one frame,\n"
         "         down ahead and up back; click again to go back to the run you left\n"
         "  double-click: quit\n";
}

std::string VersionText() {
  return "straight-four " SF_VERSION;
}

int ScaleForDpi(double dpi) {
  if (!(dpi >= 144)) return 1;  // NaN too
  if (dpi < 240) return 2;
  return 3;
}

}  // namespace sf
