// Writes the eighteen built-in frames as WIC decodes them, 512 x 384 0x00RRGGBB words
// each (little-endian), one after another, to the file named on the command line.
#include <cstdio>

#include "frames/builtin_frames.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wic-dump OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  try {
    for (const sf::DecodedFrame& frame : sf::DecodeBuiltinFrames())
      std::fwrite(frame.pixels.data(), sizeof frame.pixels[0], frame.pixels.size(), out);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "wic-dump: %s\n", error.what());
    return 1;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
