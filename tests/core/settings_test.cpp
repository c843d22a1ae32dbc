// The settings file: what each line sets, and the one warning its bad lines get.
#include "window/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sf {
namespace {

// `text` as UTF-16 with its byte-order mark, as Notepad saves "Unicode" files.
std::string Utf16(std::u16string_view text, bool little_endian) {
  // The mark is FF FE for little-endian and FE FF for big-endian. Each unit then adds two bytes in
  // that order, so u"ab" little-endian gives FF FE 61 00 62 00.
  std::string bytes = little_endian ? "\xff\xfe" : "\xfe\xff";
  for (const char16_t unit : text) {
    // low and high are the unit's two bytes. A character beyond U+FFFF arrives as two surrogate
    // units, and so as four bytes.
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

// This is the list every stereo warning quotes, word for word, with "or" before the last mode.
const std::string kModes =
    "cross, parallel, anaglyph, anaglyph-gray, green-magenta, amber-blue, left, right, wiggle, "
    "rows, columns, checkerboard, side-by-side-half or top-bottom-half";

// Each case parses a whole text and compares every Settings field and the whole warning list. An
// expected {} is a default-constructed Settings. The expected warnings are exact strings, in
// order.
TEST(settings_test, reads_each_key_and_warns_of_bad_lines_all_at_once) {
  struct Case {
    std::string text;
    Settings expected;
    std::vector<std::string> warnings;
  };
  // f is only the path that warnings name. Each warning starts with it, then ":" and the line
  // number, or ": and N more" for the summary.
  const std::string f = "/home/u/.config/straight-four/straight-four.conf";
  const Case cases[] = {
      {"", {}, {}},
      {"# only a comment\n\n   \n", {}, {}},
      {"stereo = anaglyph\nscale=2\n  fullscreen =  yes  \r\n",
       {2, StereoMode::kAnaglyph, true},
       {}},
      {"fullscreen = off", {std::nullopt, std::nullopt, false}, {}},
      {"stereo = parallel\nstereo = left", {std::nullopt, StereoMode::kLeft, std::nullopt}, {}},
      {"scale = 9\nstereo = right",
       {std::nullopt, StereoMode::kRight, std::nullopt},
       {f + ":1: scale takes a whole number from 1 to 8, not \"9\"; using the screen's"}},
      {"# mine\nstereo = 3d\n",
       {},
       {f + ":2: stereo takes " + kModes + ", not \"3d\"; using cross"}},
      {"fullscreen = maybe", {}, {f + ":1: fullscreen takes yes or no, not \"maybe\"; using no"}},
      {"colour = red\nscale 2",
       {},
       {f + ":1: no setting \"colour\" (stereo, scale, fullscreen, convergence, swap and "
            "wiggle_rate are); ignored",
        f + ":2: \"scale 2\" is not key = value; ignored"}},
      {"stereo = wiggle\nconvergence = -64\nswap = yes\nwiggle_rate = 15",
       {std::nullopt, StereoMode::kWiggle, std::nullopt, -64, true, 15},
       {}},
      // The convergence with the sign the picture shows it with.
      {"Convergence = +3\nSWAP = No\nwiggle_rate=1\nstereo = top-bottom-half",
       {std::nullopt, StereoMode::kTopBottomHalf, std::nullopt, 3, false, 1},
       {}},
      {"convergence = 65\nswap = maybe\nwiggle_rate = 6.5\nconvergence = +-3",
       {},
       {f + ":1: convergence takes a whole number from -64 to 64, not \"65\"; using 0",
        f + ":2: swap takes yes or no, not \"maybe\"; using no",
        f + ":3: wiggle_rate takes a whole number from 1 to 15, not \"6.5\"; using 6",
        f + ": and 1 more line that cannot be used"}},
      // A later bad line for a key leaves that key at its default.
      {"stereo = left\nstereo = up",
       {},
       {f + ":2: stereo takes " + kModes + ", not \"up\"; using cross"}},
      // Nothing from the file reaches a terminal raw, nor at full length.
      {"stereo = \x1b[2J" + std::string(100, 'z'),
       {},
       {f + ":1: stereo takes " + kModes + ", not \"\\x1b[2J" + std::string(36, 'z') +
        "...\"; using cross"}},
      // Keys and values in any case, as people type them.
      {"STEREO = LEFT\nFullScreen = Yes\nScale = 2", {2, StereoMode::kLeft, true}, {}},
      // A comment may follow a value.
      {"scale = 2 # two\nstereo = left# for my left eye\nfullscreen=no#",
       {2, StereoMode::kLeft, false},
       {}},
      {"stereo = # none yet", {}, {f + ":1: stereo takes " + kModes + ", not \"\"; using cross"}},
      // Notepad's byte-order marks: UTF-8's, and UTF-16 either way round.
      {"\xef\xbb\xbfstereo = left\r\n", {std::nullopt, StereoMode::kLeft, std::nullopt}, {}},
      {Utf16(u"stereo = left\r\nscale = 2\r\n", true), {2, StereoMode::kLeft, std::nullopt}, {}},
      {Utf16(u"# \u00e9\u00e9\r\nstereo = right", false),
       {std::nullopt, StereoMode::kRight, std::nullopt},
       {}},
      {Utf16(u"stereo = caf\u00e9 \u20ac \U0001F600", true),
       {},
       {f + ":1: stereo takes " + kModes +
        ", not \"caf\xc3\xa9 "
        "\xe2\x82\xac \xf0\x9f\x98\x80\"; using cross"}},
      // A lone surrogate, or an odd byte at the end, is a replacement character.
      {Utf16(u"stereo = \xd800x", false) + std::string(1, 'z'),
       {},
       {f + ":1: stereo takes " + kModes +
        ", not "
        "\"\xef\xbf\xbdx\xef\xbf\xbd\"; using cross"}},
      // Many bad lines are one warning: the first three, and how many more.
      {"a\nb\n\nc\nd\ne\n",
       {},
       {f + ":1: \"a\" is not key = value; ignored", f + ":2: \"b\" is not key = value; ignored",
        f + ":4: \"c\" is not key = value; ignored", f + ": and 2 more lines that cannot be used"}},
      {"a\nb\nc\nd",
       {},
       {f + ":1: \"a\" is not key = value; ignored", f + ":2: \"b\" is not key = value; ignored",
        f + ":3: \"c\" is not key = value; ignored", f + ": and 1 more line that cannot be used"}},
      {[] {
         // The text is made of "x\n" lines until it reaches kLongestSettingsFile bytes, and every
         // such line is bad. With three shown, the expected 32765 more make 32768 lines of two
         // bytes, which is 65536 bytes.
         std::string text;
         while (text.size() < kLongestSettingsFile)
           text += "x\n";
         return text;
       }(),
       {},
       {f + ":1: \"x\" is not key = value; ignored", f + ":2: \"x\" is not key = value; ignored",
        f + ":3: \"x\" is not key = value; ignored",
        f + ": and 32765 more lines that cannot be used"}},
  };
  // All cases run in one test. A failure in one does not stop the rest, since only EXPECT is used.
  for (const Case& c : cases) {
    // Each failure is labelled with the case's first 80 bytes, printed escaped, so control bytes
    // and byte-order marks stay readable.
    SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 80)));
    // The text goes in as raw bytes, byte-order mark included, and ParseSettings decodes it
    // itself.
    const ReadSettings read = ParseSettings(c.text, f);
    EXPECT_EQ(read.settings.scale, c.expected.scale);
    EXPECT_EQ(read.settings.stereo, c.expected.stereo);
    EXPECT_EQ(read.settings.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(read.settings.convergence, c.expected.convergence);
    EXPECT_EQ(read.settings.swap, c.expected.swap);
    EXPECT_EQ(read.settings.wiggle_rate, c.expected.wiggle_rate);
    // Vector equality checks the count and order of the warnings as well as their wording.
    EXPECT_EQ(read.warnings, c.warnings);
  }
}

// What the platform found in the file's place: a missing file says nothing, the rest
// one line; a file cut short is read to its last whole line.
TEST(settings_test, a_file_that_is_not_all_read_gets_one_line_saying_why) {
  using State = FileText::State;
  // file is what a System's ReadFile would hand over: its state, the text, whether the text was
  // cut at the limit, and the system's own reason when it cannot be read.
  struct Case {
    const char* name;
    FileText file;
    Settings expected;
    std::vector<std::string> warnings;
  };
  const std::string f = "/home/u/.config/straight-four/straight-four.conf";
  // The cut warning comes before any line warnings, as the "cut, with bad lines" case shows.
  const std::string cut = f + ": only the first 64 KB is read; the rest is ignored";
  // A default FileText, as in "missing", gives default settings and no warning. A cut text loses
  // its unfinished last line, so "stereo = le" is neither used nor warned of as a bad stereo
  // value.
  const Case cases[] = {
      {"missing", {}, {}, {}},
      {"read",
       {State::kRead, "stereo = left\n", false, {}},
       {std::nullopt, StereoMode::kLeft, std::nullopt},
       {}},
      {"unreadable",
       {State::kUnreadable, {}, false, "Permission denied"},
       {},
       {f + ": cannot be read (Permission denied); using the defaults"}},
      {"unreadable, for a reason of the system's own words",
       {State::kUnreadable, {}, false, "odd\x1b[2J"},
       {},
       {f + ": cannot be read (odd\\x1b[2J); using the defaults"}},
      {"a pipe or a folder",
       {State::kNotAFile, {}, false, {}},
       {},
       {f + ": is not a regular file; using the defaults"}},
      {"cut after a whole line",
       {State::kRead, "scale = 2\n", true, {}},
       {2, std::nullopt, std::nullopt},
       {cut}},
      {"cut inside a line, whose start is not taken for all of it",
       {State::kRead, "scale = 2\nstereo = le", true, {}},
       {2, std::nullopt, std::nullopt},
       {cut}},
      {"cut inside its only line", {State::kRead, "stereo = le", true, {}}, {}, {cut}},
      {"cut, with bad lines",
       {State::kRead, "a\nb\nc\nd\nstereo = x", true, {}},
       {},
       {
           cut,
           f + ":1: \"a\" is not key = value; ignored",
           f + ":2: \"b\" is not key = value; ignored",
           f + ":3: \"c\" is not key = value; ignored",
           f + ": and 1 more line that cannot be used",
       }},
      {"cut, in UTF-16",
       {State::kRead, Utf16(u"scale = 3\r\nstereo = rig", true), true, {}},
       {3, std::nullopt, std::nullopt},
       {cut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SettingsFromFile looks at the FileText's state before parsing. An unreadable file or one
    // that is not regular gives one line and the defaults.
    const ReadSettings read = SettingsFromFile(c.file, f);
    EXPECT_EQ(read.settings.scale, c.expected.scale);
    EXPECT_EQ(read.settings.stereo, c.expected.stereo);
    EXPECT_EQ(read.settings.fullscreen, c.expected.fullscreen);
    // Only the three fields these texts touch are compared.
    EXPECT_EQ(read.warnings, c.warnings);
  }
}

}  // namespace
}  // namespace sf
