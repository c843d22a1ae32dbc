// Which window system the Linux program draws on. Both are built in: a Wayland desktop
// gets its own client, anything else (and a Wayland desktop whose compositor does not
// answer) the X11 one. Forced as other toolkits' users already do it (GDK_BACKEND,
// SDL_VIDEODRIVER, Chromium's --ozone-platform), by name, "wayland" or "x11":
//   straight-four --backend x11          or          STRAIGHT_FOUR_BACKEND=x11
// the option winning over the variable.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sf {

enum class Backend { kAutomatic, kWayland, kX11 };

inline constexpr const char* kBackendVariable = "STRAIGHT_FOUR_BACKEND";

// The arguments with --backend NAME (or --backend=NAME) taken out, for the viewer's
// own options, and the backend they and `variable` (the environment variable's value,
// null if unset) choose; or `error`, one line for UsageErrorText, when a name is not
// one of ours.
struct BackendArguments {
  std::vector<std::string_view> rest;
  Backend backend = Backend::kAutomatic;
  std::string error;
};
BackendArguments TakeBackendOption(std::span<const std::string_view> args, const char* variable);

// Automatic: Wayland where `wayland_display` (WAYLAND_DISPLAY) names a compositor.
bool TryWaylandFirst(Backend backend, const char* wayland_display);

}  // namespace sf
