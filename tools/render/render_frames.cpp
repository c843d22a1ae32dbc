// render-frames: renders the eighteen built-in stereo frames and writes them as
// Image1.jpg to Image18.jpg, by default into the source tree's frames/.
//
//   render-frames [--out DIR] [--samples-per-axis N] [--threads N]
//
// The defaults make the committed frames; the same run always writes the same bytes.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/render/jpeg_writer.h"
#include "tools/render/tracer.h"

namespace {

// std::stoi throws when no digits lead or the number overflows int. Setting used to 0 sends those
// cases to the same message as an out-of-range value. The end test rejects trailing text, so "8x"
// stops at used 1 and fails.
int ParseCount(std::string_view flag, const char* text, int lo, int hi) {
  int value = 0;
  std::size_t used = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || text[used] != '\0' || value < lo || value > hi) {
    throw std::runtime_error(std::string(flag) + " takes a whole number from " +
                             std::to_string(lo) + " to " + std::to_string(hi) + ", not '" + text +
                             "'");
  }
  return value;
}

int Run(int argc, char** argv) {
  std::string out_dir = SF_DEFAULT_FRAMES_DIR;
  sf::render::RenderOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Every flag takes a value, so a flag in last place gets the usage message. A flag given twice
    // keeps its last value.
    if (i + 1 >= argc || (arg != "--out" && arg != "--samples-per-axis" && arg != "--threads")) {
      throw std::runtime_error(
          "usage: render-frames [--out DIR] [--samples-per-axis N] [--threads N]");
    }
    // Consumes the value, so the loop resumes at the next flag.
    const char* value = argv[++i];
    if (arg == "--out") out_dir = value;
    // Each value is range-checked as it is parsed: samples from 1 to 16, threads from 1 to 64.
    if (arg == "--samples-per-axis") options.samples_per_axis = ParseCount(arg, value, 1, 16);
    if (arg == "--threads") options.threads = ParseCount(arg, value, 1, 64);
  }

  // The directory is never created here; a missing one stops the run before any rendering.
  if (!std::filesystem::is_directory(out_dir)) {
    throw std::runtime_error("no such directory: " + out_dir);
  }
  // One renderer serves every frame, and it is built before timing starts.
  const sf::render::Renderer renderer;
  const auto start = std::chrono::steady_clock::now();
  std::size_t total = 0;
  for (int frame = 0; frame < sf::render::kFrameCount; ++frame) {
    const auto jpeg = sf::render::EncodeFrameJpeg(renderer.RenderFrame(frame, options));
    // Frames count from 0 and files from 1, so frame 0 becomes Image1.jpg.
    const std::string path = out_dir + "/Image" + std::to_string(frame + 1) + ".jpg";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
    // Closing first makes the stream's state cover flushing errors as well as the write.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path);
    total += jpeg.size();
    std::printf("%s: %zu bytes\n", path.c_str(), jpeg.size());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("18 frames (36 views) in %.1f s, %zu bytes in all\n", seconds, total);
  return 0;
}

}  // namespace

// Any failure, bad arguments included, prints a single line on stderr and exits with status 1.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render-frames: %s\n", e.what());
    return 1;
  }
}
