// Encodes a rendered frame as the program's built-in frames must be: JFIF 1.01 with a
// density of 100 x 100 dots per inch, baseline, YCbCr 4:2:0, libjpeg's quality-75
// tables and the standard Huffman tables, and no other markers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/render/tracer.h"

namespace sf::render {

class JpegError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> EncodeFrameJpeg(const RgbImage& image);

}  // namespace sf::render
