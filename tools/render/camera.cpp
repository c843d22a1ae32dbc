// The stereo rig's cameras.
#include "tools/render/camera.h"

namespace sf::render {

StereoRig::StereoRig() {
  focal_px = 1000;
  baseline = 60;
  shift_px = 20;
  centre_x = kHalfWidth / 2.0;
  centre_y = kImageHeight / 2.0;
}

Vec3 StereoRig::toward_viewer() const {
  const double az = Radians(azimuth_deg);
  const double el = Radians(elevation_deg);
  return {-std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
}

View EyeView(const StereoRig& rig, Eye eye) {
  View v;
  const Vec3 back = rig.toward_viewer();
  v.forward = -back;
  v.right = Normalize(Cross(v.forward, {0, 1, 0}));
  v.up = Cross(v.right, v.forward);
  const double side = eye == Eye::kRight ? 0.5 : -0.5;
  v.origin = rig.target + back * rig.distance + v.right * (side * rig.baseline);
  v.focal_px = rig.focal_px;
  // The right eye's picture moves right and the left eye's left, by h each.
  v.centre_x = rig.centre_x + (eye == Eye::kRight ? rig.shift_px : -rig.shift_px);
  v.centre_y = rig.centre_y;
  return v;
}

Ray PrimaryRay(const View& view, double px, double py) {
  const Vec3 dir = view.forward * view.focal_px + view.right * (px - view.centre_x) -
                   view.up * (py - view.centre_y);
  return {view.origin, Normalize(dir)};
}

Projection Project(const View& view, Vec3 point) {
  const Vec3 rel = point - view.origin;
  const double depth = Dot(rel, view.forward);
  return {view.centre_x + view.focal_px * Dot(rel, view.right) / depth,
          view.centre_y - view.focal_px * Dot(rel, view.up) / depth, depth};
}

}  // namespace sf::render
