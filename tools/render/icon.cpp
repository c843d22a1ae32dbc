// The icon's camera: aimed at the parts' middle and zoomed so that they fill the
// square, whatever their proportions.
#include "tools/render/icon.h"

#include <algorithm>
#include <limits>

namespace sf::render {
namespace {

View LookFrom(Vec3 eye, Vec3 target) {
  View view;
  view.origin = eye;
  view.forward = Normalize(target - eye);
  view.right = Normalize(Cross(view.forward, {0, 1, 0}));
  view.up = Cross(view.right, view.forward);
  return view;
}

// Where `p` lands on the image plane at unit focal length, from the optical axis.
std::pair<double, double> Project(const View& view, Vec3 p) {
  const Vec3 rel = p - view.origin;
  const double depth = Dot(rel, view.forward);
  return {Dot(rel, view.right) / depth, Dot(rel, view.up) / depth};
}

}  // namespace

RgbaImage RenderIcon(int size, const IconRig& rig, int threads) {
  const EngineDimensions dims;
  std::vector<Object> parts = BuildOneThrow(dims, rig.frame, rig.cylinder, rig.shaft_stub);

  // The parts' extent, from the corners of each one's bounding box: a little generous
  // for the round parts, which only widens the margin.
  Vec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  for (Object& part : parts) {
    part.Finish();
    lo = Min(lo, part.world_lo);
    hi = Max(hi, part.world_hi);
  }
  const Vec3 middle = (lo + hi) * 0.5;
  const double az = Radians(rig.azimuth_deg);
  const double el = Radians(rig.elevation_deg);
  const Vec3 back{-std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
  View view = LookFrom(middle + back * rig.distance, middle);

  double left = std::numeric_limits<double>::max(), right = -left;
  double bottom = left, top = -left;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
    const auto [u, v] = Project(view, p);
    left = std::min(left, u);
    right = std::max(right, u);
    bottom = std::min(bottom, v);
    top = std::max(top, v);
  }
  const double inner = size * (1 - 2 * rig.margin);
  view.focal_px = inner / std::max(right - left, top - bottom);
  // The box's middle on the picture's middle; y grows downward in pixels.
  view.centre_x = size / 2.0 - view.focal_px * (left + right) / 2;
  view.centre_y = size / 2.0 + view.focal_px * (bottom + top) / 2;
  return RenderView(std::move(parts), Lights{}, view, size, size, rig.samples_per_axis, threads);
}

}  // namespace sf::render
