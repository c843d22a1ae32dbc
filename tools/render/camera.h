// The stereo camera rig: two cameras with parallel optical axes, displaced along the
// rig's horizontal, each image shifted sideways so that the pair can be fused.
//
// The pair is for cross-eyed free viewing: the LEFT half of a frame is the RIGHT
// eye's view and the RIGHT half is the LEFT eye's view. With parallel axes a point at
// depth Z appears f*b/Z pixels further right to the left eye than to the right eye;
// the sideways shift of 2*h makes the scene in the right half lie f*b/Z - 2h further
// right, a negative number here: 13 to 29 pixels further LEFT, most for the farthest
// parts (the far end of the engine, at the top of the picture).
#pragma once

#include "tools/render/geometry.h"

namespace sf::render {

inline constexpr int kHalfWidth = 256;
inline constexpr int kImageHeight = 384;

enum class Eye { kRight, kLeft };  // shown in the left half, in the right half

struct StereoRig {
  Vec3 target{0, 70, 0};      // the engine's middle, which the rig looks at
  double azimuth_deg = 52;    // the rig stands to the front left, turned this far from +z
  double elevation_deg = 27;  // and looks down this much
  double distance = 1500;     // from the target to the midpoint between the cameras
  double focal_px = 0;        // see the definition: the numbers are chosen together
  double baseline = 0;        // between the two cameras, in millimetres
  double shift_px = 0;        // each half's image shift, h above
  double centre_x = 0;        // where the optical axis meets each half, before the shift
  double centre_y = 0;

  StereoRig();
  Vec3 toward_viewer() const;  // unit vector from the target toward the rig
};

struct View {
  Vec3 origin;
  Vec3 forward, right, up;
  double focal_px = 0;
  double centre_x = 0;  // the optical axis in this half's pixels, shift included
  double centre_y = 0;
};

View EyeView(const StereoRig& rig, Eye eye);
// The ray through point (px, py) of a half image, in pixels from its top-left corner.
Ray PrimaryRay(const View& view, double px, double py);
// Where a point lands in a half image (pixels), and its depth along the optical axis.
struct Projection {
  double x, y, depth;
};
Projection Project(const View& view, Vec3 point);

}  // namespace sf::render
