#include "window/wayland/surface_scale.h"

#include <algorithm>

namespace sf {
namespace {

// A surface of `logical` pixels covers this many device pixels at a fractional scale:
// rounded half away from zero, as compositors round a toplevel's size.
int DevicePixels(int logical, int scale) {
  return static_cast<int>((static_cast<long long>(logical) * scale + kScaleUnits / 2) /
                          kScaleUnits);
}

int Whole(int scale) {
  return std::max(1, scale / kScaleUnits);
}

}  // namespace

double DpiAtScale(int scale) {
  return 96.0 * scale / kScaleUnits;
}

SurfaceLayout LayoutForWindow(int width, int height, int scale, bool fractional) {
  scale = std::max(scale, 1);
  if (!fractional) {
    const int whole = Whole(scale);
    return LayoutForLogicalSize((width + whole - 1) / whole, (height + whole - 1) / whole,
                                whole * kScaleUnits, false);
  }
  // The smallest logical size whose device pixels, rounded, reach the window's: its
  // device size less half a pixel, divided by the scale and rounded up.
  const auto logical = [&](int device) {
    const long long twice = 2LL * device * kScaleUnits - kScaleUnits;
    return static_cast<int>(std::max(1LL, (twice + 2LL * scale - 1) / (2LL * scale)));
  };
  return LayoutForLogicalSize(logical(width), logical(height), scale, true);
}

SurfaceLayout LayoutForLogicalSize(int logical_width, int logical_height, int scale,
                                   bool fractional) {
  scale = std::max(scale, 1);
  SurfaceLayout layout;
  layout.logical_width = std::max(logical_width, 1);
  layout.logical_height = std::max(logical_height, 1);
  if (fractional) {
    layout.buffer_width = DevicePixels(layout.logical_width, scale);
    layout.buffer_height = DevicePixels(layout.logical_height, scale);
    layout.viewport = true;
  } else {
    layout.buffer_scale = Whole(scale);
    layout.buffer_width = layout.logical_width * layout.buffer_scale;
    layout.buffer_height = layout.logical_height * layout.buffer_scale;
  }
  return layout;
}

}  // namespace sf
