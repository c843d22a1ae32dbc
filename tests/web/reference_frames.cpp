// The pixels the desktop shows, for the browser tests to compare the page's with: each
// committed frame decoded by libjpeg-turbo, as on Linux, and put into a stereo mode by
// the shared code. Writes the 18 frames of NAME to OUT, one after another, each
// 512 x 384 pixels of R, G, B bytes, row by row.
//
//   reference_frames NAME FRAMES_DIR OUT
//
// NAME is a mode's name, then optionally a convergence ("+6", "-1"), "-swap" for the eyes
// exchanged, and "-panel" for the keys panel over it: "cross+6-swap-panel". A woven mode
// is as drawn at scale 1 from the screen's top-left; wiggle is its first picture, the left
// eye's view (the right eye's when swapped).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation_state.h"
#include "frames/picture_record.h"
#include "window/keys_panel.h"
#include "window/stereo.h"

namespace {

bool StripSuffix(std::string_view& name, std::string_view suffix) {
  if (!name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  return true;
}

// A trailing "+N" or "-N", taken off `name`.
bool StripConvergence(std::string_view& name, int& convergence) {
  std::size_t digits = name.find_last_not_of("0123456789");
  if (digits == std::string_view::npos || digits + 1 == name.size()) return false;
  if (name[digits] != '+' && name[digits] != '-') return false;
  convergence = std::atoi(std::string(name.substr(digits)).c_str());
  name.remove_suffix(name.size() - digits);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: reference_frames NAME FRAMES_DIR OUT\n");
    return 2;
  }
  std::string_view name = argv[1];
  const bool panel = StripSuffix(name, "-panel");
  const bool swap = StripSuffix(name, "-swap");
  int convergence = 0;
  StripConvergence(name, convergence);
  const auto mode = sf::StereoModeNamed(name);
  if (!mode) {
    std::fprintf(stderr, "reference_frames: no stereo mode in \"%s\"\n", argv[1]);
    return 2;
  }
  const sf::StereoSettings settings{.mode = *mode, .swap = swap, .convergence = convergence};
  std::ofstream out(argv[3], std::ios::binary);
  for (int holder = 1; holder <= sf::kFrameCount; ++holder) {
    const std::string frame_name = "Image" + std::to_string(holder);
    std::ifstream file(std::string(argv[2]) + "/" + frame_name + ".jpg", std::ios::binary);
    const std::vector<std::uint8_t> jpeg{std::istreambuf_iterator<char>(file), {}};
    sf::DecodedFrame frame = std::move(
        sf::ComposeStereo(sf::DecodeFrameJpeg(jpeg, frame_name), settings).pictures.front());
    if (panel) frame = sf::WithKeysPanel(std::move(frame), settings);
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
