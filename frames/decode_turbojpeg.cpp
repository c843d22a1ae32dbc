// The JPEG decoder on systems where libjpeg-turbo is the system's own (Linux).
#include <turbojpeg.h>

#include <memory>
#include <string>

#include "frames/picture_record.h"

namespace sf {
namespace {

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

}  // namespace

DecodedFrame DecodeFrameJpeg(std::span<const std::uint8_t> jpeg, std::string_view frame) {
  if (jpeg.empty()) FailJpeg(frame, JpegFault::kEmpty);
  TjHandle handle(tjInitDecompress());
  if (!handle) FailJpeg(frame, JpegFault::kNoDecoder, tjGetErrorStr2(nullptr));
  // TurboJPEG takes a non-const pointer but does not write through it.
  auto* data = const_cast<unsigned char*>(jpeg.data());
  const auto size = static_cast<unsigned long>(jpeg.size());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) !=
      0) {
    FailJpeg(frame, JpegFault::kUnreadable, tjGetErrorStr2(handle.get()));
  }
  if (width != kFrameWidth || height != kFrameHeight) FailJpegSize(frame, width, height);
  DecodedFrame decoded;
  decoded.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
  // Accurate integer IDCT: the same pixels on every CPU. Stopping on a warning turns a
  // truncated or damaged stream into an error instead of a partly grey picture.
  const int flags = TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING;
  if (tjDecompress2(handle.get(), data, size,
                    reinterpret_cast<unsigned char*>(decoded.pixels.data()), kFrameWidth,
                    kFrameWidth * 4, kFrameHeight, TJPF_BGRX, flags) != 0) {
    FailJpeg(frame, JpegFault::kDamaged, tjGetErrorStr2(handle.get()));
  }
  // BGRX leaves the padding byte unspecified; the contract promises 0x00RRGGBB. A
  // constant count lets the compiler vectorise this at -O2.
  std::uint32_t* pixel = decoded.pixels.data();
  for (int i = 0; i < kFrameWidth * kFrameHeight; ++i)
    pixel[i] &= 0x00FFFFFFu;
  return decoded;
}

}  // namespace sf
