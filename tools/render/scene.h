// The engine model: one table of dimensions, the slotted-yoke kinematics, the camera
// rig's placement and the lights, and the solids of the scene at any crank angle.
#pragma once

#include <vector>

#include "tools/render/geometry.h"
#include "tools/render/shapes.h"

namespace sf::render {

// Millimetres. The engine's frame: x along the crankshaft (cylinder 1 at -x), y up
// along the cylinders, z toward the front; the crank axis is the x axis.
struct EngineDimensions {
  double bore = 80;
  double stroke = 80;
  double cylinder_pitch = 100;  // about 1.25 bores
  // Piston: a little under the bore, three rings near the crown standing proud of it.
  double piston_radius = 39.2;
  double piston_height = 62;
  double ring_radius = 39.9;
  double ring_height = 3;
  double ring_from_crown[3] = {6, 13, 20};
  // Slotted yoke: a frame below the piston, joined to it by a rod; the slot runs
  // across the cylinder, as long as the stroke plus the pin's diameter.
  double rod_radius = 13;
  double rod_length = 82;
  double yoke_thickness = 34;  // along the crankshaft, between the crank webs
  double yoke_wall = 12;
  // Liners: green tubes, the half toward the viewer cut away.
  double liner_inner_radius = 40.5;
  double liner_outer_radius = 47;
  double liner_clearance = 2;    // above the yoke frame at the top of its travel
  double liner_above_crown = 8;  // above the crown at the top of its travel
  // Crankshaft.
  double main_journal_radius = 19;
  double pin_radius = 11;
  double web_thickness = 10;
  double web_half_width = 15;
  double counterweight_radius = 31;
  double shaft_end_length = 34;

  double crank_radius() const { return stroke / 2; }
  double pin_length() const { return yoke_thickness + 8; }
  double slot_length() const { return stroke + 2 * pin_radius; }
  double slot_height() const { return 2 * pin_radius; }
  double cylinder_x(int cylinder) const { return (cylinder - 1.5) * cylinder_pitch; }
  // The yoke frame's top above its slot's centre, and the piston's crown above it.
  double frame_top() const { return slot_height() / 2 + yoke_wall; }
  double crown_above_slot() const { return frame_top() + rod_length + piston_height; }
  double liner_bottom() const { return crank_radius() + frame_top() + liner_clearance; }
  double liner_top() const { return crank_radius() + crown_above_slot() + liner_above_crown; }
};

inline constexpr int kFrameCount = 18;
inline constexpr double kFrameStepDegrees = 20;

// The crank angle of frame `frame` (0 for Image1 ... 17 for Image18) from Image1's.
double CrankAngleDegrees(int frame);
// The angle of cylinder `cylinder`'s (0..3) crank pin from the top of its circle:
// the outer throws (cylinders 1 and 4) stand half a turn from the inner ones, and in
// Image1 the outer pins are at the bottom.
double PinAngleDegrees(int frame, int cylinder);
// How far the yoke and piston of `cylinder` stand above the middle of their travel:
// a slotted yoke has no connecting rod, so this is exactly r cos(pin angle).
double PistonTravel(const EngineDimensions& dims, int frame, int cylinder);

enum Material { kPiston, kRing, kYoke, kCrank, kLiner, kLinerInside, kMaterialCount };

struct Lights {
  // Fixed to the engine: the key light (with soft shadows) and a shadowless fill.
  Vec3 key_dir = Normalize({0.35, 1.0, 0.55});
  double key_spread = 0.06;  // radius of the key light's disc, as a tangent
  Vec3 fill_dir = Normalize({-0.8, 0.3, 0.5});
};

// The solids of the engine at frame `frame`; `toward_viewer` (horizontal) says which
// half of each liner is cut away.
std::vector<Object> BuildEngine(const EngineDimensions& dims, int frame, Vec3 toward_viewer);

}  // namespace sf::render
