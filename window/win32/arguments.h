// The command line and the messages about it, between Windows' UTF-16 and the shared
// code's UTF-8: the parser sees the same strings as on Linux, and what it says comes
// back intact, whatever the user typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sf::win32 {

// The arguments after the program's name in `command_line` (as GetCommandLineW gives
// it), split by Windows' own quoting rules, each as UTF-8.
std::vector<std::string> ArgumentsOf(const wchar_t* command_line);

// UTF-16 to UTF-8 and back. Text that is not valid (a lone surrogate) becomes U+FFFD
// rather than being lost.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

}  // namespace sf::win32
