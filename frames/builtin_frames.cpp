// The built-in frames, decoded on demand from their records with the system's decoder.
#include "frames/builtin_frames.h"

#include <string>

#include "frames/picture_record.h"

namespace sf {

std::string BuiltinFrameName(int holder) {
  return "Image" + std::to_string(holder);
}

std::span<const std::uint8_t> BuiltinFrameJpeg(int holder) {
  return ReadPictureRecord(BuiltinRecord(holder), BuiltinFrameName(holder));
}

DecodedFrame DecodeBuiltinFrame(int holder) {
  return DecodeFrameJpeg(BuiltinFrameJpeg(holder), BuiltinFrameName(holder));
}

std::vector<DecodedFrame> DecodeBuiltinFrames() {
  std::vector<DecodedFrame> frames;
  frames.reserve(kFrameCount);
  for (int holder = 1; holder <= kFrameCount; ++holder) {
    frames.push_back(DecodeBuiltinFrame(holder));
  }
  return frames;
}

}  // namespace sf
