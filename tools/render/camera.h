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

#include "engine/frame_format.h"
#include "tools/render/geometry.h"

namespace sf::render {

inline constexpr int kHalfWidth = kFrameHalfWidth;
inline constexpr int kImageHeight = kFrameHeight;

enum class Eye { kRight, kLeft };  // shown in the left half, in the right half

struct StereoRig {
  Vec3 target{0, 70, 0};  // the point of the engine the rig is aimed at
  // Where the rig stands, seen from the target: turned from the front (+z) toward -x
  // by the azimuth, raised by the elevation, at this distance.
  double azimuth_deg = 57;
  double elevation_deg = 27;
  double distance = 1150;
  // The optical axes are level as well as parallel: the pictures are moved down on
  // the image plane (a shifted lens) instead of the cameras being tilted. That keeps
  // the cylinders upright and makes depth grow only with the distance along the row,
  // from the near end at the bottom left to the far end at the top right, so the
  // pair's offset grows from the bottom of the picture to the top.
  double focal_px = 822;
  // The baseline sets the spread of the offset over the engine's depth and the shift
  // sets where that spread lies: together they put every visible point between about
  // 13 pixels (the crankshaft's nose, nearest) and 29 (the far end of the row).
  double baseline = 49.6;  // between the two cameras, millimetres
  double shift_px = 31.2;  // h above: each half's picture moved sideways by this much
  // Where the target lands in each half before the sideways shifts: a little right of
  // the middle, so that after them both halves keep a margin on either side.
  double target_x_px = 140;
  double target_y_px = 164;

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

}  // namespace sf::render
