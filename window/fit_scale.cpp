/*
 * Picks a whole-number window scale. FitScale steps down from what the density asks for until the
 * client area with its frame fits the work area; FillScale steps down from kMaxScale until the
 * bare client area fits.
 */
#include "window/fit_scale.h"

#include "window/command_line.h"
#include "window/viewport.h"

namespace sf {

int FitScale(double dpi, ScreenSize area, ScreenSize frame) {
  for (int scale = ScaleForDpi(dpi); scale > 1; --scale) {
    // In 64 bits: nothing a server reports can overflow the sums.
    const long long width = static_cast<long long>(kClientWidth) * scale + frame.width;
    const long long height = static_cast<long long>(kClientHeight) * scale + frame.height;
    // The first scale that fits wins, so the loop never goes above the density's choice.
    if (width <= area.width && height <= area.height) return scale;
  }
  return 1;
}

int FillScale(ScreenSize area) {
  for (int scale = kMaxScale; scale > 1; --scale) {
    if (kClientWidth * scale <= area.width && kClientHeight * scale <= area.height) return scale;
  }
  return 1;
}

}  // namespace sf
