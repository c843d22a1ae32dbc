// The eighteen built-in frames, decoded from the picture records compiled into the
// program, in holder order (entry 0 is Image1).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace sf {

// Row-major 512 x 384 pixels, each 0x00RRGGBB (BGRX bytes in memory on a
// little-endian machine, which both an X server and a Win32 DIB take without conversion).
struct DecodedFrame {
  std::vector<std::uint32_t> pixels;
};

// A corrupt built-in record or image; what() names the frame ("Image7: ...").
class FrameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes the frame carried by holder number `holder` (1 to 18, Image1 to Image18).
// One at a time, so that a backend can hand each frame to its display and free it,
// and show the first frame before the others are decoded. Throws FrameError if the
// record or the image is bad; never returns a half-decoded picture.
DecodedFrame DecodeBuiltinFrame(int holder);

// The name a frame's faults are told by ("Image7"), and its JPEG stream as the record
// carries it, the record checked as DecodeBuiltinFrame checks it (FrameError), for a
// backend whose system decodes the stream itself.
std::string BuiltinFrameName(int holder);
std::span<const std::uint8_t> BuiltinFrameJpeg(int holder);

// All eighteen in holder order (entry 0 is Image1), for tests and benchmarks.
std::vector<DecodedFrame> DecodeBuiltinFrames();

}  // namespace sf
