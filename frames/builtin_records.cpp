// The built-in picture records, as the packing step compiled them into the program.

#include "frames/picture_record.h"

namespace sf {
namespace detail {
// Written by the packing step into the build tree, entry 0 for Image1.
extern const std::span<const std::uint8_t> kPackedRecords[kFrameCount];
}  // namespace detail

std::span<const std::uint8_t> BuiltinRecord(int holder) {
  ExpectHolder(holder);
  return detail::kPackedRecords[holder - 1];
}

}  // namespace sf
