// PNG and .ico encoding for the icon.
#include "tools/render/icon_files.h"

#include <png.h>

#include <string>

namespace sf::render {

// Both calls take the same settings. The first has no buffer and only reports the encoded length
// in size; the second writes into a buffer of that length. A row stride of 0 means rows are packed
// at width times four bytes, so image.rgba must hold width*height*4 bytes.
std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // Asked once for the size, then written; libpng adds no time stamp, so the same
  // pixels always make the same bytes.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    throw IconFileError(std::string("PNG: ") + png.message);
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    throw IconFileError(std::string("PNG: ") + png.message);
  }
  // The second call leaves in size the length it actually wrote, and the vector is trimmed to that
  // length.
  out.resize(size);
  return out;
}

RgbaImage DecodePng(const std::vector<std::uint8_t>& data) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
    throw IconFileError(std::string("PNG: ") + png.message);
  }
  // The format is set only after the header has been read, so libpng converts whatever the file
  // holds to 8-bit RGBA. PNG_IMAGE_SIZE depends on that format, so it has to come after this line.
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    throw IconFileError(std::string("PNG: ") + png.message);
  }
  return image;
}

namespace {

constexpr std::size_t kIcoHeader = 6;  // reserved, type 1 (icon), count
// One directory entry holds width, height, colour count, a reserved byte, planes, bits per pixel,
// data length and data offset.
constexpr std::size_t kIcoEntry = 16;

// Little-endian, as the .ico format stores its integers: the low byte goes first.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::size_t value) {
  Put16(out, static_cast<unsigned>(value & 0xFFFF));
  Put16(out, static_cast<unsigned>(value >> 16 & 0xFFFF));
}
// Reads back what Put16 wrote: the bytes 0x02 then 0x01 give 258.
unsigned Get16(const std::vector<std::uint8_t>& in, std::size_t at) {
  return in[at] | in[at + 1] << 8;
}
std::size_t Get32(const std::vector<std::uint8_t>& in, std::size_t at) {
  return Get16(in, at) | static_cast<std::size_t>(Get16(in, at + 2)) << 16;
}

}  // namespace

std::vector<std::uint8_t> PackIco(const std::vector<IcoEntry>& entries) {
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(entries.size()));
  // Image data begins after the header and the whole directory. With six entries the first PNG
  // starts at 6 + 16*6 = 102, and each later one follows the one before it.
  std::size_t offset = kIcoHeader + kIcoEntry * entries.size();
  for (const IcoEntry& e : entries) {
    // Checked before any of the entry's bytes go in; a throw discards the whole output.
    if (e.size < 1 || e.size > 256) throw IconFileError("an icon is 1 to 256 pixels square");
    const auto side = static_cast<std::uint8_t>(e.size == 256 ? 0 : e.size);  // 0 means 256
    out.push_back(side);
    out.push_back(side);
    out.push_back(0);  // not a palette image
    out.push_back(0);
    Put16(out, 1);   // colour planes
    Put16(out, 32);  // bits a pixel
    Put32(out, e.png.size());
    Put32(out, offset);
    offset += e.png.size();
  }
  // The PNGs follow in directory order, which matches the offsets computed above.
  for (const IcoEntry& e : entries)
    out.insert(out.end(), e.png.begin(), e.png.end());
  return out;
}

std::vector<IcoEntry> UnpackIco(const std::vector<std::uint8_t>& ico) {
  // The header must be present, with reserved 0 and type 1, the values PackIco writes.
  if (ico.size() < kIcoHeader || Get16(ico, 0) != 0 || Get16(ico, 2) != 1) {
    throw IconFileError("not an .ico file");
  }
  const unsigned count = Get16(ico, 4);
  if (ico.size() < kIcoHeader + kIcoEntry * count) throw IconFileError(".ico directory cut short");
  std::vector<IcoEntry> entries;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t at = kIcoHeader + kIcoEntry * i;
    // The width and height bytes must agree, because IcoEntry holds a single side.
    if (ico[at] != ico[at + 1]) throw IconFileError(".ico entry is not square");
    const std::size_t length = Get32(ico, at + 8);
    const std::size_t offset = Get32(ico, at + 12);
    // Tested this way round so that offset + length is never formed and cannot wrap.
    if (offset > ico.size() || length > ico.size() - offset) {
      throw IconFileError(".ico entry runs past the end of the file");
    }
    const auto data = ico.begin() + static_cast<std::ptrdiff_t>(offset);
    entries.push_back(
        {ico[at] == 0 ? 256 : ico[at], {data, data + static_cast<std::ptrdiff_t>(length)}});
  }
  return entries;
}

}  // namespace sf::render
