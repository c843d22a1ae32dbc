// The automatic scale: what the screen's density asks for, as long as the window still
// fits on the screen at it.
#pragma once

namespace sf {

// A width and height in screen pixels.
struct ScreenSize {
  int width = 0;
  int height = 0;
};

// Where a window can go: the work area, and the frame the system puts around a window.
struct ScreenRoom {
  ScreenSize work_area;
  ScreenSize frame;  // both sides together
};

// The largest scale, from ScaleForDpi(dpi) down, at which the client area
// (kClientWidth x kClientHeight times the scale) with `frame` around it (the window
// manager's title bar and borders, both sides together) fits in `area`. Never more than
// the density asks for, and 1 when nothing larger fits: a window that does not fit at 1
// is still better than none.
int FitScale(double dpi, ScreenSize area, ScreenSize frame);

// The largest scale, up to the most --scale takes, at which the client area fits in
// `area` whatever the density: for a window that is all the room there is, as a page's
// picture is. 1 when nothing larger fits.
int FillScale(ScreenSize area);

}  // namespace sf
