// Renders stereo frames of the engine: every pixel is the average of a fixed pattern
// of samples, each with its own shadow ray, so the result is the same on every run
// and with any number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/render/camera.h"
#include "tools/render/scene.h"

namespace sf::render {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // row-major, 3 bytes a pixel
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // row-major, 4 bytes a pixel, straight alpha
};

// One view of `objects` with a transparent background: each pixel's alpha is the
// share of its samples that met a solid. Used for the program's icon.
RgbaImage RenderView(std::vector<Object> objects, const Lights& lights, const View& view, int width,
                     int height, int samples_per_axis, int threads);

struct RenderOptions {
  int samples_per_axis = 4;  // samples per pixel is its square
  int threads = 2;
  // Rows [first_row, first_row + row_count) are rendered; the rest stay black. Lets a
  // test check a band of a frame at full quality without paying for all of it.
  int first_row = 0;
  int row_count = kImageHeight;
};

struct Renderer {
  EngineDimensions dims;
  StereoRig rig;
  Lights lights;

  // Frame `frame` (0 for Image1 ... 17 for Image18), 512 x 384: left half for the
  // right eye, right half for the left eye.
  RgbImage RenderFrame(int frame, const RenderOptions& options = {}) const;
};

}  // namespace sf::render
