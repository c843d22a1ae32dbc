// The engine's solids and the slotted-yoke kinematics.
#include "tools/render/scene.h"

namespace sf::render {

double CrankAngleDegrees(int frame) {
  return kFrameStepDegrees * frame;
}

double PinAngleDegrees(int frame, int cylinder) {
  const bool outer = cylinder == 0 || cylinder == 3;
  return CrankAngleDegrees(frame) + (outer ? 180.0 : 0.0);
}

double PistonTravel(const EngineDimensions& dims, int frame, int cylinder) {
  return dims.crank_radius() * std::cos(Radians(PinAngleDegrees(frame, cylinder)));
}

namespace {

Object Solid(Shape base, Transform place, std::vector<Shape> carve = {}) {
  Object o;
  o.base = base;
  o.carve = std::move(carve);
  o.place = place;
  return o;
}

// The piston, its rings and its yoke.
void AddPiston(std::vector<Object>& out, const EngineDimensions& d, int cylinder, int frame) {
  const double x = d.cylinder_x(cylinder);
  const double slot_y = PistonTravel(d, frame, cylinder);
  const Transform at_slot = Transform::Translation({x, slot_y, 0});

  // Yoke: a block as wide as the piston, the piston sitting on its top, with a
  // round-ended slot through it along the crankshaft. The slot's faces are darker
  // than the block's outside, so that it reads as a window even where the oblique
  // view sees its floor rather than through it.
  const double half_slot = d.slot_length() / 2;
  const double r = d.pin_radius;
  const double t = d.yoke_thickness / 2;
  const double half_width = d.piston_radius;
  const double skirt = d.skirt_above_slot();
  out.push_back(Solid(
      Shape::Box({-t, -(r + d.yoke_floor), -half_width}, {t, skirt, half_width}, kYoke), at_slot,
      {Shape::Box({-t - 1, -r, -(half_slot - r)}, {t + 1, r, half_slot - r}, kYokeSlot),
       Shape::Cylinder(0, 0, -(half_slot - r), r, -t - 1, t + 1, kYokeSlot),
       Shape::Cylinder(0, 0, half_slot - r, r, -t - 1, t + 1, kYokeSlot)}));
  // Piston and its rings.
  const double crown = d.crown_above_slot();
  out.push_back(Solid(Shape::Cylinder(1, 0, 0, d.piston_radius, skirt, crown, kPiston), at_slot));
  for (double from_crown : d.ring_from_crown) {
    const double top = crown - from_crown;
    out.push_back(
        Solid(Shape::Cylinder(1, 0, 0, d.ring_radius, top - d.ring_height, top, kRing), at_slot));
  }
}

// Liner: a tube with the half toward the viewer cut away along its axis. Its inner face
// has its own material so that the inside reads darker than the outside.
void AddLiner(std::vector<Object>& out, const EngineDimensions& d, int cylinder,
              Vec3 toward_viewer) {
  const double x = d.cylinder_x(cylinder);
  const Vec3 cut_normal = Normalize({toward_viewer.x, 0, toward_viewer.z});
  out.push_back(
      Solid(Shape::Cylinder(1, 0, 0, d.liner_outer_radius, d.liner_bottom(), d.liner_top(), kLiner),
            Transform::Translation({x, 0, 0}),
            {Shape::Cylinder(1, 0, 0, d.liner_inner_radius, d.liner_bottom() - 1, d.liner_top() + 1,
                             kLinerInside),
             Shape::HalfSpace(-cut_normal, 0, kLiner)}));
}

// Crank throw: the pin, and a web on each side. No counterweights: they would hide most
// of the yoke's slot from the viewer. In the throw's own frame the pin lies on +y.
void AddThrow(std::vector<Object>& out, const EngineDimensions& d, int cylinder, int frame) {
  const double x = d.cylinder_x(cylinder);
  const double r = d.pin_radius;
  const Transform throw_frame =
      Transform::RotationX(Radians(PinAngleDegrees(frame, cylinder)), {x, 0, 0});
  const double cr = d.crank_radius();
  const double pin_half = d.pin_length() / 2;
  out.push_back(
      Solid(Shape::Cylinder(0, cr, 0, r, -pin_half - 0.5, pin_half + 0.5, kCrank), throw_frame));
  for (double side : {-1.0, 1.0}) {
    const double a = side < 0 ? -pin_half - d.web_thickness : pin_half;
    const double b = a + d.web_thickness;
    const double w = d.web_half_width;
    out.push_back(Solid(Shape::Box({a, 0, -w}, {b, cr, w}, kCrank), throw_frame));
    out.push_back(Solid(Shape::Cylinder(0, cr, 0, w, a, b, kCrank), throw_frame));
    out.push_back(
        Solid(Shape::Cylinder(0, 0, 0, d.main_journal_radius + 4, a, b, kCrank), throw_frame));
  }
}

}  // namespace

std::vector<Object> BuildEngine(const EngineDimensions& d, int frame, Vec3 toward_viewer) {
  std::vector<Object> out;
  for (int cylinder = 0; cylinder < 4; ++cylinder) {
    AddPiston(out, d, cylinder, frame);
    AddLiner(out, d, cylinder, toward_viewer);
    AddThrow(out, d, cylinder, frame);
  }
  // Main journals between the throws, and the shaft's two ends.
  const Transform crank = Transform::RotationX(Radians(CrankAngleDegrees(frame)));
  const double web_out = d.pin_length() / 2 + d.web_thickness;
  for (int gap = 0; gap < 3; ++gap) {
    out.push_back(
        Solid(Shape::Cylinder(0, 0, 0, d.main_journal_radius, d.cylinder_x(gap) + web_out - 0.5,
                              d.cylinder_x(gap + 1) - web_out + 0.5, kCrank),
              crank));
  }
  const double first = d.cylinder_x(0) - web_out;
  const double last = d.cylinder_x(3) + web_out;
  out.push_back(Solid(Shape::Cylinder(0, 0, 0, d.main_journal_radius, first - d.shaft_end_length,
                                      first + 0.5, kCrank),
                      crank));
  out.push_back(Solid(Shape::Cylinder(0, 0, 0, d.main_journal_radius, last - 0.5,
                                      last + d.shaft_end_length, kCrank),
                      crank));
  return out;
}

std::vector<Object> BuildOneThrow(const EngineDimensions& d, int frame, int cylinder,
                                  double shaft_stub) {
  std::vector<Object> out;
  AddPiston(out, d, cylinder, frame);
  AddThrow(out, d, cylinder, frame);
  const Transform crank = Transform::RotationX(Radians(CrankAngleDegrees(frame)));
  const double x = d.cylinder_x(cylinder);
  const double web_out = d.pin_length() / 2 + d.web_thickness;
  for (double side : {-1.0, 1.0}) {
    const double inner = x + side * (web_out - 0.5);  // overlapping the web: no seam
    const double outer = x + side * (web_out + shaft_stub);
    out.push_back(Solid(Shape::Cylinder(0, 0, 0, d.main_journal_radius, std::min(inner, outer),
                                        std::max(inner, outer), kCrank),
                        crank));
  }
  return out;
}

}  // namespace sf::render
