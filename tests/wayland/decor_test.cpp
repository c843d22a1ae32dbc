// libdecor, opened at run time: found where it is installed, and otherwise one line
// saying why not (the program then runs undecorated), whatever is wrong with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "window/wayland/wayland_decor.h"

namespace sf {
namespace {

TEST(DecorLibrary, LoadedOrSaysWhyNot) {
  // A file by libdecor's name that is no library at all: a damaged installation.
  char folder[] = "/tmp/sf-decor-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string damaged = std::string(folder) + "/" + kDecorLibrary;
  std::ofstream(damaged).put('\0');

  struct Case {
    const char* name;
    std::string file;
    bool loaded;
    std::string said;  // a part of the reason
  };
  const Case cases[] = {
      {"the system's", kDecorLibrary, true, ""},
      {"not installed", "libsf-not-installed.so.0", false, "libsf-not-installed.so.0"},
      {"damaged", damaged, false, damaged},
      {"without libdecor's functions", "libc.so.6", false, "libdecor_new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecorLibrary library(c.file.c_str());
    EXPECT_EQ(library.loaded, c.loaded) << library.error;
    if (c.loaded) {
      EXPECT_EQ(library.error, "");
      EXPECT_NE(library.WindowState, nullptr);  // the last one looked for
    } else {
      EXPECT_NE(library.error.find(c.said), std::string::npos) << library.error;
      EXPECT_EQ(library.error.find('\n'), std::string::npos) << library.error;
    }
  }
  unlink(damaged.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace sf
