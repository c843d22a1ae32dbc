// The committed JPEG files, read straight from the source tree.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sf::frames_test {

inline std::vector<std::uint8_t> ReadCommittedFrame(int holder) {
  const std::string path = std::string(SF_FRAMES_DIR) + "/Image" + std::to_string(holder) + ".jpg";
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace sf::frames_test
