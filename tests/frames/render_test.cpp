// The renderer: the slotted-yoke kinematics checked on the built scene itself (ray
// probes find the crowns and the crank pins where r cos and r sin of the crank angle
// put them), the solids' proportions and clearances, the same pixels with any number
// of threads, and the committed frames still being what it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/builtin_frames.h"
#include "frames/picture_record.h"
#include "tests/frames/committed_frames.h"
#include "tools/render/jpeg_writer.h"
#include "tools/render/tracer.h"

namespace sf {
namespace {

using render::Crossing;
using render::EngineDimensions;
using render::ObjectTree;
using render::Ray;
using render::Vec3;

constexpr double kDegree = 3.14159265358979323846 / 180;

// The crank angle of a cylinder's pin from the top of its circle, as the engine is
// meant to run: 20 degrees a frame, the outer throws half a turn from the inner ones,
// the outer pins at the bottom in Image1.
double ExpectedPinAngle(int frame, int cylinder) {
  const bool outer = cylinder == 0 || cylinder == 3;
  return (20.0 * frame + (outer ? 180.0 : 0.0)) * kDegree;
}

TEST(kinematics, piston_travel_is_r_cos_of_the_crank_angle) {
  const EngineDimensions dims;
  const double r = dims.stroke / 2;
  for (int frame = 0; frame < 18; ++frame) {
    for (int cylinder = 0; cylinder < 4; ++cylinder) {
      EXPECT_NEAR(render::PistonTravel(dims, frame, cylinder),
                  r * std::cos(ExpectedPinAngle(frame, cylinder)), 1e-9)
          << "Image" << frame + 1 << ", cylinder " << cylinder + 1;
    }
  }
}

TEST(kinematics, dead_centres_pairs_and_the_wrap) {
  const EngineDimensions dims;
  const double r = dims.stroke / 2;
  auto travel = [&](int frame, int cylinder) {
    return render::PistonTravel(dims, frame, cylinder);
  };
  // Image1: outer pistons at the bottom, inner at the top; Image10 the reverse.
  for (int cylinder : {0, 3}) {
    EXPECT_NEAR(travel(0, cylinder), -r, 1e-9);
    EXPECT_NEAR(travel(9, cylinder), r, 1e-9);
  }
  for (int cylinder : {1, 2}) {
    EXPECT_NEAR(travel(0, cylinder), r, 1e-9);
    EXPECT_NEAR(travel(9, cylinder), -r, 1e-9);
  }
  for (int frame = 0; frame < 18; ++frame) {
    EXPECT_NEAR(travel(frame, 0), travel(frame, 3), 1e-9);   // outer pair together
    EXPECT_NEAR(travel(frame, 1), travel(frame, 2), 1e-9);   // inner pair together
    EXPECT_NEAR(travel(frame, 0), -travel(frame, 1), 1e-9);  // half a turn apart
    // Every step, Image18 to Image1 included, turns the crank by the same 20 degrees.
    const int next = (frame + 1) % 18;
    const double step = render::PinAngleDegrees(next, 0) - render::PinAngleDegrees(frame, 0);
    EXPECT_NEAR(std::remainder(step - 20, 360), 0, 1e-9) << "Image" << frame + 1;
  }
}

// Probes the built scene: a ray down the cylinder's axis meets the piston's crown, and
// a ray along the yoke's slot, from its far end, meets the crank pin riding in it.
TEST(kinematics, scene_puts_crowns_and_pins_where_the_crank_says) {
  const EngineDimensions dims;
  const render::StereoRig rig;
  const double r = dims.stroke / 2;
  for (int frame = 0; frame < 18; ++frame) {
    const ObjectTree tree(render::BuildEngine(dims, frame, rig.toward_viewer()));
    for (int cylinder = 0; cylinder < 4; ++cylinder) {
      SCOPED_TRACE("Image" + std::to_string(frame + 1) + ", cylinder " +
                   std::to_string(cylinder + 1));
      const double angle = ExpectedPinAngle(frame, cylinder);
      const double x = dims.cylinder_x(cylinder);
      const double pin_y = r * std::cos(angle);
      const double pin_z = r * std::sin(angle);

      Crossing crown;
      ASSERT_TRUE(tree.Nearest(Ray{{x, 1000, 0}, {0, -1, 0}}, 1e9, crown));
      EXPECT_EQ(crown.material, render::kPiston);
      EXPECT_NEAR(1000 - crown.t, pin_y + dims.crown_above_slot(), 1e-6);

      // Start inside the slot at the end away from the pin, on the slot's centre line.
      const double toward = pin_z >= 0 ? 1 : -1;
      const double start = -toward * (dims.slot_length() / 2 - 1);
      Crossing pin;
      ASSERT_TRUE(tree.Nearest(Ray{{x, pin_y, start}, {0, 0, toward}}, 1e9, pin));
      EXPECT_EQ(pin.material, render::kCrank);
      EXPECT_NEAR(start + toward * pin.t, pin_z - toward * dims.pin_radius, 1e-6);
    }
  }
}

// The yoke measured on the built scene: rays along its slot's centre line, from in
// front and from behind, meet its end walls a piston's radius either side of the
// cylinder's axis, just where a ray at the piston's skirt meets the piston.
TEST(engine_solids, yoke_is_as_wide_as_its_piston) {
  const EngineDimensions dims;
  const render::StereoRig rig;
  for (int frame : {0, 4, 9, 13}) {
    const ObjectTree tree(render::BuildEngine(dims, frame, rig.toward_viewer()));
    for (int cylinder = 0; cylinder < 4; ++cylinder) {
      SCOPED_TRACE("Image" + std::to_string(frame + 1) + ", cylinder " +
                   std::to_string(cylinder + 1));
      const double x = dims.cylinder_x(cylinder);
      const double slot_y = render::PistonTravel(dims, frame, cylinder);
      auto first_z = [&](double y, double toward) {
        Crossing c;
        EXPECT_TRUE(tree.Nearest(Ray{{x, y, -toward * 1000}, {0, 0, toward}}, 1e9, c));
        return std::pair{-toward * 1000 + toward * c.t, c.material};
      };
      const auto [front, front_material] = first_z(slot_y, -1);
      const auto [back, back_material] = first_z(slot_y, 1);
      EXPECT_EQ(front_material, render::kYoke);
      EXPECT_EQ(back_material, render::kYoke);
      // The liner's front half is cut away, so the piston shows from in front.
      const auto [piston, piston_material] = first_z(slot_y + dims.skirt_above_slot() + 1, -1);
      EXPECT_EQ(piston_material, render::kPiston);
      EXPECT_NEAR(front, piston, 1e-6);
      EXPECT_NEAR(front - back, 2 * dims.piston_radius, 1e-6);
      // And the slot fits inside that width with a wall left at each end.
      EXPECT_GE(front - dims.slot_length() / 2, 4.0);
    }
  }
}

// Parts that move against each other, or stand still while others move, must never
// share space: each piston with its rings and yoke, the crankshaft, and each liner
// are separate parts. Rays along z on a millimetre grid over the whole engine find
// every stretch inside every solid, and no two parts' stretches may overlap.
TEST(engine_solids, parts_never_overlap) {
  const EngineDimensions dims;
  const render::StereoRig rig;
  for (int frame = 0; frame < 18; ++frame) {
    SCOPED_TRACE("Image" + std::to_string(frame + 1));
    const ObjectTree tree(render::BuildEngine(dims, frame, rig.toward_viewer()));
    const std::vector<render::Object>& objects = tree.objects();
    // Part of each object: the crankshaft, or per cylinder its moving body or liner.
    std::vector<int> part(objects.size());
    Vec3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const render::Object& o = objects[i];
      const int cylinder = static_cast<int>(
          std::lround((o.world_lo.x + o.world_hi.x) / 2 / dims.cylinder_pitch + 1.5));
      const int material = o.base.material;
      part[i] = material == render::kCrank   ? 0
                : material == render::kLiner ? 10 + cylinder
                                             : 20 + cylinder;
      lo = render::Min(lo, o.world_lo);
      hi = render::Max(hi, o.world_hi);
    }
    int overlaps = 0;
    for (double x = lo.x + 0.37; x < hi.x; x += 1) {
      for (double y = lo.y + 0.41; y < hi.y; y += 1) {
        const Ray ray{{x, y, lo.z - 10}, {0, 0, 1}};
        // Every stretch of the ray inside each object, with the object's part.
        struct Stretch {
          double from, to;
          int part;
        };
        std::vector<Stretch> stretches;
        for (std::size_t i = 0; i < objects.size(); ++i) {
          const render::Object& o = objects[i];
          if (x < o.world_lo.x || x > o.world_hi.x || y < o.world_lo.y || y > o.world_hi.y) {
            continue;
          }
          double t = 0;
          double entered = 0;
          Crossing c;
          while (o.Hit(ray, t, 1e9, c)) {
            if (render::Dot(c.normal, ray.dir) < 0) {
              entered = c.t;
            } else {
              stretches.push_back({entered, c.t, part[i]});
            }
            t = c.t + 1e-7;
          }
        }
        for (std::size_t a = 0; a < stretches.size(); ++a) {
          for (std::size_t b = a + 1; b < stretches.size(); ++b) {
            const Stretch& p = stretches[a];
            const Stretch& q = stretches[b];
            if (p.part == q.part) continue;
            const double shared = std::min(p.to, q.to) - std::max(p.from, q.from);
            if (shared > 1e-3 && overlaps++ < 5) {
              ADD_FAILURE() << "parts " << p.part << " and " << q.part << " overlap by " << shared
                            << " mm at x " << x << ", y " << y << ", z "
                            << lo.z - 10 + std::max(p.from, q.from);
            }
          }
        }
      }
    }
    EXPECT_EQ(overlaps, 0);
  }
}

TEST(renderer, threads_do_not_change_a_pixel) {
  render::Renderer renderer;
  render::RenderOptions options;
  options.first_row = 160;
  options.row_count = 12;
  options.threads = 1;
  const render::RgbImage one = renderer.RenderFrame(4, options);
  options.threads = 3;
  const render::RgbImage three = renderer.RenderFrame(4, options);
  EXPECT_EQ(one.rgb, three.rgb);
}

// Renders one 16-row band (a row of JPEG blocks) of every frame at full quality,
// encodes and decodes it as the committed frames were, and compares the band's inner
// rows (the outer rows' chroma also depends on the rows around the band) with the
// committed frame. The
// result is the same byte for byte on the machine that made the frames; a little
// tolerance lets another compiler's rounding through but not a changed picture.
TEST(renderer, committed_frames_are_what_it_makes) {
  const render::Renderer renderer;
  for (int frame = 0; frame < 18; ++frame) {
    SCOPED_TRACE("Image" + std::to_string(frame + 1));
    render::RenderOptions options;
    options.first_row = 16 * (1 + (frame * 7) % 21);  // bands spread over the picture
    options.row_count = 16;
    const auto jpeg = render::EncodeFrameJpeg(renderer.RenderFrame(frame, options));
    const DecodedFrame made = DecodeFrameJpeg(jpeg, "rendered");
    const DecodedFrame committed = DecodeBuiltinFrame(frame + 1);
    long total = 0;
    int large = 0;
    int channels = 0;
    for (int y = options.first_row + 2; y < options.first_row + options.row_count - 2; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const std::uint32_t a = made.pixels[y * kFrameWidth + x];
        const std::uint32_t b = committed.pixels[y * kFrameWidth + x];
        for (int shift : {0, 8, 16}) {
          const int d =
              std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
          total += d;
          large += d > 6;
          ++channels;
        }
      }
    }
    EXPECT_LE(static_cast<double>(total) / channels, 0.5);
    EXPECT_LE(large, channels / 100);
  }
}

}  // namespace
}  // namespace sf
