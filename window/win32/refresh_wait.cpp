#include "window/win32/refresh_wait.h"

#include <algorithm>

namespace sf::win32 {

std::optional<std::chrono::nanoseconds> UntilNextRefresh(std::int64_t now, std::int64_t vblank,
                                                         std::int64_t period,
                                                         std::int64_t frequency) {
  if (period <= 0 || frequency <= 0) return std::nullopt;
  // The refreshes lie at vblank + k * period for every whole k; the next after now is
  // the remainder of (vblank - now) in (0, period]. The refresh at now itself has come.
  std::int64_t ahead = (vblank - now) % period;
  if (ahead <= 0) ahead += period;
  // In double: a count times a billion could overflow when the clock counts fast.
  return std::chrono::nanoseconds(
      static_cast<std::int64_t>(static_cast<double>(ahead) * 1e9 / static_cast<double>(frequency)));
}

bool SleepToRefresh(CountClock& clock, std::chrono::nanoseconds until_refresh,
                    CountClock::time_point deadline) {
  const CountClock::time_point refresh = clock.Now() + until_refresh;
  clock.SleepUntil(std::min(refresh, deadline));
  return refresh <= deadline;
}

}  // namespace sf::win32
