// The desktop's double-click rules, as an XSETTINGS manager (the desktop's settings
// daemon) publishes them. Kept apart from Xlib so that the parsing can be tested on
// plain bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "window/input_router.h"

namespace sf {

// The integer setting `name` in the value of an _XSETTINGS_SETTINGS property; nothing
// if it is missing, not an integer, or the data is malformed.
std::optional<std::int32_t> XSettingsInteger(std::span<const std::uint8_t> data,
                                             std::string_view name);

// The double-click rules in an _XSETTINGS_SETTINGS value, the distance in screen
// pixels. A setting that is missing, or outside what any desktop offers (100 to 5000
// ms, 0 to 100 pixels), leaves the default in its place: a settings manager that says
// "a minute" or "the whole screen" would make any two clicks quit.
DoubleClickRules XSettingsClickRules(std::span<const std::uint8_t> data);

}  // namespace sf
