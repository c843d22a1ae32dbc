// The eighteen built-in frames, decoded from the picture records compiled into the
// program, in holder order (entry 0 is Image1).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace sf {

// Row-major 512 x 384 pixels, each 0x00RRGGBB (BGRX bytes in memory on a
// little-endian machine, which both SDL and a Win32 DIB take without conversion).
struct DecodedFrame {
  std::vector<std::uint32_t> pixels;
};

// A corrupt built-in record or image; what() names the frame ("Image7: ...").
class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws FrameError if any record or image is bad; never returns a partial table.
std::vector<DecodedFrame> DecodeBuiltinFrames();

}  // namespace sf
