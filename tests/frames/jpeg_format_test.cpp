// Every committed frame, read marker by marker: JFIF 1.01 at 100 x 100 dots per inch,
// baseline 512 x 384 YCbCr with 4:2:0 sampling, the example quantisation tables scaled
// to quality 75, the standard Huffman tables, and no other application or comment
// markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "tests/frames/committed_frames.h"

namespace sf {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Segment {
  int marker;  // the byte after 0xFF
  Bytes body;  // without the length field
};

// The segments before the scan, then the scan's header; the entropy-coded data after
// it is not parsed, only its end checked.
std::vector<Segment> Segments(const Bytes& jpeg) {
  std::vector<Segment> out;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
    ADD_FAILURE() << "no SOI";
    return out;
  }
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) {
      ADD_FAILURE() << "no marker at byte " << at;
      return out;
    }
    const int marker = jpeg[at + 1];
    const std::size_t length = jpeg[at + 2] << 8 | jpeg[at + 3];
    if (length < 2 || at + 2 + length > jpeg.size()) {
      ADD_FAILURE() << "segment runs past the end at byte " << at;
      return out;
    }
    out.push_back({marker, Bytes(jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length)});
    at += 2 + length;
    if (marker == 0xDA) break;
  }
  return out;
}

// The example tables of the JPEG standard (Annex K), in natural order.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A DQT table as stored (zigzag order) for quality 75: half of each example value.
Bytes Quality75(const std::array<int, 64>& natural) {
  Bytes zigzag(64);
  for (int k = 0; k < 64; ++k) {
    zigzag[k] =
        static_cast<std::uint8_t>(std::clamp((natural[kZigzag[k]] * 50 + 50) / 100, 1, 255));
  }
  return zigzag;
}

// The standard Huffman tables: code counts by length, and the start of the values.
struct Huffman {
  Bytes counts;
  Bytes first_values;
};
const std::map<int, Huffman> kStandardHuffman = {
    {0x00,
     {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
    {0x01,
     {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
    {0x10,
     {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
      {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51}}},
    {0x11,
     {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
      {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07}}},
};

TEST(jpeg_format, committed_frames) {
  for (int holder = 1; holder <= 18; ++holder) {
    SCOPED_TRACE("Image" + std::to_string(holder));
    const Bytes jpeg = frames_test::ReadCommittedFrame(holder);
    // A well-lit engine on black compresses to a few tens of kilobytes.
    EXPECT_GE(jpeg.size(), 15000u);
    EXPECT_LE(jpeg.size(), 30000u);
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);  // EOI

    const std::vector<Segment> segments = Segments(jpeg);
    ASSERT_FALSE(segments.empty());
    // JFIF 1.01, dots per inch, 100 x 100, no thumbnail.
    EXPECT_EQ(segments[0].marker, 0xE0);
    EXPECT_EQ(segments[0].body, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 100, 0, 100, 0, 0}));

    std::map<int, Bytes> quant;
    std::map<int, Bytes> huffman;
    int frames_seen = 0;
    for (const Segment& s : segments) {
      if (s.marker == 0xE0) {
        if (&s != &segments[0]) ADD_FAILURE() << "a second APP0";
      } else if (s.marker == 0xDB) {
        for (std::size_t at = 0; at + 65 <= s.body.size(); at += 65) {
          EXPECT_EQ(s.body[at] >> 4, 0) << "8-bit table";
          quant[s.body[at] & 15] = Bytes(s.body.begin() + at + 1, s.body.begin() + at + 65);
        }
      } else if (s.marker == 0xC4) {
        std::size_t at = 0;
        while (at + 17 <= s.body.size()) {
          const int id = s.body[at];
          std::size_t values = 0;
          for (int i = 1; i <= 16; ++i)
            values += s.body[at + i];
          huffman[id] = Bytes(s.body.begin() + at + 1, s.body.begin() + at + 17 + values);
          at += 17 + values;
        }
      } else if (s.marker == 0xC0) {
        ++frames_seen;
        // 8 bits, 384 rows, 512 columns; Y 2x2 with table 0, Cb and Cr 1x1 with table 1.
        EXPECT_EQ(s.body, (Bytes{8, 1, 128, 2, 0, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
      } else if (s.marker == 0xDA) {
        EXPECT_EQ(s.body, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
      } else {
        // Any other APPn or a COM segment among them.
        ADD_FAILURE() << "unexpected marker 0xFF" << std::hex << s.marker;
      }
    }
    EXPECT_EQ(frames_seen, 1);
    EXPECT_EQ(segments.back().marker, 0xDA);
    EXPECT_EQ(quant[0], Quality75(kLuminance));
    EXPECT_EQ(quant[1], Quality75(kChrominance));
    for (const auto& [id, table] : kStandardHuffman) {
      SCOPED_TRACE("Huffman table " + std::to_string(id));
      const Bytes& got = huffman[id];
      ASSERT_GE(got.size(), 16 + table.first_values.size());
      EXPECT_EQ(Bytes(got.begin(), got.begin() + 16), table.counts);
      EXPECT_EQ(Bytes(got.begin() + 16, got.begin() + 16 + table.first_values.size()),
                table.first_values);
    }
    EXPECT_EQ(huffman.size(), 4u);
  }
}

}  // namespace
}  // namespace sf
