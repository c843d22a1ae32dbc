// The eighteen built-in frames: the records packed into the program at build time,
// decoded on demand.
#include "window/frames/builtin_frames.h"

#include <string>

#include "window/frames/picture_record.h"

namespace sf {
namespace detail {
// Written by the packing step into the build tree, entry 0 for Image1.
extern const std::span<const std::uint8_t> kPackedRecords[kBuiltinFrameCount];
}  // namespace detail

std::span<const std::uint8_t> BuiltinRecord(int holder) {
  if (holder < 1 || holder > kBuiltinFrameCount) {
    throw FrameError("Image" + std::to_string(holder) + ": no such frame holder (1 to 18)");
  }
  return detail::kPackedRecords[holder - 1];
}

DecodedFrame DecodeBuiltinFrame(int holder) {
  const std::string name = "Image" + std::to_string(holder);
  return DecodeFrameJpeg(ReadPictureRecord(BuiltinRecord(holder), name), name);
}

std::vector<DecodedFrame> DecodeBuiltinFrames() {
  std::vector<DecodedFrame> frames;
  frames.reserve(kBuiltinFrameCount);
  for (int holder = 1; holder <= kBuiltinFrameCount; ++holder) {
    frames.push_back(DecodeBuiltinFrame(holder));
  }
  return frames;
}

}  // namespace sf
