// The program's icon: one piston on its slotted yoke and its crank throw, rendered by
// the frame renderer from one camera onto a transparent square, at each size desktops
// ask for. Every size is rendered at that size rather than scaled down from a larger
// one, so that even 16 pixels get whole-pixel edges from the renderer's own sampling.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/render/tracer.h"

namespace sf::render {

inline constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};

struct IconRig {
  // An inner cylinder (its pin at the top in Image1) four frames on: the pin stands
  // forward, where the slot shows it, and the piston just above mid-stroke.
  int frame = 4;
  int cylinder = 1;
  // Long enough that the shaft runs right across the picture under the piston: at 16
  // pixels a grey bar under a bronze block is what still says "crank and piston".
  double shaft_stub = 45;  // millimetres of main journal either side of the webs
  // Where the camera stands, seen from the parts: turned from the front (+z) toward +x
  // (the other way from the frames' rig, so that the slot faces it), raised, at this
  // distance. Close enough for some perspective, so the parts read as solids.
  double azimuth_deg = -30;
  double elevation_deg = 18;
  double distance = 900;
  double margin = 0.06;  // of the side, left clear on every side of the parts
  int samples_per_axis = 8;
};

// The icon at `size` x `size` pixels, the parts filling it but for the margin.
RgbaImage RenderIcon(int size, const IconRig& rig = {}, int threads = 2);

}  // namespace sf::render
