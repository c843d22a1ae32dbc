// Which backend the Linux program takes, from its option, its environment variable and
// WAYLAND_DISPLAY; and the option taken out before the viewer reads the rest.
#include "window/wayland/backend_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace sf {
namespace {

TEST(BackendChoice, OptionWinsOverTheVariableAndIsTakenOut) {
  struct Case {
    std::vector<std::string_view> args;
    const char* variable;
    Backend backend;
    std::vector<std::string_view> rest;
  };
  const Case cases[] = {
      {{}, nullptr, Backend::kAutomatic, {}},
      {{}, "", Backend::kAutomatic, {}},  // set but empty: as if unset
      {{}, "x11", Backend::kX11, {}},
      {{}, "wayland", Backend::kWayland, {}},
      {{"--backend", "x11"}, "wayland", Backend::kX11, {}},
      {{"--scale", "2", "--backend=wayland", "--swap"},
       "x11",
       Backend::kWayland,
       {"--scale", "2", "--swap"}},
      {{"--backend", "x11", "--backend", "wayland"}, nullptr, Backend::kWayland, {}},  // the last
  };
  for (const Case& c : cases) {
    const BackendArguments taken = TakeBackendOption(c.args, c.variable);
    EXPECT_EQ(taken.error, "");
    EXPECT_EQ(taken.backend, c.backend) << (c.variable ? c.variable : "(unset)");
    EXPECT_EQ(taken.rest, c.rest);
  }
}

TEST(BackendChoice, NamesThatAreNotOursAreRefusedInOneLine) {
  struct Case {
    std::vector<std::string_view> args;
    const char* variable;
    std::string error;
  };
  const Case cases[] = {
      {{"--backend"}, nullptr, "--backend needs a name (wayland or x11)"},
      {{"--backend", "X11"}, nullptr, "--backend names no backend: \"X11\" (wayland or x11)"},
      {{"--backend="}, nullptr, "--backend names no backend: \"\" (wayland or x11)"},
      {{}, "mir\n", "STRAIGHT_FOUR_BACKEND names no backend: \"mir\\n\" (wayland or x11)"},
      // A good option leaves a bad variable unread, as it would be overruled anyway.
      {{"--backend", "x11"}, "mir", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TakeBackendOption(c.args, c.variable).error, c.error);
}

TEST(BackendChoice, WaylandIsTriedWhereACompositorIsNamedOrItIsAskedFor) {
  EXPECT_TRUE(TryWaylandFirst(Backend::kAutomatic, "wayland-0"));
  EXPECT_FALSE(TryWaylandFirst(Backend::kAutomatic, nullptr));
  EXPECT_FALSE(TryWaylandFirst(Backend::kAutomatic, ""));
  EXPECT_FALSE(TryWaylandFirst(Backend::kX11, "wayland-0"));
  EXPECT_TRUE(TryWaylandFirst(Backend::kWayland, nullptr));  // and fails, saying why
}

}  // namespace
}  // namespace sf
