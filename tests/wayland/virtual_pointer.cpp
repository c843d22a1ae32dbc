/*
 * Moves and clicks a pointer on a test's sway from outside the program under test. It connects as
 * a Wayland client to the socket that the sway's client environment names, binds a seat and the
 * virtual pointer manager in one roundtrip, and makes one virtual pointer. MoveTo and Button each
 * queue one event, and Send closes it with a frame and a roundtrip, so sway has taken the event
 * before the test's next step.
 */
#include "tests/wayland/virtual_pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace sf::wayland_test {
namespace {

// Filled by the registry listener during the constructor's first roundtrip; a global sway does not
// announce stays null.
struct Found {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
       std::uint32_t) {
      auto& found = *static_cast<Found*>(data);
      // Only the first seat announced is bound.
      if (std::strcmp(interface, wl_seat_interface.name) == 0 && found.seat == nullptr) {
        found.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
      } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        found.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
      }
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

// The value sway's client environment gives `name`, or "".
std::string EnvironmentValue(const Sway& sway, const std::string& name) {
  for (const std::string& entry : sway.ClientEnvironment()) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return "";
}

// The whole number after `"key":` in `json` from `from` on, and where it was.
int NumberAfter(const std::string& json, const std::string& key, std::size_t& from) {
  const std::size_t at = json.find("\"" + key + "\"", from);
  if (at == std::string::npos) return 0;
  from = json.find(':', at) + 1;
  return std::atoi(json.c_str() + from);
}

}  // namespace

VirtualPointer::VirtualPointer(const Sway& sway) : sway_(sway) {
  const std::string socket =
      EnvironmentValue(sway, "XDG_RUNTIME_DIR") + "/" + EnvironmentValue(sway, "WAYLAND_DISPLAY");
  display_ = wl_display_connect(socket.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot connect to sway at " + socket);
  Found found;
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, &found);
  // The roundtrip delivers every global announced so far, so `found` is complete before it is
  // read.
  wl_display_roundtrip(display_);
  seat_ = found.seat;
  manager_ = found.manager;
  if (manager_ == nullptr) throw std::runtime_error("sway offers no virtual pointers");
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
  // Makes sure sway has created the pointer before the first move is sent.
  wl_display_roundtrip(display_);
}

VirtualPointer::~VirtualPointer() {
  if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
  if (manager_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(manager_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) {
    // Flushes the destroy requests to sway before the connection closes.
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
  }
}

// Milliseconds of the steady clock cut to 32 bits, so the count wraps about every 49.7 days.
std::uint32_t VirtualPointer::Now() {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void VirtualPointer::MoveTo(int x, int y) {
  // sway spreads an absolute position over the box of all its outputs, which changes
  // with their scale: asked each time, it is the box the move lands in.
  const std::string outputs = sway_.Message({"-r", "-t", "get_outputs"});
  // Both sizes are read from the first output's rect, width and then the height after it.
  std::size_t at = outputs.find("\"rect\"");
  if (at == std::string::npos) throw std::runtime_error("sway has no output");
  int width = NumberAfter(outputs, "width", at), height = NumberAfter(outputs, "height", at);
  if (width <= 0 || height <= 0) throw std::runtime_error("sway's output has no size");
  // In halves of a pixel, so that the move lands in the pixel's middle and no rounding
  // can take it to the one before.
  zwlr_virtual_pointer_v1_motion_absolute(
      pointer_, Now(), static_cast<std::uint32_t>(std::clamp(2 * x + 1, 0, 2 * width)),
      static_cast<std::uint32_t>(std::clamp(2 * y + 1, 0, 2 * height)),
      static_cast<std::uint32_t>(2 * width), static_cast<std::uint32_t>(2 * height));
  Send();
}

// `time` comes from the caller, so a press and its release can carry times of the caller's choice.
void VirtualPointer::Button(bool down, std::uint32_t time) {
  zwlr_virtual_pointer_v1_button(
      pointer_, time, BTN_LEFT,
      down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  Send();
}

void VirtualPointer::Send() {
  zwlr_virtual_pointer_v1_frame(pointer_);
  if (wl_display_roundtrip(display_) < 0) throw std::runtime_error("lost sway");
}

}  // namespace sf::wayland_test
