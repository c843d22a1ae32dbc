// The renderer: the slotted-yoke kinematics checked on the built scene itself (ray
// probes find the crowns and the crank pins where r cos and r sin of the crank angle
// put them), the same pixels with any number of threads, and the committed frames
// still being what it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/frames/committed_frames.h"
#include "tools/render/jpeg_writer.h"
#include "tools/render/tracer.h"
#include "window/frames/builtin_frames.h"
#include "window/frames/picture_record.h"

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
