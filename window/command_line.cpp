// Options are few and fixed, so they are parsed by hand rather than through a library
// that differs from system to system.
#include "window/command_line.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "input/keyboard.h"
#include "window/viewer_keys.h"

namespace sf {
namespace {

std::string Quoted(std::string_view text) {
  return '"' + ShownValue(text) + '"';
}

std::string WholeNumbers(int least, int most) {
  return "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
}

const std::string kBadScale = "--scale takes " + WholeNumbers(1, kMaxScale);
const std::string kBadStereo = "--stereo takes " + StereoModeNames();
const std::string kBadConvergence =
    "--convergence takes " + WholeNumbers(kLeastConvergence, kMostConvergence);
const std::string kBadWiggleRate =
    "--wiggle-rate takes " + WholeNumbers(kLeastWiggleRate, kMostWiggleRate);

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
    } else if (arg == "--version" || arg == "-V") {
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
    } else if (const auto convergence = OptionValue(args, i, "--convergence")) {
      if (!*convergence) return kBadConvergence + "; none given";
      line.convergence = ParseConvergence(**convergence);
      if (!line.convergence) return kBadConvergence + ", not " + Quoted(**convergence);
    } else if (arg == "--swap") {
      line.swap = true;
    } else if (const auto rate = OptionValue(args, i, "--wiggle-rate")) {
      if (!*rate) return kBadWiggleRate + "; none given";
      line.wiggle_rate = ParseWiggleRate(**rate);
      if (!line.wiggle_rate) return kBadWiggleRate + ", not " + Quoted(**rate);
    } else if (arg.starts_with("-")) {
      return "unknown option " + Quoted(arg);
    } else {
      return "unexpected argument " + Quoted(arg);
    }
  }
  return line;
}

namespace {

// The code point of the well-formed UTF-8 sequence `text[i..i+length)`.
char32_t CodePoint(std::string_view text, std::size_t i, std::size_t length) {
  static constexpr unsigned char kLead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(text[i]) & kLead[length];
  for (std::size_t j = 1; j < length; ++j)
    code = code << 6 | (static_cast<unsigned char>(text[i + j]) & 0x3F);
  return code;
}

// Characters that draw nothing yet change what is around them: bidirectional controls
// (U+202E shows "tfel" after it as "left"), zero-width spaces and joiners, line and
// paragraph separators, the byte-order mark, soft hyphens and the tags that carry
// invisible ASCII.
bool Invisible(char32_t code) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F},
  };
  return std::any_of(std::begin(kRanges), std::end(kRanges), [&](const auto& range) {
    return code >= range.first && code <= range.second;
  });
}

}  // namespace

namespace {

// A whole number from `least` to `most` in plain digits, after a minus sign or (where
// `plus` allows one) a plus sign, and nothing else.
std::optional<int> ParseWhole(std::string_view text, int least, int most, bool plus = false) {
  if (plus && text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9')
    text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < least || value > most) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> ParseScale(std::string_view text) {
  return ParseWhole(text, 1, kMaxScale);
}

std::optional<int> ParseConvergence(std::string_view text) {
  return ParseWhole(text, kLeastConvergence, kMostConvergence, true);
}

std::optional<int> ParseWiggleRate(std::string_view text) {
  return ParseWhole(text, kLeastWiggleRate, kMostWiggleRate);
}

std::string ShownValue(std::string_view text, std::size_t longest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (characters == longest) return shown + "...";
    const auto byte = static_cast<unsigned char>(text[i]);
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t length = 0;
    if (byte < 0x80) {
      length = 1;
    } else if (byte >= 0xC2 && byte <= 0xF4) {
      length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      if (i + length > text.size()) length = 0;
      for (std::size_t j = 1; j < length; ++j) {
        if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) length = 0;
      }
      // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
      const auto second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0x80;
      if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second >= 0xA0) ||
          (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second >= 0x90)) {
        length = 0;
      }
      // C1 controls (U+0080 to U+009F) act on some terminals like their 7-bit forms.
      if (length == 2 && byte == 0xC2 && second < 0xA0) length = 0;
    }
    if (length == 1 && byte >= 0x20 && byte != 0x7F) {
      shown += text[i];
    } else if (length > 1) {
      const char32_t code = CodePoint(text, i, length);
      if (Invisible(code)) {
        shown += code > 0xFFFF ? "\\U" : "\\u";
        for (int shift = code > 0xFFFF ? 28 : 12; shift >= 0; shift -= 4)
          shown += kHex[(code >> shift) & 0xF];
      } else {
        shown.append(text.substr(i, length));
      }
    } else {
      switch (byte) {
        case '\n':
          shown += "\\n";
          break;
        case '\t':
          shown += "\\t";
          break;
        case '\r':
          shown += "\\r";
          break;
        default:
          shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
      }
      length = 1;
    }
    i += length;
    ++characters;
  }
  return shown;
}

std::string UsageErrorText(std::string_view reason) {
  return "straight-four: " + std::string(reason) + "\nTry 'straight-four --help'.";
}

namespace {

// One entry of the help: a term (an option, a key, a pointer action) and what it does,
// in one or more lines.
struct HelpEntry {
  std::string_view term;
  std::vector<std::string_view> meaning;
  std::string_view of = {};  // the option whose value the term is, if any
};

struct HelpSection {
  std::string_view heading;
  std::vector<HelpEntry> entries;
};

std::vector<HelpSection> HelpSections() {
  HelpSection keys{"Keys", {}};
  for (const CommandKey& key : kCommandKeys)
    keys.entries.push_back({key.term, {key.help}});
  for (const ViewerKey& key : ViewerKeys())
    keys.entries.push_back({key.name, {key.help}});
  std::vector<HelpSection> sections{
      {"Options",
       {
           {"--scale N",
            {"show each frame pixel as N x N screen pixels (1 to 8); by",
             "default from the screen's density (1 below 144 dpi, 2 below",
             "240, else 3), as large as still fits the screen"}},
           {"--stereo MODE", {"how each stereo pair is shown:"}},
       }},
      keys,
      {"Pointer",
       {
           {"speed mode", {"(at start) the pointer over the picture sets the pace"}},
           {"click",
            {"hand-crank mode, where each movement turns the engine one",
             "frame, down ahead and up back; click again to go back to the", "run you left"}},
           {"double-click", {"quit"}},
       }},
  };
  std::vector<HelpEntry>& options = sections.front().entries;
  for (const StereoModeInfo& mode : StereoModes())
    options.push_back({mode.name, {mode.serves}, "--stereo"});
  options.insert(options.end(),
                 {
                     {"--convergence N",
                      {"the scene N pixels nearer in depth than the mode puts it",
                       "(-64 to 64, negative for farther), where two views are fused"}},
                     {"--swap",
                      {"exchange the two views: for glasses worn the other way",
                       "round, or a 3D screen of the other parity"}},
                     {"--wiggle-rate HZ", {"how often wiggle changes view, 1 to 15 a second (6)"}},
                     {"-h, --help", {"show this text"}},
                     {"-V, --version", {"show the version"}},
                 });
  return sections;
}

}  // namespace

std::string HelpText(HelpLayout layout) {
  std::string text = "Usage: straight-four [--scale N] [--stereo MODE] [--convergence N] [--swap]";
  if (layout == HelpLayout::kTerminal) {
    text +=
        "\n"
        "                     [--wiggle-rate HZ] [--help] [--version]\n"
        "\n"
        "A stereoscopic viewer of a straight-four engine's moving parts, turning as an\n"
        "endless animation of eighteen frames. Each frame is a pair for cross-eyed\n"
        "viewing.\n";
  } else {
    // A message box wraps its own lines, so a paragraph is one line.
    text +=
        " [--wiggle-rate HZ] [--help] [--version]\n"
        "\n"
        "A stereoscopic viewer of a straight-four engine's moving parts, turning as an "
        "endless animation of eighteen frames. Each frame is a pair for cross-eyed viewing.\n";
  }
  constexpr std::size_t kTermColumn = 17;  // where meanings start in a terminal
  for (const HelpSection& section : HelpSections()) {
    text.append("\n").append(section.heading).append(":\n");
    for (const HelpEntry& entry : section.entries) {
      if (layout == HelpLayout::kTerminal) {
        std::string line = (entry.of.empty() ? "  " : "    ") + std::string(entry.term);
        // A term too long for its column has its meaning start on the next line.
        if (line.size() + 1 > kTermColumn) {
          text.append(line).append("\n");
          line.clear();
        }
        for (std::string_view part : entry.meaning) {
          line.resize(std::max(line.size() + 1, kTermColumn), ' ');
          text.append(line).append(part).append("\n");
          line.clear();
        }
      } else {
        if (!entry.of.empty()) text.append(entry.of).append(" ");
        text.append(entry.term).append(": ");
        bool first = true;
        for (std::string_view part : entry.meaning) {
          if (!first) text += ' ';
          text.append(part);
          first = false;
        }
        text += '\n';
      }
    }
  }
  return text;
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
