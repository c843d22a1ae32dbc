// Start-up and the frame loop. The order matters to the user: the first frame is on
// screen before the others are taken, and input is handled between loads.
#include "engine/form_activate.h"

#include <array>

#include "engine/step.h"

namespace sf {

void Form_Activate(AnimationState& s, WindowPort& window, CountClock& clock) {
  std::array<const Picture*, kFrameCount> frames{};
  frames[0] = &window.HolderPicture(1);
  window.ShowFrame(*frames[0]);
  for (int i = 1; i < kFrameCount; ++i) {
    frames[i] = &window.HolderPicture(i + 1);
    window.PumpEvents();
  }

  // Overwrites whatever command or pace arrived during loading; a mode toggle and
  // its saved copies stay.
  s.n = kKeepRunning;
  s.k = kStartUpPace;

  CountTimeline timeline(clock);
  for (;;) {
    Step(s);
    window.ShowFrame(*frames[s.l]);
    Delay(s, window, timeline);
  }
}

}  // namespace sf
