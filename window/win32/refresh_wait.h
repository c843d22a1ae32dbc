// The wait for the display's next refresh on Windows, never past the caller's deadline.
// DwmFlush would wait for the compositor's next pass however long that takes, and a
// hidden or covered window may see none for a long time; the compositor's timing (when
// it last refreshed, and how often it does) gives the same moment as a time to sleep to.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/delay.h"

namespace sf::win32 {

// The time from `now` to the first refresh after it, given one refresh at `vblank` and
// then one every `period`, all in counts of a clock that counts `frequency` a second
// (QueryPerformanceCounter's); `vblank` may lie behind by many periods, or ahead.
// Nothing if the period or the frequency is not above zero.
std::optional<std::chrono::nanoseconds> UntilNextRefresh(std::int64_t now, std::int64_t vblank,
                                                         std::int64_t period,
                                                         std::int64_t frequency);

// Sleeps on `clock` until the refresh `until_refresh` from now, or until `deadline` if
// that comes first; true if the refresh did.
bool SleepToRefresh(CountClock& clock, std::chrono::nanoseconds until_refresh,
                    CountClock::time_point deadline);

}  // namespace sf::win32
