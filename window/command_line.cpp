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

// Wraps the text's escaped form from ShownValue, with its default `longest`, in double quotes for
// error messages.
std::string Quoted(std::string_view text) {
  return '"' + ShownValue(text) + '"';
}

// For example, (1, 8) gives "a whole number from 1 to 8".
std::string WholeNumbers(int least, int most) {
  return "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
}

// These messages for the double-dash form are built once. The parser appends "; none given" or ",
// not" followed by the quoted value.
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
  // There are three outcomes. An outer nullopt means args[i] is a different argument, an empty
  // inner optional means "--name" came last, and otherwise the result is the value. "--scale=3"
  // gives "3", while "--scalex" does not match --scale, because the character after the name must
  // be '='.
  const std::string_view arg = args[i];
  if (arg == name) {
    if (i + 1 == args.size()) return std::optional<std::string_view>{};
    // The next argument is taken whatever it is. For example, "--scale --swap" gives scale the
    // text "--swap", which its parser then refuses.
    return std::optional<std::string_view>{args[++i]};
  }
  if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
    return std::optional<std::string_view>{arg.substr(name.size() + 1)};
  }
  return std::nullopt;
}

// The stereo modes as a sentence lists them: "a, b or c".
std::string ModeList() {
  std::string list;
  const auto modes = StereoModes();
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // Before every name but the first, " or " goes before the last name and ", " before the
    // others. A single mode gives just its name.
    if (i > 0) list += i + 1 == modes.size() ? " or " : ", ";
    list += modes[i].name;
  }
  return list;
}

// The address's query parts: "name=value", "name" alone, or "name=" with an empty value.
std::variant<CommandLine, std::string> ParseAddress(std::span<const std::string_view> parts) {
  // Later parts override earlier ones with the same name. A name that matches no branch is passed
  // over, and help and version ignore any value.
  CommandLine line;
  const std::string bad_scale =
      "scale takes a whole number from 1 to " + std::to_string(kMaxScale) + ".";
  const std::string bad_stereo = "stereo takes " + ModeList() + ".";
  const std::string bad_convergence =
      "convergence takes " + WholeNumbers(kLeastConvergence, kMostConvergence) + ".";
  const std::string bad_swap = "swap takes yes or no.";
  const std::string bad_wiggle_rate =
      "wiggle-rate takes " + WholeNumbers(kLeastWiggleRate, kMostWiggleRate) + ".";
  for (const std::string_view part : parts) {
    // The part is split only at the first '=', so "stereo=a=b" has the name stereo and the value
    // "a=b". With no '=' there is no value at all. Among these options, that differs from an empty
    // value only for swap.
    const std::size_t equals = part.find('=');
    const std::string_view name = part.substr(0, equals);
    const std::optional<std::string_view> value =
        equals == std::string_view::npos ? std::nullopt
                                         : std::optional<std::string_view>(part.substr(equals + 1));
    // A missing value and an empty one get the same wording. Any other refused value is shown by
    // quoting the whole part, name included.
    const auto refused = [&](const std::string& rule) {
      if (!value || value->empty())
        return "The address gives " + std::string(name) + " no value; " + rule;
      return "The address asks for " + ShownValue(part) + "; " + rule;
    };
    if (name == "help") {
      line.help = true;
    } else if (name == "version") {
      line.version = true;
    } else if (name == "scale") {
      // A missing value leaves scale unset, which is then refused.
      line.scale = value ? ParseScale(*value) : std::nullopt;
      if (!line.scale) return refused(bad_scale);
    } else if (name == "stereo") {
      line.stereo = value ? StereoModeNamed(*value) : std::nullopt;
      if (!line.stereo) return refused(bad_stereo);
    } else if (name == "convergence") {
      line.convergence = value ? ParseConvergence(*value) : std::nullopt;
      if (!line.convergence) return refused(bad_convergence);
    } else if (name == "swap") {
      // "?swap" alone asks for it as "--swap" does.
      if (!value || *value == "yes") {
        // Both "swap" alone and "swap=yes" set it, while "swap=" is refused.
        line.swap = true;
      } else if (*value == "no") {
        line.swap = false;
      } else {
        return refused(bad_swap);
      }
    } else if (name == "wiggle-rate") {
      line.wiggle_rate = value ? ParseWiggleRate(*value) : std::nullopt;
      if (!line.wiggle_rate) return refused(bad_wiggle_rate);
    }
  }
  return line;
}

}  // namespace

std::variant<CommandLine, std::string> ParseCommandLine(std::span<const std::string_view> args,
                                                        OptionForm form) {
  // The address form has no dashes and no separate values, so it goes to its own parser.
  if (form == OptionForm::kAddress) return ParseAddress(args);
  CommandLine line;
  // Options may repeat, and the last one wins. The first problem ends parsing with a message.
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
      // --swap takes no value, so "--swap=yes" matches none of these branches and is reported
      // below as an unknown option.
      line.swap = true;
    } else if (const auto rate = OptionValue(args, i, "--wiggle-rate")) {
      if (!*rate) return kBadWiggleRate + "; none given";
      line.wiggle_rate = ParseWiggleRate(**rate);
      if (!line.wiggle_rate) return kBadWiggleRate + ", not " + Quoted(**rate);
    } else if (arg.starts_with("-")) {
      // Any other dash argument, including a lone "-", is unknown. Anything else is a stray
      // positional argument.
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
  // The lead byte keeps only its payload bits for a sequence of `length` bytes, and each
  // continuation byte shifts in six more bits. ShownValue calls this only on sequences of 2 to 4
  // bytes it has already checked.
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
  // The ranges are inclusive at both ends and checked in turn.
  return std::any_of(std::begin(kRanges), std::end(kRanges), [&](const auto& range) {
    return code >= range.first && code <= range.second;
  });
}

}  // namespace

namespace {

// A whole number from `least` to `most` in plain digits, after a minus sign or (where
// `plus` allows one) a plus sign, and nothing else.
std::optional<int> ParseWhole(std::string_view text, int least, int most, bool plus = false) {
  // std::from_chars accepts a leading minus but not a plus, so a plus is stripped here, and only
  // when a digit follows. So "+12" gives 12, while "+", "+-3" and, without `plus`, "+2" all fail.
  if (plus && text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9')
    text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "5x", " 5" and "" fail. A number too large for int also
  // fails, as out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < least || value > most) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> ParseScale(std::string_view text) {
  return ParseWhole(text, 1, kMaxScale);
}

std::optional<int> ParseConvergence(std::string_view text) {
  // Of the three parsers, only convergence accepts a leading plus sign.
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
      // Bytes from 0x80 up that fall outside this range stay at length 0 and are escaped.
      length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      // A sequence cut off by the end of the text is treated as malformed.
      if (i + length > text.size()) length = 0;
      for (std::size_t j = 1; j < length; ++j) {
        if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) length = 0;
      }
      // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
      const auto second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0x80;
      // When length is already 0, second reads as 0x80, which passes every test here.
      if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second >= 0xA0) ||
          (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second >= 0x90)) {
        length = 0;
      }
      // C1 controls (U+0080 to U+009F) act on some terminals like their 7-bit forms.
      if (length == 2 && byte == 0xC2 && second < 0xA0) length = 0;
    }
    // Only printable ASCII gets here. Tab, newline, the other C0 controls and DEL go to the
    // escapes below.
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
          // Any other control or malformed byte is written as two lowercase hex digits, so DEL
          // shows as \x7f.
          shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
      }
      // Malformed input advances one byte, so each following byte is judged on its own. For
      // example, the bytes E2 28 show as \xe2 followed by "(".
      length = 1;
    }
    i += length;
    ++characters;
  }
  return shown;
}

// The result is two lines: the program name with the reason, then a pointer to --help.
std::string UsageErrorText(std::string_view reason) {
  return "straight-four: " + std::string(reason) + "\nTry 'straight-four --help'.";
}

namespace {

// One entry of the help: a term (an option, a key, a pointer action) and what it does,
// in one or more lines.
struct HelpEntry {
  std::string_view term;
  std::vector<std::string_view> meaning;
  // This is set for a stereo mode's name. It indents the term further in a terminal and puts the
  // option before the term in a message box.
  std::string_view of = {};  // the option whose value the term is, if any
};

struct HelpSection {
  std::string_view heading;
  std::vector<HelpEntry> entries;
};

// The options as `form` gives them: the names and values are the same, only their
// spelling differs.
HelpSection OptionsSection(OptionForm form) {
  // The address form lists the bare names of query parts, and the other forms list the double-dash
  // spellings.
  const bool address = form == OptionForm::kAddress;
  std::string_view stereo = address ? "stereo" : "--stereo";
  HelpSection section{
      "Options",
      {
          {address ? "scale=N" : "--scale N",
           address
               ? std::vector<
                     std::string_view>{"show each frame pixel as N x N screen pixels (1 to 8); by",
                                       "default the largest at which the page shows it whole"}
               : std::vector<
                     std::
                         string_view>{"show each frame pixel as N x N screen pixels (1 to 8); by",
                                      "default from the screen's density (1 below 144 dpi, 2 below",
                                      "240, else 3), as large as still fits the screen"}},
          {address ? "stereo=MODE" : "--stereo MODE", {"how each stereo pair is shown:"}},
      }};
  // Each stereo mode follows the stereo entry as its own entry, tagged with the option name as
  // this form spells it.
  for (const StereoModeInfo& mode : StereoModes())
    section.entries.push_back({mode.name, {mode.serves}, stereo});
  section.entries.insert(section.entries.end(),
                         {
                             {address ? "convergence=N" : "--convergence N",
                              {"the scene N pixels nearer in depth than the mode puts it",
                               "(-64 to 64, negative for farther), where two views are fused"}},
                             {address ? "swap" : "--swap",
                              {"exchange the two views: for glasses worn the other way",
                               "round, or a 3D screen of the other parity"}},
                             {address ? "wiggle-rate=HZ" : "--wiggle-rate HZ",
                              {"how often wiggle changes view, 1 to 15 a second (6)"}},
                         });
  // --backend is listed only for the Linux command line.
  if (form == OptionForm::kLinuxCommandLine) {
    section.entries.push_back({"--backend NAME",
                               {"the window system, wayland or x11, as STRAIGHT_FOUR_BACKEND",
                                "does too; by default Wayland when WAYLAND_DISPLAY names a",
                                "compositor that answers, else X11 (saying so if it does not)"}});
  }
  section.entries.insert(section.entries.end(),
                         {
                             {address ? "help" : "-h, --help", {"show this text"}},
                             {address ? "version" : "-V, --version", {"show the version"}},
                         });
  return section;
}

std::vector<HelpSection> HelpSections(OptionForm form) {
  // Command keys come first, then viewer keys, each in their table's order.
  HelpSection keys{"Keys", {}};
  for (const CommandKey& key : kCommandKeys)
    keys.entries.push_back({key.term, {key.help}});
  for (const ViewerKey& key : ViewerKeys())
    keys.entries.push_back({key.name, {key.help}});
  return {
      OptionsSection(form),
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
}

}  // namespace

std::string HelpText(HelpLayout layout, OptionForm form) {
  std::string text;
  if (form == OptionForm::kAddress) {
    text = "Usage: the page's address, ending ?scale=N&stereo=MODE, ?help or ?version\n\n";
  } else {
    text = "Usage: straight-four [--scale N] [--stereo MODE] [--convergence N] [--swap]";
    // The terminal layout breaks the usage line before --wiggle-rate, while a message box gets one
    // line that it wraps itself.
    text += layout == HelpLayout::kTerminal ? "\n                     [--wiggle-rate HZ]"
                                            : " [--wiggle-rate HZ]";
    if (form == OptionForm::kLinuxCommandLine) text += " [--backend NAME]";
    text += " [--help] [--version]\n\n";
  }
  if (layout == HelpLayout::kTerminal) {
    text +=
        "A stereoscopic viewer of a straight-four engine's moving parts, turning as an\n"
        "endless animation of eighteen frames. Each frame is a pair for cross-eyed\n"
        "viewing.\n";
  } else {
    // A message box wraps its own lines, so a paragraph is one line.
    text +=
        "A stereoscopic viewer of a straight-four engine's moving parts, turning as an "
        "endless animation of eighteen frames. Each frame is a pair for cross-eyed viewing.\n";
  }
  constexpr std::size_t kTermColumn = 17;  // where meanings start in a terminal
  for (const HelpSection& section : HelpSections(form)) {
    text.append("\n").append(section.heading).append(":\n");
    for (const HelpEntry& entry : section.entries) {
      if (layout == HelpLayout::kTerminal) {
        // Options and keys are indented two spaces, and an option's values four. "  --scale N" is
        // 11 characters, so its meaning starts at column 17 on the same line. "  --convergence N"
        // is 17 characters, which leaves no room for a space, so its meaning starts on the next
        // line.
        std::string line = (entry.of.empty() ? "  " : "    ") + std::string(entry.term);
        // A term too long for its column has its meaning start on the next line.
        if (line.size() + 1 > kTermColumn) {
          text.append(line).append("\n");
          line.clear();
        }
        for (std::string_view part : entry.meaning) {
          // Pads the term, or the empty start of a later meaning line, with spaces to column 17.
          line.resize(std::max(line.size() + 1, kTermColumn), ' ');
          text.append(line).append(part).append("\n");
          line.clear();
        }
      } else {
        // Message-box layout puts each entry on one line: the option for a mode value, then "term:
        // meaning", with the meaning lines joined by spaces.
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
  // SF_VERSION must expand to a string literal, which is joined to the prefix at compile time.
  return "straight-four " SF_VERSION;
}

// For example, 96 dpi gives 1, 200 gives 2, and 240 or more gives 3. These are the thresholds the
// --scale help text states.
int ScaleForDpi(double dpi) {
  if (!(dpi >= 144)) return 1;  // NaN too
  if (dpi < 240) return 2;
  return 3;
}

}  // namespace sf
