// A CountClock that takes no time: each sleep moves it straight to its deadline, and
// every deadline is recorded, so tests see exactly how long Delay would have waited.
#pragma once

#include <vector>

#include "engine/delay.h"

namespace sf {

class FakeClock final : public CountClock {
 public:
  time_point Now() override { return now; }
  void SleepUntil(time_point deadline) override {
    waits.push_back(deadline - now);
    if (deadline > now) now = deadline;
  }

  time_point now{};
  std::vector<std::chrono::nanoseconds> waits;  // each sleep, from the time it began
};

}  // namespace sf
