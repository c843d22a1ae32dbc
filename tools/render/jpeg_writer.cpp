// The JPEG encoder, on libjpeg's own API: TurboJPEG's cannot set the density.
#include "tools/render/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace sf::render {
namespace {

// base must stay the first member: libjpeg holds a pointer to it, and OnError casts that pointer
// back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's error_exit, which must not return. It keeps the formatted message for the
// caller and jumps back to the setjmp in Encode.
void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->escape, 1);
}

// Everything libjpeg touches lives here, so that nothing with a destructor sits
// between setjmp and longjmp.
bool Encode(const RgbImage& image, unsigned char** out, unsigned long* size, ErrorManager& err) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  // A nonzero return means OnError jumped here. Destroying releases libjpeg's working memory
  // before failure is reported.
  if (setjmp(err.escape)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates and grows the output with malloc, storing its pointer and length through out
  // and size; the caller frees it.
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // jpeg_set_defaults resets every field set below, so it has to come first.
  jpeg_set_defaults(&cinfo);
  // TRUE limits the quantization values to the baseline range.
  jpeg_set_quality(&cinfo, 75, TRUE);
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 1;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = 100;
  cinfo.Y_density = 100;
  cinfo.write_Adobe_marker = FALSE;
  cinfo.optimize_coding = FALSE;  // the standard Huffman tables
  cinfo.dct_method = JDCT_ISLOW;
  // Luma sampled at 2x2 against 1x1 for both chroma components gives 4:2:0.
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  for (int c = 1; c < 3; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Row y starts at byte y*width*3 of the packed RGB buffer.
    JSAMPROW row = const_cast<JSAMPROW>(
        &image.rgb[static_cast<std::size_t>(cinfo.next_scanline) * image.width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeFrameJpeg(const RgbImage& image) {
  // Checked before libjpeg reads anything, because the row loop indexes rgb by width and height
  // alone.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    throw JpegError("cannot encode an image whose pixels do not match its size");
  }
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ErrorManager err{};
  const bool ok = Encode(image, &buffer, &size, err);
  std::vector<std::uint8_t> bytes;
  // The buffer is freed on both paths, since libjpeg may have allocated it before failing; freeing
  // a null pointer does nothing.
  if (ok) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  if (!ok) throw JpegError(std::string("JPEG encoding failed: ") + err.message);
  return bytes;
}

}  // namespace sf::render
