// The pixels the desktop shows, for the browser tests to compare the page's with: each
// committed frame decoded by libjpeg-turbo, as on Linux, and put into a stereo mode by
// the shared code, with the keys panel over it after "panel". Writes the 18 frames of
// MODE to OUT, one after another, each 512 x 384 pixels of R, G, B bytes, row by row.
//
//   reference_frames MODE FRAMES_DIR OUT [panel]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation_state.h"
#include "frames/picture_record.h"
#include "window/keys_panel.h"
#include "window/stereo.h"

int main(int argc, char** argv) {
  const bool panel = argc == 5 && std::string(argv[4]) == "panel";
  if (argc != 4 && !panel) {
    std::fprintf(stderr, "usage: reference_frames MODE FRAMES_DIR OUT [panel]\n");
    return 2;
  }
  const auto mode = sf::StereoModeNamed(argv[1]);
  if (!mode) {
    std::fprintf(stderr, "reference_frames: no stereo mode \"%s\"\n", argv[1]);
    return 2;
  }
  std::ofstream out(argv[3], std::ios::binary);
  for (int holder = 1; holder <= sf::kFrameCount; ++holder) {
    const std::string name = "Image" + std::to_string(holder);
    std::ifstream file(std::string(argv[2]) + "/" + name + ".jpg", std::ios::binary);
    const std::vector<std::uint8_t> jpeg{std::istreambuf_iterator<char>(file), {}};
    sf::DecodedFrame frame = sf::ShowInMode(sf::DecodeFrameJpeg(jpeg, name), *mode);
    if (panel) frame = sf::WithKeysPanel(std::move(frame), *mode);
    std::vector<char> rgb;
    rgb.reserve(frame.pixels.size() * 3);
    for (const std::uint32_t p : frame.pixels) {
      rgb.push_back(static_cast<char>(p >> 16));
      rgb.push_back(static_cast<char>(p >> 8));
      rgb.push_back(static_cast<char>(p));
    }
    out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
  }
  return out ? 0 : 1;
}
