// The WIC decoder: every built-in frame decodes to 512 x 384 0x00RRGGBB pixels, and a
// damaged image gives the same message as the Linux decoder gives for the same fault.
// (Its pixels are compared with libjpeg-turbo's by the Linux side, wine_test.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/builtin_frames.h"
#include "frames/picture_record.h"

namespace sf {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes CommittedJpeg(int holder) {
  const auto jpeg = ReadPictureRecord(BuiltinRecord(holder), "Image" + std::to_string(holder));
  return Bytes(jpeg.begin(), jpeg.end());
}

// The same stream claiming another width in its frame header (SOF0).
Bytes WithWidth(Bytes jpeg, int width) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no SOF0 marker";
  return jpeg;
}

TEST(wic_decode, every_builtin_frame) {
  const std::vector<DecodedFrame> frames = DecodeBuiltinFrames();
  ASSERT_EQ(frames.size(), 18u);
  for (int holder = 1; holder <= 18; ++holder) {
    SCOPED_TRACE("Image" + std::to_string(holder));
    const std::vector<std::uint32_t>& pixels = frames[holder - 1].pixels;
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    std::uint32_t bits = 0;
    for (std::uint32_t p : pixels)
      bits |= p;
    EXPECT_EQ(bits >> 24, 0u);
    EXPECT_NE(bits, 0u);
  }
  EXPECT_NE(frames[0].pixels, frames[1].pixels);
}

TEST(wic_decode, damaged_images_give_the_linux_messages) {
  const Bytes good = CommittedJpeg(1);
  struct Case {
    const char* what;
    Bytes jpeg;
    const char* message;
  };
  const Case cases[] = {
      {"empty", Bytes{}, "Image7: image is empty"},
      {"not a JPEG", Bytes(4000, 0x5A), "Image7: not a readable JPEG image"},
      {"a PNG signature", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0},
       "Image7: not a readable JPEG image"},
      {"wrong size", WithWidth(good, 256), "Image7: image is 256 x 384 pixels, expected 512 x 384"},
      {"cut short", Bytes(good.begin(), good.begin() + 3000), "Image7: damaged JPEG image"},
      {"cut before its last marker", Bytes(good.begin(), good.end() - 2),
       "Image7: damaged JPEG image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      DecodeFrameJpeg(c.jpeg, "Image7");
      ADD_FAILURE() << "no error";
    } catch (const FrameError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace sf
