// What another client holds in the X server, through the X-Resource extension: how a
// test or benchmark sees that a program lets go of the pixmaps it no longer shows.
#pragma once

#include <cstdint>
#include <ostream>

#include "tests/xharness/x_harness.h"

namespace sf::xharness {

struct Pixmaps {
  long count = 0;
  std::uint64_t bytes = 0;
  bool operator==(const Pixmaps&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Pixmaps& p) {
  return os << p.count << " pixmaps of " << p.bytes << " bytes";
}

// The pixmaps of the client that made `window`, as the server counts them. Throws
// std::runtime_error if the server has no X-Resource extension.
Pixmaps PixmapsOf(XClient& x, XWindow window);

}  // namespace sf::xharness
