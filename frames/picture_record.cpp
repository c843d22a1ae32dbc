// Reading and writing picture records: how the built-in frames are carried in the program.
#include "frames/picture_record.h"

#include <cstdio>
#include <string>

namespace sf {
namespace {

// Joins four bytes, least significant first, into a word; callers pass at least four bytes. For
// example, bytes 10 00 00 00 give 16.
std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// "0x" plus eight uppercase hex digits and the terminator is eleven characters, so the 16-byte
// buffer always holds the whole text.
std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

void FailFrame(std::string_view frame, std::string_view message) {
  throw FrameError(std::string(frame) + ": " + std::string(message));
}

// kNoHeader and kCutShort replace any detail the caller gave with their own fixed wording, then
// fall through to share the message of kUnreadable or kDamaged. For example, kCutShort for Image3
// throws "Image3: damaged JPEG image: the stream is cut short".
void FailJpeg(std::string_view frame, JpegFault fault, std::string_view detail) {
  std::string message;
  switch (fault) {
    case JpegFault::kEmpty:
      message = "image is empty";
      break;
    case JpegFault::kNoDecoder:
      message = "cannot start the JPEG decoder";
      break;
    case JpegFault::kNoHeader:
      detail = "no JPEG header";
      [[fallthrough]];
    case JpegFault::kUnreadable:
      message = "not a readable JPEG image";
      break;
    case JpegFault::kCutShort:
      detail = "the stream is cut short";
      [[fallthrough]];
    case JpegFault::kDamaged:
      message = "damaged JPEG image";
      break;
  }
  // An empty detail adds nothing, so kEmpty with no detail reads just "<frame>: image is empty".
  if (!detail.empty()) message.append(": ").append(detail);
  FailFrame(frame, message);
}

// A long long holds both an unsigned and a signed decoder width unchanged.
void FailJpegSize(std::string_view frame, long long width, long long height) {
  FailFrame(frame, "image is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels, expected " + std::to_string(kFrameWidth) + " x " +
                       std::to_string(kFrameHeight));
}

std::span<const std::uint8_t> ReadPictureRecord(std::span<const std::uint8_t> record,
                                                std::string_view frame) {
  // Checked first, so that both header reads below stay inside the record.
  if (record.size() < kPictureRecordHeaderSize) {
    FailFrame(frame, "picture record is " + std::to_string(record.size()) +
                         " bytes long, shorter than its 8-byte header");
  }
  const std::uint32_t tag = ReadLe32(record.first(4));
  if (tag != kPictureRecordTag) {
    FailFrame(frame, "record tag is " + Hex32(tag) + ", expected " + Hex32(kPictureRecordTag));
  }
  const std::uint32_t count = ReadLe32(record.subspan(4, 4));
  // Cannot wrap, because the check above guarantees at least eight bytes. A 1008-byte record
  // passes with a count of 1000 and fails with 999, so trailing bytes are refused too.
  const std::size_t available = record.size() - kPictureRecordHeaderSize;
  // Checked before the length match, so an 8-byte record with count 0 gets its own message.
  if (count == 0) FailFrame(frame, "picture record carries no image bytes");
  if (count != available) {
    FailFrame(frame, "record byte count is " + std::to_string(count) + " but " +
                         std::to_string(available) + " bytes follow its header");
  }
  return record.subspan(kPictureRecordHeaderSize, count);
}

std::vector<std::uint8_t> MakePictureRecord(std::span<const std::uint8_t> jpeg) {
  std::vector<std::uint8_t> record;
  record.reserve(kPictureRecordHeaderSize + jpeg.size());
  // Writes the tag and then the stream length, each low byte first, the order ReadLe32 reads them
  // in.
  for (std::uint32_t word : {kPictureRecordTag, static_cast<std::uint32_t>(jpeg.size())}) {
    for (int shift = 0; shift < 32; shift += 8) {
      record.push_back(static_cast<std::uint8_t>(word >> shift));
    }
  }
  record.insert(record.end(), jpeg.begin(), jpeg.end());
  return record;
}

// Start-of-image is FF D8, and the next marker begins with FF, so at least three bytes are needed.
bool StartsWithStartOfImage(std::span<const std::uint8_t> jpeg) {
  return jpeg.size() >= 3 && jpeg[0] == 0xFF && jpeg[1] == 0xD8 && jpeg[2] == 0xFF;
}

// FF D9 must be the very last two bytes, so any bytes after the end-of-image marker make this
// false.
bool EndsWithEndOfImage(std::span<const std::uint8_t> jpeg) {
  return jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg[jpeg.size() - 1] == 0xD9;
}

}  // namespace sf
