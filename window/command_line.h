// The program's few options, the same on every system:
//   straight-four [--scale N] [--stereo MODE] [--convergence N] [--swap]
//                 [--wiggle-rate HZ] [--help] [--version]
// and the texts it says about them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "window/exit_codes.h"
#include "window/stereo.h"

namespace sf {

inline constexpr int kMaxScale = 8;

struct CommandLine {
  std::optional<int> scale;          // --scale N: each frame pixel as N x N screen pixels
  std::optional<StereoMode> stereo;  // --stereo MODE
  std::optional<int> convergence;    // --convergence N: from the mode's default
  bool swap = false;                 // --swap: the two views exchanged
  std::optional<int> wiggle_rate;    // --wiggle-rate HZ: wiggle's changes a second
  bool help = false;                 // --help or -h
  bool version = false;              // --version or -V
};

// Where the options come from: a command line ("--scale 2"), or a web page's address,
// whose query is "name=value" parts ("?scale=2&stereo=left", each part given here
// decoded, without its "&"). An address carries what others put there too (a tracking
// tag, a site's own parameters), so names that are not ours are passed over; a value of
// ours that is wrong is still refused. kLinuxCommandLine is a command line of the Linux
// program, which takes --backend out before the rest (window/wayland/backend_choice.h):
// parsed as kCommandLine, its help names that option too.
enum class OptionForm { kCommandLine, kAddress, kLinuxCommandLine };

// The arguments after the program's name, or one line saying what is wrong with them:
// for a command line without the program's name or a newline (UsageErrorText adds
// them), for an address a whole sentence in the address's own terms. Any text of the
// user's in it is passed through ShownValue first.
std::variant<CommandLine, std::string> ParseCommandLine(std::span<const std::string_view> args,
                                                        OptionForm form = OptionForm::kCommandLine);

// A scale as --scale and the settings file give it: a whole number from 1 to kMaxScale,
// in plain digits and nothing else; nothing if `text` is not one.
std::optional<int> ParseScale(std::string_view text);
// The same for the convergence (kLeastConvergence to kMostConvergence, with a sign if
// wanted, "+3" as the picture shows it) and wiggle's rate (kLeastWiggleRate to
// kMostWiggleRate).
std::optional<int> ParseConvergence(std::string_view text);
std::optional<int> ParseWiggleRate(std::string_view text);

// Text from outside (an option's value) as a message may show it: at most
// kLongestShownValue characters, then "...", with control characters, bytes that are
// not UTF-8 and invisible characters (bidirectional controls, zero-width ones) written
// as escapes, so that nothing the user typed can move the cursor, recolour a terminal,
// make a message box as wide as the screen or disguise itself as other text. A file's name may
// be longer: a message that names it is no use without its end.
inline constexpr std::size_t kLongestShownValue = 40;
std::string ShownValue(std::string_view text, std::size_t longest = kLongestShownValue);

// What a bad command line gets: "straight-four: <reason>" and, on a line of its own,
// where to find the options. No newline at the end.
std::string UsageErrorText(std::string_view reason);

// What --help shows: the usage line, the options, the keys and the pointer's modes.
// kTerminal lines terms and meanings up in columns of a fixed-width font; a message
// box's font is proportional, where spaces align nothing, so kProportional puts each
// term first on its line with its meaning after a colon. `form` says the options as
// they are given there.
enum class HelpLayout { kTerminal, kProportional };
std::string HelpText(HelpLayout layout = HelpLayout::kTerminal,
                     OptionForm form = OptionForm::kCommandLine);

// What --version prints, e.g. "straight-four 1.0.0".
std::string VersionText();

// The whole-number scale for a screen of `dpi` dots per inch: 1 below 144, 2 below 240,
// 3 from there on. Frames are stereo pairs; a fractional scale would blur their detail.
int ScaleForDpi(double dpi);

}  // namespace sf
