// Taking the backend's option out of the arguments, and the automatic choice.
#include "window/wayland/backend_choice.h"

#include "window/command_line.h"

namespace sf {
namespace {

// Only these two exact lowercase names are known; anything else, an empty name included, gives
// nothing, and the caller turns that into an error.
std::optional<Backend> BackendNamed(std::string_view name) {
  if (name == "wayland") return Backend::kWayland;
  if (name == "x11") return Backend::kX11;
  return std::nullopt;
}

// `where` says whose name it was, the option or the variable, e.g. "--backend names no backend:
// ..." for the option.
std::string Refusal(std::string_view where, std::string_view name) {
  return std::string(where) + " names no backend: \"" + ShownValue(name) + "\" (wayland or x11)";
}

}  // namespace

BackendArguments TakeBackendOption(std::span<const std::string_view> args, const char* variable) {
  BackendArguments taken;
  std::optional<std::string_view> option;
  // Every --backend is taken out; when it is given more than once, the last name wins, since
  // `option` is overwritten. All other arguments keep their order in `rest`.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--backend") {
      // A trailing --backend with no name stops at once: `rest` then holds only the arguments
      // before it.
      if (i + 1 == args.size()) {
        taken.error = "--backend needs a name (wayland or x11)";
        return taken;
      }
      option = args[++i];
    } else if (arg.starts_with("--backend=")) {
      // "--backend=" with nothing after gives an empty name, which BackendNamed refuses below.
      option = arg.substr(arg.find('=') + 1);
    } else {
      taken.rest.push_back(arg);
    }
  }
  if (option) {
    if (const auto backend = BackendNamed(*option)) {
      taken.backend = *backend;
    } else {
      taken.error = Refusal("--backend", *option);
    }
  } else if (variable != nullptr && *variable != '\0') {
    if (const auto backend = BackendNamed(variable)) {
      taken.backend = *backend;
    } else {
      taken.error = Refusal(kBackendVariable, variable);
    }
  }
  return taken;
}

// A forced backend decides alone, whatever WAYLAND_DISPLAY says.
bool TryWaylandFirst(Backend backend, const char* wayland_display) {
  if (backend != Backend::kAutomatic) return backend == Backend::kWayland;
  return wayland_display != nullptr && *wayland_display != '\0';
}

}  // namespace sf
