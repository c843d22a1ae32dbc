// The JPEG decoder in a browser: the browser's own, the one it uses for every image on
// a page, so the site carries no JPEG library. The decoder is asynchronous; the frame
// loop waits for it through Asyncify, and the page keeps running meanwhile.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <string>

#include "frames/decode_browser.h"
#include "frames/picture_record.h"

namespace sf {
namespace {

// What sf_decode_jpeg answers; the page's script names the same numbers (SFDecode in
// window/web/page/constants.js), and tests/web/constants.test.mjs holds the two together.
enum class BrowserDecode : int { kDecoded = 0, kUnreadable = 1, kOtherSize = 2 };

// Decodes `size` bytes at `jpeg` into `width` x `height` pixels at `out`, each as the
// bytes R, G, B, A. Answers kUnreadable when the browser cannot decode them (its reason
// then in `reason`), or kOtherSize when the image has another size (written to
// `size_out`).
EM_ASYNC_JS(int, sf_decode_jpeg,
            (const std::uint8_t* jpeg, int size, int width, int height, std::uint32_t* out,
             char* reason, int reason_size, int* size_out),
            {
              return await SFPage.decodeJpeg(jpeg, size, width, height, out, reason, reason_size,
                                             size_out);
            });

// The same, the picture kept by the page as one of the pictures it draws, its number at
// `picture`, the pixels never handed to the program.
EM_ASYNC_JS(int, sf_decode_jpeg_for_page,
            (const std::uint8_t* jpeg, int size, int width, int height, int* picture, char* reason,
             int reason_size, int* size_out),
            {
              return await SFPage.takeJpeg(jpeg, size, width, height, picture, reason, reason_size,
                                           size_out);
            });
EM_JS(void, sf_drop_page_picture, (int picture), { SFPage.dropPicture(picture); });

// Has `decode(reason, reason_size, size_out)` decode `jpeg` as sf_decode_jpeg does, and
// throws FrameError for whatever is wrong with the stream or what came of it. A browser
// decodes what it can of a cut or damaged stream and fills the rest: the stream's
// first and last markers tell what it was. `undo` lets go of what a decode that is
// refused all the same made.
template <typename Decode, typename Undo>
void DecodeJudged(std::span<const std::uint8_t> jpeg, std::string_view frame, Decode decode,
                  Undo undo) {
  if (jpeg.empty()) FailJpeg(frame, JpegFault::kEmpty);
  if (!StartsWithStartOfImage(jpeg)) FailJpeg(frame, JpegFault::kNoHeader);
  char reason[200] = "";
  int size[2] = {0, 0};
  const auto result = static_cast<BrowserDecode>(decode(reason, int{sizeof reason}, size));
  if (result == BrowserDecode::kUnreadable) {
    if (!EndsWithEndOfImage(jpeg)) FailJpeg(frame, JpegFault::kCutShort);
    FailJpeg(frame, JpegFault::kUnreadable, reason);
  }
  if (result == BrowserDecode::kOtherSize) FailJpegSize(frame, size[0], size[1]);
  if (!EndsWithEndOfImage(jpeg)) {
    undo();
    FailJpeg(frame, JpegFault::kCutShort);
  }
}

}  // namespace

DecodedFrame DecodeFrameJpeg(std::span<const std::uint8_t> jpeg, std::string_view frame) {
  DecodedFrame decoded;
  DecodeJudged(
      jpeg, frame,
      [&](char* reason, int reason_size, int* size) {
        decoded.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
        return sf_decode_jpeg(jpeg.data(), static_cast<int>(jpeg.size()), kFrameWidth, kFrameHeight,
                              decoded.pixels.data(), reason, reason_size, size);
      },
      [] {});
  // R, G, B, A in memory, read as a little-endian word, into 0x00RRGGBB. Here rather
  // than in the page's script: the first frame waits for it, and WebAssembly does it
  // at once where a script starts slowly.
  for (std::uint32_t& p : decoded.pixels)
    p = (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  return decoded;
}

int DecodeFrameJpegForPage(std::span<const std::uint8_t> jpeg, std::string_view frame) {
  int picture = 0;
  DecodeJudged(
      jpeg, frame,
      [&](char* reason, int reason_size, int* size) {
        return sf_decode_jpeg_for_page(jpeg.data(), static_cast<int>(jpeg.size()), kFrameWidth,
                                       kFrameHeight, &picture, reason, reason_size, size);
      },
      [&] { sf_drop_page_picture(picture); });
  return picture;
}

}  // namespace sf
