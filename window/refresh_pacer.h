// At most one shown frame per display refresh: a faster pass would be work nobody sees.
// For displays that give no vertical-blank events of their own; a backend that has
// them (the X Present extension) waits on those instead.
#pragma once

#include <chrono>

namespace sf {

inline constexpr std::chrono::nanoseconds kAssumedRefreshPeriod{16'666'667};  // 60 Hz

class RefreshPacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RefreshPacer(std::chrono::nanoseconds period = kAssumedRefreshPeriod)
      : period_(period) {}

  // When the frame asked for at `now` may be shown, booking that refresh. A late frame
  // starts a fresh period rather than bunching the next ones up.
  Clock::time_point NextSlot(Clock::time_point now);

 private:
  std::chrono::nanoseconds period_;
  Clock::time_point next_{};
};

}  // namespace sf
