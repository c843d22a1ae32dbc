// The yardstick for the viewer's start-up and drawing cost: about the least a program
// can do to show a built-in frame with raw Xlib. It maps a window, decodes Image1 and
// puts it in, repaints it on Expose, and runs until it is killed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>

#include "frames/builtin_frames.h"

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("xlib_reference: cannot open the X display\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 516, 386, 0,
                                            0, WhitePixel(display, screen));
  XStoreName(display, window, "xlib reference");
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);

  sf::DecodedFrame frame = sf::DecodeBuiltinFrame(1);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                               static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                               reinterpret_cast<char*>(frame.pixels.data()), 512, 384, 32, 0);
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  const GC gc = DefaultGC(display, screen);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      XPutImage(display, window, gc, image, 0, 0, 2, 2, 512, 384);
      XFlush(display);
    }
  }
}
