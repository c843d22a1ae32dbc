// Picture records and the decoder: the packed records carry the committed files byte
// for byte, decode to 512 x 384 frames, and every kind of damage gives an error that
// names the frame instead of a crash or a half-drawn picture.
#include <gtest/gtest.h>

#include <string>

#include "frames/builtin_frames.h"
#include "frames/picture_record.h"
#include "tests/frames/committed_frames.h"
#include "tools/render/jpeg_writer.h"

namespace sf {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills a width x height RGB image with the byte pattern i*7, so no stretch of it is flat, and
// encodes it with the same JPEG writer as the frames; the size_t cast keeps width*height*3 from
// being computed in int.
Bytes SmallJpeg(int width, int height) {
  render::RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  for (std::size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = static_cast<std::uint8_t>(i * 7);
  return render::EncodeFrameJpeg(image);
}

TEST(picture_record, packed_records_carry_the_committed_files) {
  for (int holder = 1; holder <= kFrameCount; ++holder) {
    SCOPED_TRACE("Image" + std::to_string(holder));
    const auto record = BuiltinRecord(holder);
    // Eight bytes are the header (four tag bytes, then four count bytes), so a shorter record
    // would make the slice below read past its end.
    ASSERT_GE(record.size(), 8u);
    // The first four bytes form the tag 0x0000746C read little-endian, as the wrong-tag case's
    // message shows.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 4), (Bytes{0x6C, 0x74, 0x00, 0x00}));
    const auto jpeg = ReadPictureRecord(record, "Image" + std::to_string(holder));
    EXPECT_EQ(Bytes(jpeg.begin(), jpeg.end()), frames_test::ReadCommittedFrame(holder));
  }
}

// The decoder's pixel layout: 0x00RRGGBB, so a flat orange comes back orange.
TEST(picture_record, decoded_pixels_are_0x00rrggbb) {
  render::RgbImage image;
  image.width = kFrameWidth;
  image.height = kFrameHeight;
  image.rgb.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 3);
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = 200;
    image.rgb[i + 1] = 100;
    image.rgb[i + 2] = 50;
  }
  const DecodedFrame frame = DecodeFrameJpeg(render::EncodeFrameJpeg(image), "Image1");
  // Samples the first, middle and last pixel; the tolerance of 2 per channel allows for JPEG's
  // loss on a flat colour.
  for (std::size_t i : {std::size_t{0}, frame.pixels.size() / 2, frame.pixels.size() - 1}) {
    const std::uint32_t p = frame.pixels[i];
    EXPECT_EQ(p >> 24, 0u);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 200, 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 255), 100, 2);
    EXPECT_NEAR(static_cast<int>(p & 255), 50, 2);
  }
}

TEST(picture_record, round_trip) {
  const Bytes jpeg = SmallJpeg(kFrameWidth, kFrameHeight);
  const Bytes record = MakePictureRecord(jpeg);
  // A record is the JPEG bytes unchanged behind an 8-byte header.
  ASSERT_EQ(record.size(), jpeg.size() + 8);
  const std::uint32_t n = static_cast<std::uint32_t>(jpeg.size());
  // The count follows the tag, low byte first: a 0x1234-byte image gives 0x34, 0x12, 0, 0.
  EXPECT_EQ(
      Bytes(record.begin(), record.begin() + 8),
      (Bytes{0x6C, 0x74, 0, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
             static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}));
  const auto back = ReadPictureRecord(record, "Image1");
  EXPECT_EQ(Bytes(back.begin(), back.end()), jpeg);
  EXPECT_EQ(DecodeFrameJpeg(back, "Image1").pixels.size(),
            static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
}

// Each bad record or image, and a piece of the message it must give.
TEST(picture_record, bad_records_and_images_name_the_frame) {
  const Bytes good = MakePictureRecord(SmallJpeg(kFrameWidth, kFrameHeight));
  // Each case changes its own copy of the good record, so no damage leaks into the next case.
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  struct Case {
    const char* what;
    Bytes record;
    const char* message;
  };
  // Setting b[1] to 0x75 turns the tag into 0x0000756C; b[5] is the count's second byte, so adding
  // 1 claims 256 bytes more than are there; the cut-short image keeps a correct header around 3000
  // JPEG bytes, so only the decoder can object.
  const Case cases[] = {
      {"wrong tag", with([](Bytes& b) { b[1] = 0x75; }),
       "Image7: record tag is 0x0000756C, expected 0x0000746C"},
      {"count past the end", with([](Bytes& b) { b[5] += 1; }), "Image7: record byte count is"},
      {"bytes beyond the count", with([](Bytes& b) { b.push_back(0); }),
       "Image7: record byte count is"},
      {"truncated", with([](Bytes& b) { b.resize(b.size() / 2); }), "Image7: record byte count is"},
      {"header cut short", Bytes{0x6C, 0x74, 0x00}, "Image7: picture record is 3 bytes long"},
      {"empty record", Bytes{}, "Image7: picture record is 0 bytes long"},
      {"no image bytes", Bytes{0x6C, 0x74, 0, 0, 0, 0, 0, 0}, "Image7: picture record carries no"},
      {"not a JPEG", MakePictureRecord(Bytes(4000, 0x5A)), "Image7: not a readable JPEG image"},
      {"wrong size", MakePictureRecord(SmallJpeg(256, 384)),
       "Image7: image is 256 x 384 pixels, expected 512 x 384"},
      {"image cut short", MakePictureRecord(Bytes(good.begin() + 8, good.begin() + 8 + 3000)),
       "Image7: damaged JPEG image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Both steps run in one try, so each case may fail in either the record reader or the
      // decoder.
      DecodeFrameJpeg(ReadPictureRecord(c.record, "Image7"), "Image7");
      ADD_FAILURE() << "no error";
    } catch (const FrameError& e) {
      // rfind at position 0 returns 0 only when the message is a prefix of what(); any other
      // exception type escapes the catch and fails the test.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(builtin_frames, decode_in_holder_order) {
  const std::vector<DecodedFrame> frames = DecodeBuiltinFrames();
  ASSERT_EQ(frames.size(), 18u);
  for (int holder = 1; holder <= 18; ++holder) {
    SCOPED_TRACE("Image" + std::to_string(holder));
    const DecodedFrame& frame = frames[holder - 1];
    ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    // The same pixels whichever way a frame is asked for, and the top byte clear.
    EXPECT_EQ(frame.pixels, DecodeBuiltinFrame(holder).pixels);
    // Decoding the committed file directly must give the same pixels as the packed record, so
    // packing changes no byte.
    EXPECT_EQ(frame.pixels, DecodeFrameJpeg(frames_test::ReadCommittedFrame(holder), "x").pixels);
    // ORing every pixel gathers each set bit, so one check shows the top byte is clear in all of
    // them.
    std::uint32_t bits = 0;
    for (std::uint32_t p : frame.pixels)
      bits |= p;
    EXPECT_EQ(bits >> 24, 0u);
  }
  // Guards against the same picture being returned for every holder.
  EXPECT_NE(frames[0].pixels, frames[1].pixels);
}

// A holder number out of range is our own code's fault: stopped in every build.
TEST(builtin_frames_death_test, holders_out_of_range) {
  // The threadsafe style runs each death test in a freshly started test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 0 and 19 lie just outside the holders 1 to 18, and -1 checks a negative number.
  for (int holder : {0, 19, -1}) {
    EXPECT_DEATH(DecodeBuiltinFrame(holder),
                 "no frame holder " + std::to_string(holder) + " \\(1 to 18\\)");
  }
}

}  // namespace
}  // namespace sf
