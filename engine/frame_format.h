// The built-in frames as every layer counts and measures them: the loop's frame table,
// the records compiled into the program, the window that shows them and the renderer
// that makes them. One home, so that none of them can drift from the others.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace sf {

// One turn of the crankshaft in 20-degree steps: the number of built-in frames, of
// frame holders and of entries in the frame table.
inline constexpr int kFrameCount = 18;

// Every built-in frame: a stereo pair side by side, each half one eye's view.
inline constexpr int kFrameWidth = 512;
inline constexpr int kFrameHeight = 384;
inline constexpr int kFrameHalfWidth = kFrameWidth / 2;

// Stops the program unless `holder` names a frame holder, 1 (Image1) to kFrameCount.
// Every holder number comes from our own code, so another is a programmer's error: it
// is stopped here, in every build, rather than read past the end of a table.
inline void ExpectHolder(int holder) {
  if (holder >= 1 && holder <= kFrameCount) return;
  std::fprintf(stderr, "straight-four: no frame holder %d (1 to %d)\n", holder, kFrameCount);
  std::abort();
}

}  // namespace sf
