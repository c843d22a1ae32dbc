/*
 * Asks the X server, through the X-Resource extension, how many pixmaps and pixmap bytes the
 * client that created a window holds, passing the window's ID where the calls take a client.
 */
#include "tests/xharness/x_resources.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <stdexcept>

namespace sf::xharness {

Pixmaps PixmapsOf(XClient& x, XWindow window) {
  Display* display = x.display();
  int event_base = 0, error_base = 0;
  if (!XResQueryExtension(display, &event_base, &error_base))
    throw std::runtime_error("the X server has no X-Resource extension");
  Pixmaps pixmaps;
  // Any resource of a client names the client.
  unsigned long bytes = 0;
  // If the query fails, bytes stays 0.
  if (XResQueryClientPixmapBytes(display, window, &bytes)) pixmaps.bytes = bytes;
  int count = 0;
  XResType* types = nullptr;
  if (XResQueryClientResources(display, window, &count, &types) && types != nullptr) {
    const Atom pixmap = XInternAtom(display, "PIXMAP", False);
    for (int i = 0; i < count; ++i) {
      // If no entry has the PIXMAP type, count stays 0.
      if (types[i].resource_type == pixmap) pixmaps.count = types[i].count;
    }
    XFree(types);
  }
  return pixmaps;
}

}  // namespace sf::xharness
