// The built-in frames, decoded on demand from their records with the system's decoder.
#include "frames/builtin_frames.h"

#include <string>

#include "frames/picture_record.h"

namespace sf {

DecodedFrame DecodeBuiltinFrame(int holder) {
  const std::string name = "Image" + std::to_string(holder);
  return DecodeFrameJpeg(ReadPictureRecord(BuiltinRecord(holder), name), name);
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
