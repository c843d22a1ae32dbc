// The desktop's double-click rules, as an XSETTINGS manager (the desktop's settings
// daemon) publishes them. Kept apart from Xlib so that the parsing can be tested on
// plain bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sf {

// The integer setting `name` in the value of an _XSETTINGS_SETTINGS property; nothing
// if it is missing, not an integer, or the data is malformed.
std::optional<std::int32_t> XSettingsInteger(std::span<const std::uint8_t> data,
                                             std::string_view name);

}  // namespace sf
