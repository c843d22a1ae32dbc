// The viewport's coordinate scale and the click rules every backend relies on.
#include "window/viewport.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

namespace sf {
namespace {

// The window's description holds together at compile time.
static_assert(std::string_view(kWindowTitle).size() == 80);
static_assert(kInteriorWidth == kFrameWidth);
static_assert(kClientHeight == kInteriorTop + kFrameHeight);  // only the frame's rows show
static_assert(kInteriorHeight == 764);

TEST(viewport_test, scale) {
  struct Case {
    int px, py;
    float x, y;
  };
  const Case cases[] = {
      {0, 0, 0.0f, 0.0f},
      {511, 383, 14.853730201721191f, 14.9609375f},  // the last visible pixel
      {256, 128, 7.441399097442627f, 5.0f},
      {-3, -64, -0.08720389753580093f, -2.5f},  // a captured drag outside
  };
  for (const Case& c : cases) {
    const ViewportPoint p = ToViewport(c.px, c.py);
    EXPECT_EQ(p.x, c.x) << c.px;
    EXPECT_EQ(p.y, c.y) << c.py;
  }
  // The interior's far corner is exactly the scale's width and height.
  const ViewportPoint corner = ToViewport(kInteriorWidth, kInteriorHeight);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(corner.x), 0x416E1FF1u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(corner.y), 0x41EEC000u);
  for (int py = 0; py <= kFrameHeight; ++py)
    EXPECT_EQ(ToViewport(0, py).y, py / 25.6f);
}

TEST(viewport_test, clicks_from_press_and_release) {
  using K = Event::Kind;
  struct Case {
    ButtonAction action;
    int clicks;
    std::optional<K> event;
  };
  const Case cases[] = {
      {ButtonAction::kPress, 1, std::nullopt},    {ButtonAction::kRelease, 1, K::kClick},
      {ButtonAction::kPress, 2, K::kDoubleClick}, {ButtonAction::kRelease, 2, std::nullopt},
      {ButtonAction::kPress, 3, std::nullopt},    {ButtonAction::kRelease, 3, K::kClick},
      {ButtonAction::kPress, 4, K::kDoubleClick}, {ButtonAction::kRelease, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClickEventFor(c.action, c.clicks), c.event)
        << (c.action == ButtonAction::kPress ? "press " : "release ") << c.clicks;
  }
}

}  // namespace
}  // namespace sf
