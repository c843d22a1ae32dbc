// Picture records: how each built-in frame is carried inside the program (a 4-byte tag,
// a 4-byte byte count, then the JPEG stream), and the one JPEG decoder every caller
// uses, so that pixels shown by a backend and pixels checked by a test always agree.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/frame_format.h"
#include "frames/builtin_frames.h"

namespace sf {

inline constexpr std::uint32_t kPictureRecordTag = 0x0000746C;  // bytes 6C 74 00 00
inline constexpr std::size_t kPictureRecordHeaderSize = 8;

// The JPEG bytes of `record`, which must hold exactly one record and nothing else.
// Throws FrameError naming `frame` (e.g. "Image7") if the tag, the count or the
// length is wrong, or if the record carries no bytes at all.
std::span<const std::uint8_t> ReadPictureRecord(std::span<const std::uint8_t> record,
                                                std::string_view frame);

// The record that carries `jpeg`: the inverse of ReadPictureRecord.
std::vector<std::uint8_t> MakePictureRecord(std::span<const std::uint8_t> jpeg);

// Whether `jpeg` starts with a JPEG's start-of-image marker, and ends with its
// end-of-image marker. Decoders that fill what a damaged or cut stream lacks (WIC, a
// browser's) tell a stream that is no JPEG, or one cut short, by these.
bool StartsWithStartOfImage(std::span<const std::uint8_t> jpeg);
bool EndsWithEndOfImage(std::span<const std::uint8_t> jpeg);

// Throws FrameError "<frame>: <message>".
[[noreturn]] void FailFrame(std::string_view frame, std::string_view message);

// What a decoder found wrong with a frame's JPEG stream, worded here once so that every
// system's decoder says the same of the same fault.
enum class JpegFault {
  kEmpty,       // "image is empty"
  kNoDecoder,   // "cannot start the JPEG decoder: <detail>"
  kNoHeader,    // "not a readable JPEG image: no JPEG header"
  kUnreadable,  // "not a readable JPEG image: <detail>", some other kind of data
  kDamaged,     // "damaged JPEG image: <detail>", a JPEG stream with faults in it
  kCutShort,    // "damaged JPEG image: the stream is cut short"
};
// Throws FrameError naming `frame`, the fault and the decoder's own `detail`, if any.
[[noreturn]] void FailJpeg(std::string_view frame, JpegFault fault, std::string_view detail = {});
// Throws FrameError "<frame>: image is <width> x <height> pixels, expected 512 x 384".
[[noreturn]] void FailJpegSize(std::string_view frame, long long width, long long height);

// Decodes a baseline JPEG into a 512 x 384 frame. Throws FrameError naming `frame` if
// the stream is not a JPEG, is damaged or truncated (warnings count as errors: a
// half-decoded picture is never returned), or is not 512 x 384.
DecodedFrame DecodeFrameJpeg(std::span<const std::uint8_t> jpeg, std::string_view frame);

// The packed record compiled into the program for holder `holder` (1 to 18).
std::span<const std::uint8_t> BuiltinRecord(int holder);

}  // namespace sf
