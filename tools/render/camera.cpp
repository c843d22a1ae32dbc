// The stereo rig's cameras.
#include "tools/render/camera.h"

namespace sf::render {

Vec3 StereoRig::toward_viewer() const {
  const double az = Radians(azimuth_deg);
  const double el = Radians(elevation_deg);
  return {-std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
}

View EyeView(const StereoRig& rig, Eye eye) {
  View v;
  const Vec3 back = rig.toward_viewer();
  v.forward = Normalize({-back.x, 0, -back.z});
  v.right = Normalize(Cross(v.forward, {0, 1, 0}));
  v.up = Cross(v.right, v.forward);
  const Vec3 middle = rig.target + back * rig.distance;
  const double side = eye == Eye::kRight ? 0.5 : -0.5;
  v.origin = middle + v.right * (side * rig.baseline);
  v.focal_px = rig.focal_px;
  // Place the target as seen from the midpoint between the cameras, then move the
  // right eye's picture right and the left eye's left, by h each.
  const Vec3 rel = rig.target - middle;
  const double depth = Dot(rel, v.forward);
  v.centre_x = rig.target_x_px - rig.focal_px * Dot(rel, v.right) / depth +
               (eye == Eye::kRight ? rig.shift_px : -rig.shift_px);
  v.centre_y = rig.target_y_px + rig.focal_px * Dot(rel, v.up) / depth;
  return v;
}

Ray PrimaryRay(const View& view, double px, double py) {
  const Vec3 dir = view.forward * view.focal_px + view.right * (px - view.centre_x) -
                   view.up * (py - view.centre_y);
  return {view.origin, Normalize(dir)};
}

}  // namespace sf::render
