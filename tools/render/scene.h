// The engine model: one table of dimensions, the slotted-yoke kinematics, the camera
// rig's placement and the lights, and the solids of the scene at any crank angle.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/animation_state.h"
#include "tools/render/geometry.h"
#include "tools/render/shapes.h"

namespace sf::render {

// Millimetres. The engine's frame: x along the crankshaft (cylinder 1 at -x), y up
// along the cylinders, z toward the front; the crank axis is the x axis.
//
// The yoke's slot runs across the cylinder and must hold the crank pin's whole
// circle, so it is the stroke plus the pin's diameter long; for the yoke to be no
// wider than its piston the stroke has to be well short of the bore (oversquare)
// and the pin slim.
struct EngineDimensions {
  double bore = 80;
  double stroke = 52;
  double cylinder_pitch = 100;  // about 1.25 bores
  // Piston: a little under the bore, three rings near the crown standing proud of it.
  double piston_radius = 39.2;
  double piston_height = 62;
  double ring_radius = 39.9;
  double ring_height = 3;
  double ring_from_crown[3] = {6, 13, 20};
  // Slotted yoke: a block as wide as the piston along its slot, from a floor below
  // the slot straight up to the piston's skirt. Thin along the crankshaft, so that
  // its corners pass inside the liner's bore and the webs sit close on either side.
  double yoke_thickness = 20;
  double yoke_floor = 7;  // below the slot
  // Liners: green tubes, the half toward the viewer cut away, reaching down to just
  // above the crank's sweep.
  double liner_inner_radius = 41;
  double liner_outer_radius = 47.5;
  double liner_above_crown = 8;  // above the crown at the top of its travel
  // Crankshaft.
  double main_journal_radius = 14;
  double pin_radius = 7.5;
  double web_thickness = 10;
  double web_gap = 11;  // between the yoke and each web, to see the pin riding in the slot
  double web_half_width = 10;
  double shaft_end_length = 34;
  double crank_clearance = 3;  // between the crank's sweep and the pistons and liners

  double crank_radius() const { return stroke / 2; }
  double pin_length() const { return yoke_thickness + 2 * web_gap; }
  double slot_length() const { return stroke + 2 * pin_radius; }
  double slot_height() const { return 2 * pin_radius; }
  double cylinder_x(int cylinder) const { return (cylinder - 1.5) * cylinder_pitch; }
  // How far any part of the turning crankshaft reaches from its axis: the round end
  // of a web around the pin, or its boss around the journal.
  double crank_sweep_radius() const {
    return std::max(crank_radius() + web_half_width, main_journal_radius + 4);
  }
  // The piston's skirt above its yoke's slot: high enough that the skirt clears the
  // crank's sweep wherever the pin stands, which at the bottom of the travel puts the
  // skirt level with the liner's lower end.
  double skirt_above_slot() const {
    return crank_radius() + crank_sweep_radius() + crank_clearance;
  }
  double crown_above_slot() const { return skirt_above_slot() + piston_height; }
  double liner_bottom() const { return crank_sweep_radius() + crank_clearance; }
  double liner_top() const { return crank_radius() + crown_above_slot() + liner_above_crown; }
};

using sf::kFrameCount;  // one turn, as many frames as the viewer has holders
inline constexpr double kFrameStepDegrees = 360.0 / kFrameCount;

// The crank angle of frame `frame` (0 for Image1 ... 17 for Image18) from Image1's.
double CrankAngleDegrees(int frame);
// The angle of cylinder `cylinder`'s (0..3) crank pin from the top of its circle:
// the outer throws (cylinders 1 and 4) stand half a turn from the inner ones, and in
// Image1 the outer pins are at the bottom.
double PinAngleDegrees(int frame, int cylinder);
// How far the yoke and piston of `cylinder` stand above the middle of their travel:
// a slotted yoke has no connecting rod, so this is exactly r cos(pin angle).
double PistonTravel(const EngineDimensions& dims, int frame, int cylinder);

enum Material { kPiston, kRing, kYoke, kYokeSlot, kCrank, kLiner, kLinerInside, kMaterialCount };

struct Lights {
  // Fixed to the engine: the key light (with soft shadows) and a shadowless fill.
  Vec3 key_dir = Normalize({0.35, 1.0, 0.55});
  double key_spread = 0.06;  // radius of the key light's disc, as a tangent
  Vec3 fill_dir = Normalize({-0.8, 0.3, 0.5});
};

// The solids of the engine at frame `frame`; `toward_viewer` (horizontal) says which
// half of each liner is cut away.
std::vector<Object> BuildEngine(const EngineDimensions& dims, int frame, Vec3 toward_viewer);

// One cylinder's moving parts alone, as the program's icon shows them: the piston with
// its yoke, and its crank throw with `shaft_stub` millimetres of main journal on each
// side; no liner.
std::vector<Object> BuildOneThrow(const EngineDimensions& dims, int frame, int cylinder,
                                  double shaft_stub);

}  // namespace sf::render
