// The whole contract between the animation and a window toolkit: take a holder's
// picture, show a picture, pump events, quit. No toolkit type appears here, so the
// engine and the input handlers build and test without any toolkit at all.
#pragma once

namespace sf {

// A built-in frame in whatever form its backend can show cheapest. Each backend
// (and each test double) defines it; everyone else only passes references around.
struct Picture;

inline constexpr int kHolderCount = 18;  // Image1 to Image18

class Window {
 public:
  virtual ~Window() = default;

  // The picture carried by holder number `holder` (Image1 to Image18), 1 <= holder <= 18.
  // The picture lives as long as the window.
  virtual const Picture& HolderPicture(int holder) = 0;

  // Makes `picture` the viewport's picture; it is on screen no later than the next
  // pump. Showing the picture already shown leaves the screen unchanged.
  virtual void ShowFrame(const Picture& picture) = 0;

  // Processes every pending window event, dispatching each to the input handlers
  // as it arises, and returns when none is left. A handler may Quit() from inside.
  virtual void PumpEvents() = 0;
};

// Thrown by Quit(). Deliberately not a std::exception, so no handler that catches
// errors can swallow it on its way to main.
struct QuitRequested {};

// Ends the program at once: no further handler, pump or pass runs. It unwinds to
// main, which releases every resource on the way and exits with code 0.
[[noreturn]] void Quit();

}  // namespace sf
