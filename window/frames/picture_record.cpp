// Reading picture records and decoding their JPEG streams with TurboJPEG.
#include "window/frames/picture_record.h"

#include <turbojpeg.h>

#include <cstdio>
#include <memory>
#include <string>

namespace sf {
namespace {

// Reads four bytes lowest first, so 01 02 03 04 gives 0x04030201; the caller must pass at least
// four bytes, which ReadPictureRecord ensures by checking the header length first.
std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Formats "0x" and eight upper-case hex digits, e.g. "0x0000ABCD": ten characters and the
// terminator fit in the buffer.
std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// Prefixes every error with the frame's name, so a message reads "Image7: image is empty", as
// RunToEnd passes it on.
[[noreturn]] void Fail(std::string_view frame, const std::string& message) {
  throw FrameError(std::string(frame) + ": " + message);
}

// Lets the unique_ptr release the TurboJPEG handle on every way out of DecodeFrameJpeg, including
// the throws from Fail.
struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

}  // namespace

std::span<const std::uint8_t> ReadPictureRecord(std::span<const std::uint8_t> record,
                                                std::string_view frame) {
  // This check must come before the reads below, which index the first eight bytes.
  if (record.size() < kPictureRecordHeaderSize) {
    Fail(frame, "picture record is " + std::to_string(record.size()) +
                    " bytes long, shorter than its 8-byte header");
  }
  const std::uint32_t tag = ReadLe32(record.first(4));
  if (tag != kPictureRecordTag) {
    Fail(frame, "record tag is " + Hex32(tag) + ", expected " + Hex32(kPictureRecordTag));
  }
  const std::uint32_t count = ReadLe32(record.subspan(4, 4));
  // Cannot wrap around: the size was just checked to be at least the header's.
  const std::size_t available = record.size() - kPictureRecordHeaderSize;
  // Checked before the mismatch, so a zero count is refused even when it matches, as with a bare
  // 8-byte header.
  if (count == 0) Fail(frame, "picture record carries no image bytes");
  if (count != available) {
    Fail(frame, "record byte count is " + std::to_string(count) + " but " +
                    std::to_string(available) + " bytes follow its header");
  }
  return record.subspan(kPictureRecordHeaderSize, count);
}

std::vector<std::uint8_t> MakePictureRecord(std::span<const std::uint8_t> jpeg) {
  std::vector<std::uint8_t> record;
  record.reserve(kPictureRecordHeaderSize + jpeg.size());
  // Writes the tag, then the byte count, each lowest byte first as ReadLe32 reads them: a 3-byte
  // JPEG gives an 11-byte record.
  for (std::uint32_t word : {kPictureRecordTag, static_cast<std::uint32_t>(jpeg.size())}) {
    for (int shift = 0; shift < 32; shift += 8) {
      record.push_back(static_cast<std::uint8_t>(word >> shift));
    }
  }
  record.insert(record.end(), jpeg.begin(), jpeg.end());
  return record;
}

DecodedFrame DecodeFrameJpeg(std::span<const std::uint8_t> jpeg, std::string_view frame) {
  if (jpeg.empty()) Fail(frame, "image is empty");
  // With no handle there is nothing to ask, so the error text is fetched with nullptr.
  TjHandle handle(tjInitDecompress());
  if (!handle)
    Fail(frame, std::string("cannot start the JPEG decoder: ") + tjGetErrorStr2(nullptr));
  // TurboJPEG takes a non-const pointer but does not write through it.
  auto* data = const_cast<unsigned char*>(jpeg.data());
  const auto size = static_cast<unsigned long>(jpeg.size());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  // Reads only the header first, so a stream of the wrong size is refused before the pixel buffer
  // is allocated.
  if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) !=
      0) {
    Fail(frame, std::string("not a readable JPEG image: ") + tjGetErrorStr2(handle.get()));
  }
  if (width != kFrameWidth || height != kFrameHeight) {
    Fail(frame, "image is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, expected " + std::to_string(kFrameWidth) + " x " +
                    std::to_string(kFrameHeight));
  }
  DecodedFrame decoded;
  decoded.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
  // Accurate integer IDCT: the same pixels on every CPU. Stopping on a warning turns a
  // truncated or damaged stream into an error instead of a partly grey picture.
  const int flags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING;
  // Writes straight into the pixel vector: one 32-bit word per pixel, so each row's pitch is
  // kFrameWidth * 4 bytes.
  if (tjDecompress2(handle.get(), data, size,
                    reinterpret_cast<unsigned char*>(decoded.pixels.data()), kFrameWidth,
                    kFrameWidth * 4, kFrameHeight, TJPF_BGRX, flags) != 0) {
    Fail(frame, std::string("damaged JPEG image: ") + tjGetErrorStr2(handle.get()));
  }
  // BGRX leaves the padding byte unspecified; the contract promises 0x00RRGGBB. A
  // constant count lets the compiler vectorise this at -O2.
  std::uint32_t* pixel = decoded.pixels.data();
  for (int i = 0; i < kFrameWidth * kFrameHeight; ++i)
    pixel[i] &= 0x00FFFFFFu;
  return decoded;
}

}  // namespace sf
