// The command line as the shared parser gets it: split by Windows' quoting rules, the
// program's name dropped, every argument in UTF-8, and text back to UTF-16 for a box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/win32/arguments.h"

namespace sf::win32 {
namespace {

using Words = std::vector<std::string>;

TEST(arguments, split_by_windows_quoting_in_utf8) {
  struct Case {
    const wchar_t* command_line;
    Words arguments;
  };
  const Case cases[] = {
      {L"straight-four.exe", {}},
      {L"\"C:\\Program Files\\straight-four.exe\" --scale 2", {"--scale", "2"}},
      {L"sf.exe --stereo=anaglyph  --help", {"--stereo=anaglyph", "--help"}},
      {L"sf.exe --stereo \"left eye\"", {"--stereo", "left eye"}},
      {L"sf.exe --stereo=gauche\u00E9 \u6F22", {"--stereo=gauche\xC3\xA9", "\xE6\xBC\xA2"}},
      {L"sf.exe \U0001F697", {"\xF0\x9F\x9A\x97"}},  // beyond the BMP: a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArgumentsOf(c.command_line), c.arguments);
  }
}

TEST(arguments, utf8_round_trip_and_broken_text) {
  const std::wstring text = L"straight-four: unknown option \"--\u00E9\u6F22\U0001F697\"";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(L""), "");
  // A lone surrogate cannot be UTF-8: it becomes U+FFFD rather than vanishing.
  EXPECT_EQ(ToUtf8(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace sf::win32
