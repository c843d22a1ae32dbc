// CommandLineToArgvW is the splitting every Windows program's C runtime agrees with, so
// a quoted argument arrives as the user meant it.
#include "window/win32/arguments.h"

#include <windows.h>

#include "window/win32/system_library.h"

namespace sf::win32 {

std::vector<std::string> ArgumentsOf(const wchar_t* command_line) {
  std::vector<std::string> arguments;
  // Looked up, not imported: shell32 is a KnownDLL, but the DLLs it leans on need not
  // be (Wine's forwards this very function to shcore.dll). Imported, they would be
  // looked for before WinMain could keep the search out of the program's folder.
  using CommandLineToArgvWFn = wchar_t**(WINAPI*)(const wchar_t*, int*);
  static const auto split =
      FunctionIn<CommandLineToArgvWFn>(LoadSystemLibrary(L"shell32.dll"), "CommandLineToArgvW");
  if (split == nullptr) return arguments;
  int count = 0;
  wchar_t** words = split(command_line, &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i)  // words[0] is the program
    arguments.push_back(ToUtf8(words[i]));
  LocalFree(words);
  return arguments;
}

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int wide_length = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string utf8(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int narrow_length = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), narrow_length, nullptr, 0);
  std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), narrow_length, wide.data(), length);
  return wide;
}

}  // namespace sf::win32
