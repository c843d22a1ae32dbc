// The command line every system's program reads, and what it says about a bad one.
#include "window/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sf {
namespace {

// Runs the parser and hands back its CommandLine; a rejection becomes a non-fatal failure carrying
// the reason, and a default CommandLine is returned so the caller's field checks still run and
// fail visibly instead of std::get throwing on the wrong alternative.
CommandLine Parsed(std::vector<std::string_view> args) {
  const auto parsed = ParseCommandLine(args);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    ADD_FAILURE() << "rejected: " << *error;
    return {};
  }
  return std::get<CommandLine>(parsed);
}

// The mirror of Parsed: returns the rejection text, or "(accepted)" when the line parses, so an
// unexpected acceptance shows up as a readable mismatch against the expected reason.
std::string Rejection(std::vector<std::string_view> args) {
  const auto parsed = ParseCommandLine(args);
  const auto* error = std::get_if<std::string>(&parsed);
  return error != nullptr ? *error : "(accepted)";
}

// The stereo mode names exactly as the rejection messages list them, in that order and joined with
// "or" before the last; both the "none given" and the "not ..." messages embed it.
const std::string kModes =
    "cross, parallel, anaglyph, anaglyph-gray, green-magenta, amber-blue, left, right, wiggle, "
    "rows, columns, checkerboard, side-by-side-half or top-bottom-half";

TEST(command_line_test, accepts_each_option_in_each_spelling) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<int> scale;
    std::optional<StereoMode> stereo;
    bool help, version;
    // The last three members have defaults, so rows that only check scale, stereo, help and
    // version can stop after the fourth value.
    std::optional<int> convergence = std::nullopt;
    bool swap = false;
    std::optional<int> wiggle_rate = std::nullopt;
  };
  // Both spellings, "--opt value" and "--opt=value", are covered, as are repeats: a repeated
  // --scale keeps the last value, and a repeated --swap simply stays true.
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt, false, false},
      {{"--scale", "3"}, 3, std::nullopt, false, false},
      {{"--scale=8"}, 8, std::nullopt, false, false},
      {{"--stereo", "anaglyph", "--scale", "1"}, 1, StereoMode::kAnaglyph, false, false},
      {{"--stereo=left"}, std::nullopt, StereoMode::kLeft, false, false},
      {{"--scale", "2", "--scale", "4"}, 4, std::nullopt, false, false},  // the last wins
      {{"--help"}, std::nullopt, std::nullopt, true, false},
      {{"-h"}, std::nullopt, std::nullopt, true, false},
      {{"--version"}, std::nullopt, std::nullopt, false, true},
      {{"-V", "--stereo", "right"}, std::nullopt, StereoMode::kRight, false, true},
      {{"--stereo", "wiggle", "--wiggle-rate", "15", "--convergence", "-64"},
       std::nullopt,
       StereoMode::kWiggle,
       false,
       false,
       -64,
       false,
       15},
      {{"--convergence=64", "--swap", "--wiggle-rate=1"},
       std::nullopt,
       std::nullopt,
       false,
       false,
       64,
       true,
       1},
      // As the picture shows it; a value after a separate option may start with a minus.
      {{"--convergence", "+3"}, std::nullopt, std::nullopt, false, false, 3},
      {{"--convergence", "0", "--swap", "--swap"},
       std::nullopt,
       std::nullopt,
       false,
       false,
       0,
       true},
  };
  for (const Case& c : cases) {
    // Names the failing row's arguments in every failure inside this iteration.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = Parsed(c.args);
    EXPECT_EQ(line.scale, c.scale);
    EXPECT_EQ(line.stereo, c.stereo);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    EXPECT_EQ(line.convergence, c.convergence);
    EXPECT_EQ(line.swap, c.swap);
    EXPECT_EQ(line.wiggle_rate, c.wiggle_rate);
  }
}

// Each reason names the option and its range, then either "none given" for a missing value or the
// offending value in quotes. A leading space, a trailing letter and a number too large for any
// integer type are all reported the same way. A plus sign is accepted before a convergence value
// but refused before a wiggle rate.
TEST(command_line_test, rejects_with_one_line_naming_the_fault) {
  struct Case {
    std::vector<std::string_view> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"--scale"}, "--scale takes a whole number from 1 to 8; none given"},
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 8, not \"0\""},
      {{"--scale", "9"}, "--scale takes a whole number from 1 to 8, not \"9\""},
      {{"--scale", "-1"}, "--scale takes a whole number from 1 to 8, not \"-1\""},
      {{"--scale", " 2"}, "--scale takes a whole number from 1 to 8, not \" 2\""},
      {{"--scale=2x"}, "--scale takes a whole number from 1 to 8, not \"2x\""},
      {{"--scale", "99999999999999999999"},
       "--scale takes a whole number from 1 to 8, not \"99999999999999999999\""},
      {{"--stereo"}, "--stereo takes " + kModes + "; none given"},
      {{"--stereo", "Cross"}, "--stereo takes " + kModes + ", not \"Cross\""},
      {{"--convergence"}, "--convergence takes a whole number from -64 to 64; none given"},
      {{"--convergence", "65"}, "--convergence takes a whole number from -64 to 64, not \"65\""},
      {{"--convergence=-65"}, "--convergence takes a whole number from -64 to 64, not \"-65\""},
      {{"--convergence", "+-3"}, "--convergence takes a whole number from -64 to 64, not \"+-3\""},
      {{"--convergence", "+"}, "--convergence takes a whole number from -64 to 64, not \"+\""},
      {{"--convergence", "1.5"}, "--convergence takes a whole number from -64 to 64, not \"1.5\""},
      {{"--wiggle-rate"}, "--wiggle-rate takes a whole number from 1 to 15; none given"},
      {{"--wiggle-rate", "0"}, "--wiggle-rate takes a whole number from 1 to 15, not \"0\""},
      {{"--wiggle-rate", "16"}, "--wiggle-rate takes a whole number from 1 to 15, not \"16\""},
      {{"--wiggle-rate", "+6"}, "--wiggle-rate takes a whole number from 1 to 15, not \"+6\""},
      {{"--swap=yes"}, "unknown option \"--swap=yes\""},
      {{"--scalex=2"}, "unknown option \"--scalex=2\""},
      {{"-v"}, "unknown option \"-v\""},
      {{"engine.jpg"}, "unexpected argument \"engine.jpg\""},
      // The first fault is the one reported.
      {{"--scale", "2", "--stereo", "up", "--bogus"}, "--stereo takes " + kModes + ", not \"up\""},
  };
  for (const Case& c : cases) {
    // The arguments are printed with the failure because the reason alone may not say which row
    // produced it.
    EXPECT_EQ(Rejection(c.args), c.reason) << testing::PrintToString(c.args);
  }
}

// In address form the parts are query-string pieces without dashes. Unknown names are passed over
// rather than refused, including a dashed spelling and a different letter case. A known name with
// a bad or missing value is refused with a full sentence. "scale" and "scale=" both count as no
// value, and swap takes yes or no.
TEST(command_line_test, an_address_takes_its_own_names_passes_over_others_and_refuses_bad_values) {
  struct Case {
    std::vector<std::string_view> parts;
    std::optional<int> scale;
    std::optional<StereoMode> stereo;
    bool help;
    // The empty string stands for acceptance here so that it can be compared directly with the
    // error text, or with "" when there is none.
    std::string refused;  // empty: accepted
  };
  // The same list as kModes with a full stop added, because address refusals are whole sentences.
  const std::string kModesListed =
      "cross, parallel, anaglyph, anaglyph-gray, green-magenta, amber-blue, left, right, wiggle, "
      "rows, columns, checkerboard, side-by-side-half or top-bottom-half.";
  const Case cases[] = {
      {{"scale=3", "stereo=left"}, 3, StereoMode::kLeft, false, ""},
      // A tracking tag, a site's own parameter, a command line's spelling, another case:
      // none of them ours.
      {{"utm_source=x", "scale=2", "fbclid=abc", "--scale=9", "Scale=9"}, 2, {}, false, ""},
      {{"help"}, {}, {}, true, ""},
      {{"scale=9"},
       {},
       {},
       false,
       "The address asks for scale=9; scale takes a whole number from 1 to 8."},
      {{"scale"},
       {},
       {},
       false,
       "The address gives scale no value; scale takes a whole number from 1 to 8."},
      {{"scale="},
       {},
       {},
       false,
       "The address gives scale no value; scale takes a whole number from 1 to 8."},
      {{"utm_source=x", "stereo=sideways"},
       {},
       {},
       false,
       "The address asks for stereo=sideways; stereo takes " + kModesListed},
      // Shown as any value from outside is.
      {{"stereo=\x1b[31m\xe2\x80\xae"},
       {},
       {},
       false,
       "The address asks for stereo=\\x1b[31m\\u202e; stereo takes " + kModesListed},
      {{"convergence=65"},
       {},
       {},
       false,
       "The address asks for convergence=65; convergence takes a whole number from -64 to 64."},
      {{"swap=maybe"}, {}, {}, false, "The address asks for swap=maybe; swap takes yes or no."},
      {{"wiggle-rate"},
       {},
       {},
       false,
       "The address gives wiggle-rate no value; wiggle-rate takes a whole number from 1 to 15."},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseCommandLine(c.parts, OptionForm::kAddress);
    const auto* error = std::get_if<std::string>(&parsed);
    EXPECT_EQ(error ? *error : "", c.refused) << testing::PrintToString(c.parts);
    // Field values are checked only for accepted rows; a refused row has no CommandLine to read.
    if (error) continue;
    const auto& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.scale, c.scale) << testing::PrintToString(c.parts);
    EXPECT_EQ(line.stereo, c.stereo) << testing::PrintToString(c.parts);
    EXPECT_EQ(line.help, c.help) << testing::PrintToString(c.parts);
  }
  // The depth settings a link can carry.
  const std::vector<std::string_view> depth{"convergence=-5", "swap", "wiggle-rate=10"};
  const auto parsed = ParseCommandLine(depth, OptionForm::kAddress);
  // Asserted rather than expected, so that std::get below never runs on a refusal.
  ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
  const auto& line = std::get<CommandLine>(parsed);
  EXPECT_EQ(line.convergence, -5);
  EXPECT_EQ(line.swap, true);
  EXPECT_EQ(line.wiggle_rate, 10);
  // Help in the address's own terms, with no command line in it.
  const std::string help = HelpText(HelpLayout::kTerminal, OptionForm::kAddress);
  // Each entry term is matched with its leading newline and two-space indent and its trailing
  // space, so it must appear as a listed entry and not merely somewhere in the text.
  for (const char* term : {"?scale=N&stereo=MODE", "\n  scale=N ", "\n  stereo=MODE ", "\n  help "})
    EXPECT_NE(help.find(term), std::string::npos) << term;
  // Not a single "--" may appear, so no command-line spelling leaks into help shown for a link.
  EXPECT_EQ(help.find("--"), std::string::npos) << help;
}

TEST(command_line_test, values_from_outside_are_shortened_and_escaped) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {std::string(40, 'x'), std::string(40, 'x')},
      {std::string(41, 'x'), std::string(40, 'x') + "..."},
      {std::string(131'000, '9'), std::string(40, '9') + "..."},
      {"\x1b[31mred", "\\x1b[31mred"},  // an escape sequence cannot recolour the terminal
      {"two\nlines\r\tand\x7f", "two\\nlines\\r\\tand\\x7f"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 stays as it is
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},                    // a C1 control does not
      {"bad \xff\xc3", "bad \\xff\\xc3"},   // nor bytes that are not UTF-8
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate is not UTF-8
      // Bidirectional controls would show "\u202etfel" as "left": each is escaped, as
      // is every other invisible character that could hide or rearrange what is shown.
      {"\xe2\x80\xae"
       "tfel",
       "\\u202etfel"},
      {"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
       "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d"},
      {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
      {"a\xe2\x80\x8b"
       "b\xe2\x80\x8c\xe2\x80\x8d\xef\xbb\xbf\xc2\xad",
       "a\\u200bb\\u200c\\u200d\\ufeff\\u00ad"},                   // zero-width and soft hyphen
      {"one\xe2\x80\xa8two\xe2\x80\xa9", "one\\u2028two\\u2029"},  // line and paragraph ends
      {"\xe2\x81\xa0\xe2\x81\xaf\xef\xbf\xb9\xe1\xa0\x8e",
       "\\u2060\\u206f\\ufff9\\u180e"},  // word joiner, deprecated formats, annotations
      {"\xf3\xa0\x81\x81\xf3\xa0\x81\xbf", "\\U000e0041\\U000e007f"},  // tags, unseen ASCII
      // Neighbours of the escaped ranges stay as they are.
      {"\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\x9f\xe2\x81\xb0\xef\xbb\xbe",
       "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\x9f\xe2\x81\xb0\xef\xbb\xbe"},
      // An escape is one character of the forty, like the control characters'.
      {std::string(39, 'x') + "\xe2\x80\xae\xe2\x80\xae", std::string(39, 'x') + "\\u202e..."},
      // Forty characters, not bytes: a long accented value is cut between characters.
      {[] {
         // Fifty copies of a two-byte character, a hundred bytes in all. The expected text keeps
         // forty of them, eighty bytes, so a cut counted in bytes would show twenty characters and
         // fail.
         std::string s;
         for (int i = 0; i < 50; ++i)
           s += "\xc3\xa9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 40; ++i)
           s += "\xc3\xa9";
         return s + "...";
       }()},
  };
  for (const Case& c : cases) {
    // Only the first sixty bytes go into the failure message, so the 131,000-byte rows cannot
    // flood the output.
    EXPECT_EQ(ShownValue(c.value), c.shown) << testing::PrintToString(c.value.substr(0, 60));
  }
  // The same shortening, checked end to end: a huge value given to --scale is shown cut to forty
  // digits inside the rejection text.
  const std::string huge(131'000, '7');
  // These views refer to huge, which lives until the end of the test, beyond the call that reads
  // them.
  const std::string_view args[] = {"--scale", huge};
  EXPECT_EQ(Rejection({args[0], args[1]}),
            "--scale takes a whole number from 1 to 8, not \"" + std::string(40, '7') + "...\"");
}

TEST(command_line_test, a_bad_line_gets_its_reason_and_a_pointer_to_the_help) {
  // A usage error is prefixed with the program name and a colon, and a second line points to
  // --help.
  EXPECT_EQ(UsageErrorText("unknown option \"-x\""),
            "straight-four: unknown option \"-x\"\nTry 'straight-four --help'.");
}

TEST(command_line_test, help_names_every_option_and_key_in_both_layouts) {
  for (HelpLayout layout : {HelpLayout::kTerminal, HelpLayout::kProportional}) {
    const std::string help = HelpText(layout);
    // rfind with a start position of 0 can only match at index 0, so this checks that the help
    // text begins with the usage line.
    EXPECT_EQ(help.rfind("Usage: straight-four [--scale N] [--stereo MODE] [--convergence N]", 0),
              0u);
    for (const char* term :
         {"--scale N", "--stereo MODE", "--convergence N", "--swap", "--wiggle-rate HZ",
          "-h, --help", "-V, --version", "Escape", "F1", "F2", "F11", "double-click"}) {
      EXPECT_NE(help.find(term), std::string::npos) << term;
    }
    // Driven by the StereoModes table, so any mode added there must also appear in the help, with
    // the text saying what it serves.
    for (const StereoModeInfo& mode : StereoModes()) {
      EXPECT_NE(help.find(mode.name), std::string::npos);
      EXPECT_NE(help.find(mode.serves), std::string::npos) << mode.name;
    }
  }
  // The Linux program's own option, in its help alone.
  const std::string linux_help = HelpText(HelpLayout::kTerminal, OptionForm::kLinuxCommandLine);
  // Only the Linux command-line form adds --backend to the usage line and its own entry, and names
  // the environment variable.
  for (const char* term : {"[--wiggle-rate HZ] [--backend NAME] [--help]", "\n  --backend NAME ",
                           "STRAIGHT_FOUR_BACKEND"}) {
    EXPECT_NE(linux_help.find(term), std::string::npos) << term;
  }
  EXPECT_EQ(HelpText(HelpLayout::kTerminal).find("--backend"), std::string::npos);
  // In a terminal the meanings start in one column; in a proportional font, where no
  // run of spaces can line anything up, a term is followed by a colon instead.
  const std::string terminal = HelpText(HelpLayout::kTerminal);
  // In the terminal layout, meanings start after seventeen characters: two of indent, then the
  // term padded. "--stereo MODE" is thirteen wide plus two spaces, and "/" is one wide plus
  // fourteen.
  EXPECT_NE(terminal.find("\n  --stereo MODE  how each stereo pair is shown:\n"),
            std::string::npos);
  EXPECT_NE(terminal.find("\n  /              stop; when stopped, step one frame back\n"),
            std::string::npos);
  // A term too long for the column has its meaning on the next line, in the column.
  EXPECT_NE(terminal.find("\n    side-by-side-half\n                 3D televisions'"),
            std::string::npos);
  for (const std::string& text : {terminal, linux_help}) {
    // Lines are split at each newline, so the text is expected to end with one; every line before
    // it is measured.
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      // The limit is counted in bytes, which matches columns only while the help text is ASCII.
      EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
      start = end + 1;
    }
  }
  const std::string proportional = HelpText(HelpLayout::kProportional);
  EXPECT_NE(proportional.find("\n/: stop; when stopped, step one frame back\n"), std::string::npos);
  // The proportional layout must not contain two spaces in a row anywhere; terms are separated
  // from their meanings by ": " instead.
  EXPECT_EQ(proportional.find("  "), std::string::npos) << "no alignment by runs of spaces";
}

}  // namespace
}  // namespace sf
