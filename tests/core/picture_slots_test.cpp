// The pictures a backend holds stay as many as the viewer keeps alive: the keys panel
// and F2 make and drop a picture at every frame, for as long as the program runs.
#include "window/picture_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/animation_state.h"
#include "recording_platform.h"
#include "window/viewer.h"

namespace sf {
namespace {

// The recording platform keeping its pictures as a backend does, each named 101 and up
// by its slot; a draw or a drop that names no picture kept is counted, as a backend
// would draw another picture, or nothing, in its place.
class SlotPlatform final : public RecordingPlatform {
 public:
  PictureSlots<std::uint32_t> pictures;
  int unknown_pictures = 0;

  PlatformPicture TakePicture(const DecodedFrame& frame, int width, int height) override {
    RecordingPlatform::TakePicture(frame, width, height);
    return kFirst + pictures.Add(frame.pixels.at(0));
  }
  void DropPicture(PlatformPicture picture) override {
    RecordingPlatform::DropPicture(picture);
    if (!Kept(picture)) ++unknown_pictures;
    pictures.Remove(picture - kFirst);
  }
  void DrawPicture(PlatformPicture picture, int x, int y, int scale) override {
    RecordingPlatform::DrawPicture(picture, x, y, scale);
    if (!Kept(picture)) ++unknown_pictures;
  }
  void PresentPicture(PlatformPicture picture, int x, int y, int scale) override {
    RecordingPlatform::PresentPicture(picture, x, y, scale);
    if (!Kept(picture)) ++unknown_pictures;
  }

 private:
  static constexpr PlatformPicture kFirst = 101;
  bool Kept(PlatformPicture picture) {
    return picture >= kFirst && pictures.Find(picture - kFirst) != nullptr;
  }
};

TEST(picture_slots_test, a_slot_let_go_is_the_next_filled_and_never_twice_over) {
  PictureSlots<std::string> slots;
  EXPECT_EQ(slots.Add("a"), 0u);
  EXPECT_EQ(slots.Add("b"), 1u);
  EXPECT_EQ(slots.Add("c"), 2u);
  EXPECT_EQ(slots.Remove(1), "b");
  EXPECT_EQ(slots.Remove(1), std::nullopt) << "dropped twice";
  EXPECT_EQ(slots.Remove(9), std::nullopt) << "never taken";
  EXPECT_EQ(slots.Find(1), nullptr);
  EXPECT_THROW(slots.At(1), std::out_of_range);

  EXPECT_EQ(slots.Add("d"), 1u);
  EXPECT_EQ(slots.Add("e"), 3u) << "the slot freed twice was handed out once";
  EXPECT_EQ(slots.At(1), "d");
  EXPECT_EQ(slots.slots(), 4u);
  EXPECT_EQ(slots.in_use(), 4u);

  std::string kept;
  slots.Remove(0);
  slots.ForEach([&](const std::string& item) { kept += item; });
  EXPECT_EQ(kept, "dce");
}

TEST(picture_slots_test, the_panel_and_f2_at_every_frame_leave_the_slots_where_they_were) {
  SlotPlatform platform;
  FakeClock clock;
  {
    AnimationState state;
    Viewer viewer(platform, clock, state, {});
    const auto turn = [&] {
      for (int holder = 1; holder <= kFrameCount; ++holder)
        viewer.ShowFrame(viewer.HolderPicture(holder));
    };
    const auto press = [&](int key) {
      platform.at_pump[platform.pumps + 1] = [key](PlatformEvents& events) {
        events.FunctionKey(key, false);
      };
      viewer.PumpEvents();
    };

    turn();  // every frame taken once
    const std::size_t in_use = platform.pictures.in_use();
    ASSERT_EQ(in_use, static_cast<std::size_t>(kFrameCount));

    // A new picture with the panel at every frame, and a new mode every third frame, a
    // hundred times over, so that nearly every frame is made again in its mode as well.
    // Every mode seen the same number of times, so that the last press is back at cross.
    const int frames = 3 * static_cast<int>(StereoModes().size()) * 8;
    press(kKeysPanelKey);
    for (int frame = 0; frame < frames; ++frame) {
      if (frame % 3 == 0) press(kNextStereoKey);
      viewer.ShowFrame(viewer.HolderPicture(frame % kFrameCount + 1));
    }
    press(kKeysPanelKey);
    clock.now += kNoteTime;  // the last mode's name gone from the picture
    turn();

    EXPECT_EQ(viewer.stereo(), StereoMode::kCross);
    EXPECT_GT(platform.taken, 600);
    EXPECT_EQ(platform.pictures.in_use(), in_use);
    EXPECT_LE(platform.pictures.slots(), 2 * in_use + 1) << "wiggle's two a frame, and the panel's";
  }
  EXPECT_EQ(platform.pictures.in_use(), 0u) << "all dropped with the viewer";
  EXPECT_EQ(platform.unknown_pictures, 0) << "a picture drawn or dropped after it was dropped";
}

}  // namespace
}  // namespace sf
