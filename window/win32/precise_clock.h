// Delay's clock on Windows. A plain Sleep lasts a whole scheduler tick (15.6 ms by
// default), far coarser than the pace asks for; this one wakes within about a
// millisecond of its deadline.
#pragma once

#include <windows.h>

#include "engine/delay.h"

namespace sf::win32 {

class PreciseCountClock final : public CountClock {
 public:
  PreciseCountClock();
  ~PreciseCountClock() override;
  PreciseCountClock(const PreciseCountClock&) = delete;
  PreciseCountClock& operator=(const PreciseCountClock&) = delete;

  time_point Now() override;
  void SleepUntil(time_point deadline) override;

 private:
  HANDLE timer_ = nullptr;
  UINT(WINAPI* end_period_)(UINT) = nullptr;  // winmm's timeEndPeriod, once the tick is raised
};

}  // namespace sf::win32
