// The Linux program's system, whatever its window: files through the system's own calls,
// messages on the terminal's standard output and error, and the monotonic clock.
#include "window/posix/posix_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sf {

CountClock& PosixSystem::Clock() {
  return MonotonicCountClock();
}

std::optional<std::string> PosixSystem::SettingsPath() {
  // The XDG base directories: $XDG_CONFIG_HOME if it is an absolute path, else
  // ~/.config.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return std::nullopt;
  }
  return folder + "/straight-four/straight-four.conf";
}

FileText PosixSystem::ReadFile(const std::string& path, std::size_t longest) {
  // The system's own calls: a file stream would set up the C++ locales first, which
  // costs the start-up almost half a megabyte of the library's pages. Opened without
  // blocking, for a named pipe would otherwise wait for a writer before the window
  // ever shows, and only read once it has proved a regular file.
  const auto unreadable = [](int error) {
    return FileText{FileText::State::kUnreadable, {}, false, std::strerror(error)};
  };
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file < 0) return errno == ENOENT ? FileText{} : unreadable(errno);
  struct stat status {};
  if (fstat(file, &status) != 0) {
    const int error = errno;
    close(file);
    return unreadable(error);
  }
  if (!S_ISREG(status.st_mode)) {
    close(file);
    return {FileText::State::kNotAFile, {}, false, {}};
  }
  // A byte more than is asked for tells a longer file from one of exactly that size.
  std::string text(longest + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = read(file, text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(file);
      return unreadable(error);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  close(file);
  const bool cut = size > longest;
  text.resize(std::min(size, longest));
  return {FileText::State::kRead, std::move(text), cut, {}};
}

void PosixSystem::Tell(std::string_view text, Message kind) {
  // Only what was asked for (help, the version) is output; a warning or an error must
  // not end up in a pipe meant for it.
  std::FILE* to = kind == Message::kInformation ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), to);
  if (!text.ends_with('\n')) std::fputc('\n', to);
}

}  // namespace sf
