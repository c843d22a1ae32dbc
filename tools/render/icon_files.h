// The icon's files: PNG through libpng's simplified API, and a Windows .ico that
// holds those same PNGs (every Windows since Vista reads PNG entries at any size).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tools/render/tracer.h"

namespace sf::render {

class IconFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
RgbaImage DecodePng(const std::vector<std::uint8_t>& png);  // to 8-bit RGBA

struct IcoEntry {
  int size = 0;  // square, 1 to 256 pixels
  std::vector<std::uint8_t> png;
};
std::vector<std::uint8_t> PackIco(const std::vector<IcoEntry>& entries);
// The entries of an .ico, as PackIco writes them; throws IconFileError on anything else.
std::vector<IcoEntry> UnpackIco(const std::vector<std::uint8_t>& ico);

}  // namespace sf::render
