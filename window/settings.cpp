// The settings file, parsed by hand: a handful of keys do not need a library.
#include "window/settings.h"

#include "window/command_line.h"

namespace sf {
namespace {

// Carriage returns are stripped as well, so a line saved with CRLF loses the '\r' that splitting
// on '\n' leaves behind; a line of nothing but blanks becomes an empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Only ASCII letters change: every word the file knows is ASCII, and a lower case that
// follows the locale would make a Turkish user's "RIGHT" a "right" with a dotless i.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Matches exactly, so callers pass the already lowered word; anything else gives nullopt, which
// the caller reports as a bad value.
std::optional<bool> Flag(std::string_view value) {
  for (std::string_view yes : {"yes", "true", "on", "1"}) {
    if (value == yes) return true;
  }
  for (std::string_view no : {"no", "false", "off", "0"}) {
    if (value == no) return false;
  }
  return std::nullopt;
}

// Picks the byte count from the code point's range, e.g. U+00E9 falls under 0x800 and becomes 0xC3
// 0xA9 (0xC0 | 0xE9 >> 6, then 0x80 | 0xE9 & 0x3F).
void AppendUtf8(std::string& text, char32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 (after its byte-order mark) as UTF-8. A surrogate without its partner, or an
// odd byte at the end, becomes U+FFFD, which a warning then shows as it is.
std::string FromUtf16(std::string_view bytes, bool little_endian) {
  // One 16-bit unit from the two bytes at i, in the order the byte-order mark chose; bytes 0x41
  // 0x00 read little-endian give U+0041.
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? second << 8 | first : first << 8 | second;
  };
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  // Runs while two whole bytes remain, so on an odd length i stops on the last, lone byte.
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t code = unit(i);
    // A high surrogate followed by a low one is one code point: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = U+1F600. The i + 3 test makes sure the partner unit is whole.
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      // Steps past the low half; the loop's own step then passes the high half.
      i += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(text, code);
  }
  // The odd byte left at the end.
  if (i < bytes.size()) AppendUtf8(text, 0xFFFD);
  return text;
}

// The file's text as UTF-8, whatever of Notepad's encodings it was saved in.
std::string Decoded(std::string_view bytes) {
  // A UTF-8 mark is dropped and the UTF-16 marks choose the byte order; text with no mark is
  // passed on byte for byte.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return FromUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xFE\xFF")) return FromUtf16(bytes.substr(2), false);
  return std::string(bytes);
}

ReadSettings ParseText(std::string_view text, const std::string& file) {
  ReadSettings read;
  int number = 0;
  int bad = 0;
  const auto warn = [&](const std::string& what) {
    // Every bad line is counted, but only the first kShownBadLines get their own warning; the
    // count past that feeds the summary after the loop.
    if (++bad <= kShownBadLines)
      read.warnings.push_back(file + ":" + std::to_string(number) + ": " + what);
  };
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    const std::string_view whole = text.substr(0, end);
    // A '#' starts a comment anywhere on the line, inside a value too, and the rest of the line is
    // dropped before trimming.
    const std::string_view line = Trimmed(whole.substr(0, whole.find('#')));
    // A last line without a newline is still read; after it the text is empty and the loop ends,
    // so a trailing newline adds no extra line number.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty()) continue;

    // Only the first '=' splits, so a value may itself contain '='.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      warn("\"" + ShownValue(line) + "\" is not key = value; ignored");
      continue;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    // Keys and the stereo, fullscreen and swap words match in any case; scale, convergence and
    // wiggle_rate parse the raw value, and warnings quote it as written.
    const std::string name = Lowered(key);
    const std::string word = Lowered(value);
    const auto shown = [&] { return "\"" + ShownValue(value) + "\""; };
    if (name == "stereo") {
      // A repeated key overwrites the earlier result, and a bad later value leaves the setting
      // empty even after a good earlier one.
      read.settings.stereo = StereoModeNamed(word);
      if (!read.settings.stereo) {
        warn("stereo takes " + StereoModeNames() + ", not " + shown() + "; using cross");
      }
    } else if (name == "scale") {
      read.settings.scale = ParseScale(value);
      if (!read.settings.scale) {
        warn("scale takes a whole number from 1 to " + std::to_string(kMaxScale) + ", not " +
             shown() + "; using the screen's");
      }
    } else if (name == "fullscreen") {
      read.settings.fullscreen = Flag(word);
      if (!read.settings.fullscreen)
        warn("fullscreen takes yes or no, not " + shown() + "; using no");
    } else if (name == "convergence") {
      read.settings.convergence = ParseConvergence(value);
      if (!read.settings.convergence) {
        warn("convergence takes a whole number from " + std::to_string(kLeastConvergence) + " to " +
             std::to_string(kMostConvergence) + ", not " + shown() + "; using 0");
      }
    } else if (name == "swap") {
      read.settings.swap = Flag(word);
      if (!read.settings.swap) warn("swap takes yes or no, not " + shown() + "; using no");
    } else if (name == "wiggle_rate") {
      read.settings.wiggle_rate = ParseWiggleRate(value);
      if (!read.settings.wiggle_rate) {
        warn("wiggle_rate takes a whole number from " + std::to_string(kLeastWiggleRate) + " to " +
             std::to_string(kMostWiggleRate) + ", not " + shown() + "; using " +
             std::to_string(kDefaultWiggleRate));
      }
    } else {
      warn("no setting \"" + ShownValue(key) +
           "\" (stereo, scale, fullscreen, convergence, swap and wiggle_rate are); ignored");
    }
  }
  if (bad > kShownBadLines) {
    // With one bad line beyond the shown ones, this reads "and 1 more line".
    const int more = bad - kShownBadLines;
    read.warnings.push_back(file + ": and " + std::to_string(more) +
                            (more == 1 ? " more line" : " more lines") + " that cannot be used");
  }
  return read;
}

}  // namespace

// Bytes already in memory, decoded as a file's would be, with no cut last line to drop.
ReadSettings ParseSettings(std::string_view bytes, std::string_view name) {
  return ParseText(Decoded(bytes), ShownValue(name, kLongestShownPath));
}

ReadSettings SettingsFromFile(const FileText& file, std::string_view name) {
  const std::string shown = ShownValue(name, kLongestShownPath);
  switch (file.state) {
    case FileText::State::kMissing:
      // A missing file is no fault: empty settings and no warning.
      return {};
    case FileText::State::kUnreadable:
      // The system's reason is its own text, but it still reaches a terminal.
      return {
          {},
          {shown + ": cannot be read (" + ShownValue(file.reason, 200) + "); using the defaults"}};
    case FileText::State::kNotAFile:
      return {{}, {shown + ": is not a regular file; using the defaults"}};
    case FileText::State::kRead:
      break;
  }
  if (!file.cut) return ParseText(Decoded(file.text), shown);
  // The last line may be cut anywhere, "stereo = left" to "stereo = le": it is not read.
  std::string text = Decoded(file.text);
  // Keeps the text up to its last newline; with no newline at all nothing is parsed, and only the
  // warning about the cut remains.
  const auto last = text.rfind('\n');
  text.resize(last == std::string::npos ? 0 : last + 1);
  ReadSettings read = ParseText(text, shown);
  // Put ahead of the line warnings; the size is whole kilobytes, by integer division.
  read.warnings.insert(read.warnings.begin(), shown + ": only the first " +
                                                  std::to_string(kLongestSettingsFile / 1024) +
                                                  " KB is read; the rest is ignored");
  return read;
}

}  // namespace sf
