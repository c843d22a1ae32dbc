// A waitable timer for the long part of each wait, a short spin for the last bit.
#include "window/win32/precise_clock.h"

#include <algorithm>
#include <string>
#include <thread>

#include "window/ending.h"
#include "window/win32/system_library.h"

// Newer than the mingw-w64 headers we build with; older Windows refuse it, which is
// how we know to fall back.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace sf::win32 {
namespace {

// Waits shorter than this are spun (yielding) rather than timed: a timer could not
// end them any sooner than its own resolution, and a spin this short costs nothing.
constexpr std::chrono::microseconds kSpinTail{50};

// timeBeginPeriod and timeEndPeriod share this type. winmm.dll is not a KnownDLL, so it
// is loaded from the system folder, and only on the Windows versions that need it.
using TimePeriodFn = UINT(WINAPI*)(UINT);

}  // namespace

PreciseCountClock::PreciseCountClock() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  if (!timer_) {
    const HMODULE winmm = LoadSystemLibrary(L"winmm.dll");
    const auto begin_period = FunctionIn<TimePeriodFn>(winmm, "timeBeginPeriod");
    end_period_ = FunctionIn<TimePeriodFn>(winmm, "timeEndPeriod");
    // Without them the timer still works, at the coarser default tick.
    if (!begin_period || !end_period_ || begin_period(1) != TIMERR_NOERROR) end_period_ = nullptr;
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  if (!timer_)
    throw WindowError("cannot create a timer (error " + std::to_string(GetLastError()) + ")");
}

PreciseCountClock::~PreciseCountClock() {
  CloseHandle(timer_);
  if (end_period_) end_period_(1);
}

CountClock::time_point PreciseCountClock::Now() {
  return std::chrono::steady_clock::now();  // QueryPerformanceCounter underneath
}

void PreciseCountClock::SleepUntil(time_point deadline) {
  const auto timed = deadline - kSpinTail - Now();
  if (timed > std::chrono::nanoseconds::zero()) {
    // Relative due time, negative, in 100 ns units.
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(timed).count() / 100);
    if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE))
      WaitForSingleObject(timer_, INFINITE);
  }
  while (Now() < deadline)
    std::this_thread::yield();
}

}  // namespace sf::win32
