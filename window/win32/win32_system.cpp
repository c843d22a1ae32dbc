// The program's files, messages and clock on Windows.
#include "window/win32/win32_system.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <string>
#include <utility>

#include "window/win32/arguments.h"

namespace sf::win32 {

CountClock& Win32System::Clock() {
  if (!clock_) clock_.emplace();
  return *clock_;
}

std::optional<std::string> Win32System::SettingsPath() {
  // The roaming application data folder, where a user's settings follow them.
  wchar_t folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return ToUtf8(std::wstring(folder, length) + L"\\straight-four\\straight-four.conf");
}

FileText Win32System::ReadFile(const std::string& path, std::size_t longest) {
  const auto unreadable = [](DWORD error) {
    wchar_t words[256];
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, words, static_cast<DWORD>(std::size(words)), nullptr);
    // The system's sentence ends in a full stop and a line end, which go in brackets.
    while (length > 0 && (words[length - 1] == L'.' || std::iswspace(words[length - 1])))
      --length;
    return FileText{FileText::State::kUnreadable,
                    {},
                    false,
                    length > 0 ? ToUtf8(std::wstring_view(words, length))
                               : "Windows error " + std::to_string(error)};
  };
  const std::wstring name = FromUtf8(path);
  // Shared every way, so that an editor holding the file open does not make it unreadable.
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    // A folder cannot be opened as a file at all: Windows only says access is denied.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return {FileText::State::kNotAFile, {}, false, {}};
    return unreadable(error);
  }
  // A pipe or a device would keep ReadFile waiting before the window ever shows.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return {FileText::State::kNotAFile, {}, false, {}};
  }
  // A byte more than is asked for tells a longer file from one of exactly that size.
  std::string text(longest + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    DWORD got = 0;
    if (!::ReadFile(file, text.data() + size, static_cast<DWORD>(text.size() - size), &got,
                    nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return unreadable(error);
    }
    if (got == 0) break;
    size += got;
  }
  CloseHandle(file);
  const bool cut = size > longest;
  text.resize(std::min(size, longest));
  return {FileText::State::kRead, std::move(text), cut, {}};
}

void Win32System::Tell(std::string_view text, Message kind) {
  // A windowed program has no console: even started from one, cmd.exe does not wait
  // for it, so printed text would land after the next prompt.
  MessageBoxW(owner_, FromUtf8(std::string(text)).c_str(), L"straight-four",
              MB_OK | (kind == Message::kError     ? MB_ICONERROR
                       : kind == Message::kWarning ? MB_ICONWARNING
                                                   : MB_ICONINFORMATION));
}

}  // namespace sf::win32
