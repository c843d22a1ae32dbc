// Picture records: how each built-in frame is carried inside the program (a 4-byte tag,
// a 4-byte byte count, then the JPEG stream), and the one JPEG decoder every caller
// uses, so that pixels shown by a backend and pixels checked by a test always agree.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/frame_format.h"
#include "window/frames/builtin_frames.h"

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

// Decodes a baseline JPEG into a 512 x 384 frame. Throws FrameError naming `frame` if
// the stream is not a JPEG, is damaged or truncated (warnings count as errors: a
// half-decoded picture is never returned), or is not 512 x 384.
DecodedFrame DecodeFrameJpeg(std::span<const std::uint8_t> jpeg, std::string_view frame);

// The packed record compiled into the program for holder `holder` (1 to 18).
std::span<const std::uint8_t> BuiltinRecord(int holder);

}  // namespace sf
