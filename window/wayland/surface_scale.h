// How the window's device pixels reach a Wayland compositor at its scale, as pure
// arithmetic. The viewer draws in device pixels at a whole scale of its own; the
// compositor places surfaces in logical pixels and shows them at the output's scale,
// which is a whole number through wl_output and wl_surface.set_buffer_scale, or a
// fraction (in 120ths) through fractional-scale-v1, where the buffer is mapped onto the
// logical size by wp_viewporter. Either way the buffer holds exactly the device pixels
// the surface covers, so the compositor copies it one to one and every frame pixel stays
// a whole block.
#pragma once

namespace sf {

// fractional-scale-v1 gives scales in 120ths: 120 is 1, 150 is 1.25.
inline constexpr int kScaleUnits = 120;

struct SurfaceLayout {
  int logical_width = 0, logical_height = 0;  // the surface's size on the desktop
  int buffer_width = 0, buffer_height = 0;    // device pixels, all of them the buffer's
  int buffer_scale = 1;                       // wl_surface.set_buffer_scale's
  bool viewport = false;                      // the buffer mapped by wp_viewport instead
};

// The density the viewer is told at `scale` (in 120ths): a Wayland desktop's 1 is 96 dpi.
double DpiAtScale(int scale);

// The surface for a window of `width` x `height` device pixels, as the viewer asked, at
// `scale` (in 120ths; a whole number of 120 unless `fractional`). The logical size is the
// smallest whose device pixels cover the window: the buffer is then a pixel larger than
// the window where the scale does not divide it, the extra row or column left blank
// beyond the window's edge.
SurfaceLayout LayoutForWindow(int width, int height, int scale, bool fractional);

// The surface for a size the compositor gives in logical pixels (full screen).
SurfaceLayout LayoutForLogicalSize(int logical_width, int logical_height, int scale,
                                   bool fractional);

}  // namespace sf
