/*
 * Connects the Linux program to one window system at Connect time: Wayland first where
 * TryWaylandFirst says so, falling back to X11 when the Wayland connection throws a WindowError
 * and Wayland was not named. Every later Platform call goes to whichever backend was kept.
 */
#include "window/wayland/linux_platform.h"

#include <cstdlib>
#include <string>

#include "window/ending.h"
#include "window/wayland/wayland_platform.h"
#include "window/x11/x11_platform.h"

namespace sf {

LinuxPlatform::LinuxPlatform(Backend backend, System& system)
    : backend_(backend), system_(system) {}

LinuxPlatform::~LinuxPlatform() = default;

void LinuxPlatform::Connect() {
  if (TryWaylandFirst(backend_, std::getenv("WAYLAND_DISPLAY"))) {
    chosen_ = std::make_unique<WaylandPlatform>();
    try {
      chosen_->Connect();
      return;
    } catch (const WindowError& error) {
      if (backend_ == Backend::kWayland) throw;  // asked for by name: no other will do
      system_.Tell("straight-four: " + std::string(error.what()) + "; using X11 instead",
                   System::Message::kWarning);
    }
  }
  // Reached when Wayland was not tried or its Connect threw: this assignment destroys any failed
  // WaylandPlatform.
  chosen_ = std::make_unique<X11Platform>();
  chosen_->Connect();
}

}  // namespace sf
