// The icon: the committed PNGs are still what the renderer makes, the .ico holds
// exactly those PNGs, and the .ico reader refuses files it would misread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/render/icon.h"
#include "tools/render/icon_files.h"

namespace sf {
namespace {

std::vector<std::uint8_t> ReadIconFile(const std::string& name) {
  std::ifstream file(std::string(SF_ICONS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string PngName(int size) {
  return "straight-four-" + std::to_string(size) + ".png";
}

// Byte for byte on the machine that made them; a little tolerance lets another
// compiler's rounding through but not a changed picture.
TEST(renderer, committed_icons_are_what_it_makes) {
  for (int size : render::kIconSizes) {
    SCOPED_TRACE(PngName(size));
    const render::RgbaImage made = render::RenderIcon(size);
    const render::RgbaImage committed = render::DecodePng(ReadIconFile(PngName(size)));
    ASSERT_EQ(committed.width, size);
    ASSERT_EQ(committed.height, size);
    ASSERT_EQ(made.rgba.size(), committed.rgba.size());
    long total = 0;
    std::size_t large = 0;
    for (std::size_t i = 0; i < made.rgba.size(); ++i) {
      const int d = std::abs(made.rgba[i] - committed.rgba[i]);
      total += d;
      large += d > 6;
    }
    EXPECT_LE(static_cast<double>(total) / made.rgba.size(), 0.5);
    EXPECT_LE(large, made.rgba.size() / 100);
    // The parts stand on a transparent square, clear of its corners.
    for (std::size_t corner : {std::size_t{0}, std::size_t(size - 1),
                               std::size_t(size) * (size - 1), std::size_t(size) * size - 1}) {
      EXPECT_EQ(made.rgba[corner * 4 + 3], 0) << "pixel " << corner;
    }
  }
}

TEST(icon_files, ico_holds_the_committed_pngs_in_order) {
  const auto entries = render::UnpackIco(ReadIconFile("straight-four.ico"));
  ASSERT_EQ(entries.size(), render::kIconSizes.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].size, render::kIconSizes[i]);
    EXPECT_EQ(entries[i].png, ReadIconFile(PngName(render::kIconSizes[i])))
        << "entry " << i << " is not " << PngName(render::kIconSizes[i]);
  }
}

TEST(icon_files, png_and_ico_round_trip) {
  render::RgbaImage image{3, 2, {}};
  for (int i = 0; i < 3 * 2 * 4; ++i)
    image.rgba.push_back(static_cast<std::uint8_t>(i * 11));
  const auto png = render::EncodePng(image);
  const render::RgbaImage back = render::DecodePng(png);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgba, image.rgba);

  // 256 is written as 0 in the directory's one-byte sides.
  const std::vector<render::IcoEntry> entries = {{16, png}, {256, {1, 2, 3}}};
  const auto ico = render::PackIco(entries);
  EXPECT_EQ(ico[6 + 16], 0);
  const auto unpacked = render::UnpackIco(ico);
  ASSERT_EQ(unpacked.size(), 2u);
  EXPECT_EQ(unpacked[0].size, 16);
  EXPECT_EQ(unpacked[0].png, png);
  EXPECT_EQ(unpacked[1].size, 256);
  EXPECT_EQ(unpacked[1].png, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(icon_files, unreadable_icos_are_refused) {
  const auto good = render::PackIco({{16, {9, 9, 9, 9}}});
  struct Case {
    const char* what;
    std::size_t at;  // byte to change, or the length to cut the file to
    int value;       // -1: cut instead
  };
  const Case cases[] = {
      {"a cursor, not an icon", 2, 2},
      {"no header", 3, -1},
      {"directory cut short", 10, -1},
      {"data cut short", good.size() - 1, -1},
      {"entry's length past the end", 6 + 8, 200},
      {"entry not square", 6 + 1, 32},
  };
  for (const Case& c : cases) {
    auto ico = good;
    if (c.value < 0) {
      ico.resize(c.at);
    } else {
      ico[c.at] = static_cast<std::uint8_t>(c.value);
    }
    EXPECT_THROW(render::UnpackIco(ico), render::IconFileError) << c.what;
  }
  EXPECT_THROW(render::PackIco({{257, {}}}), render::IconFileError);
  EXPECT_THROW(render::DecodePng({1, 2, 3}), render::IconFileError);
}

}  // namespace
}  // namespace sf
