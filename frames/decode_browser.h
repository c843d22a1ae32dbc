// The browser's JPEG decoder, beside DecodeFrameJpeg (picture_record.h), for the web
// backend: a frame shown just as its JPEG is needs no pixels of it in the program.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sf {

// Has the page decode `jpeg` into a picture it keeps among those it draws
// (window/web/page/canvas.js), and answers the page's number for it. Throws FrameError
// naming `frame` for what DecodeFrameJpeg refuses, and then keeps no picture.
int DecodeFrameJpegForPage(std::span<const std::uint8_t> jpeg, std::string_view frame);

}  // namespace sf
