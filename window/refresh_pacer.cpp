/*
 * Books one refresh slot per call: the later of now and next_, which then advances a period.
 */
#include "window/refresh_pacer.h"

namespace sf {

RefreshPacer::Clock::time_point RefreshPacer::NextSlot(Clock::time_point now) {
  const Clock::time_point slot = now < next_ ? next_ : now;
  next_ = slot + period_;
  return slot;
}

}  // namespace sf
