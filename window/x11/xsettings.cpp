// The XSETTINGS wire format: a byte-order byte, 3 pad bytes, a serial and a count,
// then each setting as type, pad, name length, name padded to 4 bytes, the serial of
// its last change and its value (an INT32; a length and a padded string; or four
// 16-bit colour channels).
#include "window/x11/xsettings.h"

#include <chrono>
#include <cstddef>

namespace sf {
namespace {

class Reader {
 public:
  Reader(std::span<const std::uint8_t> data, bool big_endian)
      : data_(data), big_endian_(big_endian) {}

  bool Skip(std::size_t count) {
    if (count > data_.size() - at_) return false;
    at_ += count;
    return true;
  }
  std::optional<std::uint32_t> Card(int bytes) {
    if (static_cast<std::size_t>(bytes) > data_.size() - at_) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      const std::uint32_t byte = data_[at_ + static_cast<std::size_t>(i)];
      value |= big_endian_ ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
    }
    at_ += static_cast<std::size_t>(bytes);
    return value;
  }
  std::optional<std::string_view> Text(std::size_t length) {
    if (length > data_.size() - at_) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(data_.data() + at_), length);
    at_ += length;
    return text;
  }

 private:
  std::span<const std::uint8_t> data_;
  bool big_endian_;
  std::size_t at_ = 0;
};

constexpr std::size_t PadTo4(std::size_t n) {
  return (4 - n % 4) % 4;
}

enum : std::uint32_t { kInteger = 0, kString = 1, kColour = 2 };

}  // namespace

std::optional<std::int32_t> XSettingsInteger(std::span<const std::uint8_t> data,
                                             std::string_view name) {
  if (data.empty() || data[0] > 1) return std::nullopt;
  Reader in(data, data[0] == 1);
  if (!in.Skip(4) || !in.Skip(4)) return std::nullopt;  // byte order and pad, serial
  const auto count = in.Card(4);
  if (!count) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto type = in.Card(1);
    if (!type || !in.Skip(1)) return std::nullopt;
    const auto length = in.Card(2);
    if (!length) return std::nullopt;
    const auto setting = in.Text(*length);
    if (!setting || !in.Skip(PadTo4(*length)) || !in.Skip(4)) return std::nullopt;
    switch (*type) {
      case kInteger: {
        const auto value = in.Card(4);
        if (!value) return std::nullopt;
        if (*setting == name) return static_cast<std::int32_t>(*value);
        break;
      }
      case kString: {
        const auto bytes = in.Card(4);
        if (!bytes || !in.Skip(*bytes) || !in.Skip(PadTo4(*bytes))) return std::nullopt;
        break;
      }
      case kColour:
        if (!in.Skip(8)) return std::nullopt;
        break;
      default:
        return std::nullopt;  // an unknown type has an unknown length
    }
  }
  return std::nullopt;
}

DoubleClickRules XSettingsClickRules(std::span<const std::uint8_t> data) {
  DoubleClickRules rules;
  if (const auto time = XSettingsInteger(data, "Net/DoubleClickTime");
      time && *time >= 100 && *time <= 5000) {
    rules.time = std::chrono::milliseconds(*time);
  }
  if (const auto distance = XSettingsInteger(data, "Net/DoubleClickDistance");
      distance && *distance >= 0 && *distance <= 100) {
    rules.distance = *distance;
  }
  return rules;
}

}  // namespace sf
