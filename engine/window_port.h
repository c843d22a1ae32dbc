// What the frame loop needs of the window: take a holder's picture, show a picture,
// pump events. Declared here, beside the loop that calls it, so that the engine
// depends on nothing else of ours; the shared viewer (window/viewer.h) implements it
// once for every system.
#pragma once

namespace sf {

// A built-in frame as the loop holds it: the number of the holder that carries it
// (1 for Image1). What the window keeps for it (a pixmap, a bitmap) is the window's own.
struct Picture {
  int holder = 0;
};

class WindowPort {
 public:
  virtual ~WindowPort() = default;

  // The picture carried by holder number `holder` (Image1 to Image18), 1 <= holder <=
  // kFrameCount. The picture lives as long as the window.
  virtual const Picture& HolderPicture(int holder) = 0;

  // Makes `picture` the viewport's picture; it is on screen no later than the next
  // pump. Showing the picture already shown leaves the screen unchanged.
  virtual void ShowFrame(const Picture& picture) = 0;

  // Processes every pending window event, dispatching each to the input handlers
  // as it arises, and returns when none is left. A handler may Quit() from inside.
  virtual void PumpEvents() = 0;
};

}  // namespace sf
