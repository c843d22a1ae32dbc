// A pointer of the tests' own in a test's sway: a wlr virtual pointer on a connection of
// its own, that lives as long as the test (sway 1.7 can crash when one is destroyed
// right after it moved). Each call returns once sway has taken it, so that what a test
// does next (a key through another client, say) reaches the program after it.
#pragma once

#include <cstdint>

#include "tests/wayland/sway_harness.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace sf::wayland_test {

class VirtualPointer {
 public:
  // Throws std::runtime_error if sway cannot be reached or offers no virtual pointers.
  explicit VirtualPointer(const Sway& sway);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  // To the output's logical pixel (x, y), its middle, as sway's tree counts pixels.
  void MoveTo(int x, int y);
  // The left button down or up, stamped `time` (milliseconds, as Now() counts): the
  // program counts double-clicks by the stamps.
  void Button(bool down, std::uint32_t time);
  void Click(std::uint32_t time) {
    Button(true, time);
    Button(false, time);
  }
  // The clock the stamps are read from: milliseconds of the steady clock.
  static std::uint32_t Now();

 private:
  void Send();  // the frame that ends the event, and a round trip

  const Sway& sway_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

}  // namespace sf::wayland_test
