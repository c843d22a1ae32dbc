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
  return "\"" + std::string(text) + "\"";
}

const std::string kBadScale = "--scale takes a whole number from 1 to " + std::to_string(kMaxScale);

}  // namespace

std::variant<CommandLine, std::string> ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--scale" || arg.starts_with("--scale=")) {
      std::string_view value;
      if (arg == "--scale") {
        if (i + 1 == args.size()) return kBadScale + "; none given";
        value = args[++i];
      } else {
        value = arg.substr(std::string_view("--scale=").size());
      }
      const auto scale = ParseScale(value);
      if (!scale) return kBadScale + ", not " + Quoted(value);
      line.scale = scale;
    } else if (arg.starts_with("-")) {
      return "unknown option " + Quoted(arg);
    } else {
      return "unexpected argument " + Quoted(arg);
    }
  }
  return line;
}

std::string UsageText() {
  return "Usage: straight-four [--scale N] [--help] [--version]\n"
         "\n"
         "A stereoscopic viewer of a straight-four engine's moving parts, turning as an\n"
         "endless animation of eighteen frames. Each frame is a pair for cross-eyed viewing.\n"
         "\n"
         "Options:\n"
         "  --scale N   show each frame pixel as N x N screen pixels (1 to 8); by default\n"
         "              from the screen's density: 1 below 144 dpi, 2 below 240, else 3\n"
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
