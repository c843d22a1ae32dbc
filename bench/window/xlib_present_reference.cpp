// The yardstick for the viewer's CPU while it animates: about the least a program can
// do to show a tear-free animation with raw Xlib. Image1 and Image2 live in the server
// as pixmaps and go up in turns with PresentPixmap, each after the completion of the
// one before, so one picture per display refresh, until it is killed.
//
// A program of its own rather than a mode of xlib_reference: linking the Present
// library brings five more shared libraries, which would slow down and fatten the
// start-up yardstick.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xpresent.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>

#include "frames/builtin_frames.h"

int main() {
  constexpr int kWidth = 512;
  constexpr int kHeight = 384;

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("xlib_present_reference: cannot open the X display\n", stderr);
    return 1;
  }
  int opcode = 0, event_base = 0, error_base = 0;
  if (!XPresentQueryExtension(display, &opcode, &event_base, &error_base)) {
    std::fputs("xlib_present_reference: the X server has no Present extension\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 516, 386, 0,
                                            0, WhitePixel(display, screen));
  XStoreName(display, window, "xlib present reference");
  XPresentSelectInput(display, window, PresentCompleteNotifyMask);
  XMapWindow(display, window);

  std::array<Pixmap, 2> pixmaps{};
  for (int i = 0; i < 2; ++i) {
    sf::DecodedFrame frame = sf::DecodeBuiltinFrame(i + 1);
    XImage* image =
        XCreateImage(display, DefaultVisual(display, screen),
                     static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                     reinterpret_cast<char*>(frame.pixels.data()), kWidth, kHeight, 32, 0);
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    pixmaps[i] = XCreatePixmap(display, window, kWidth, kHeight,
                               static_cast<unsigned>(DefaultDepth(display, screen)));
    XPutImage(display, pixmaps[i], DefaultGC(display, screen), image, 0, 0, 0, 0, kWidth, kHeight);
    image->data = nullptr;  // the frame's buffer is not Xlib's to free
    XDestroyImage(image);
  }

  for (std::uint32_t serial = 1;; ++serial) {
    XPresentPixmap(display, window, pixmaps[serial % 2], serial, None, None, 2, 2, None, None, None,
                   PresentOptionNone, 0, 0, 0, nullptr, 0);
    XFlush(display);
    for (bool done = false; !done;) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != GenericEvent || event.xcookie.extension != opcode) continue;
      if (!XGetEventData(display, &event.xcookie)) continue;
      const auto* complete = static_cast<const XPresentCompleteNotifyEvent*>(event.xcookie.data);
      done = complete->evtype == PresentCompleteNotify && complete->serial_number == serial;
      XFreeEventData(display, &event.xcookie);
    }
  }
}
