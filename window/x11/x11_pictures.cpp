// Pictures in the X server (a frame, or one woven in the screen's own pixels at the
// window's scale, each of its own size): each uploaded once as a pixmap in the window's
// own pixel format, drawn by a copy at scale 1 and by RENDER's nearest filter above it, so that
// the decoded pixels never stay in our memory and no magnified copy is ever kept.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstddef>
#include <string>
#include <vector>

#include "window/ending.h"
#include "window/x11/x11_impl.h"

namespace sf {

PixelFormat::PixelFormat(const Visual& visual)
    : red_(visual.red_mask), green_(visual.green_mask), blue_(visual.blue_mask) {}

bool PixelFormat::IsRgb888() const {
  return red_.mask == 0xFF0000 && green_.mask == 0x00FF00 && blue_.mask == 0x0000FF;
}

unsigned long PixelFormat::ToPixel(std::uint32_t rgb) const {
  return red_.Place(rgb >> 16 & 0xFF) | green_.Place(rgb >> 8 & 0xFF) | blue_.Place(rgb & 0xFF);
}

PixelFormat::Channel::Channel(unsigned long m)
    : mask(m),
      shift(m == 0 ? 0 : std::countr_zero(m)),
      max(m == 0 ? 0 : (m >> std::countr_zero(m))) {}

unsigned long PixelFormat::Channel::Place(unsigned long value8) const {
  return ((value8 * max + 127) / 255) << shift & mask;
}

std::string X11Platform::Impl::OpenRender() {
  // What scaling needs before there is a window; what is missing if it cannot be had.
  std::string why;
  render = OpenRenderLibrary(&why);
  if (render == nullptr) return "cannot scale pictures: " + why;
  int event_base = 0, error_base = 0;
  render_format = render->QueryExtension(display, &event_base, &error_base)
                      ? render->FindVisualFormat(display, visual)
                      : nullptr;
  if (render_format == nullptr) return "the X display cannot scale pictures (no RENDER extension)";
  return "";
}

X11Platform::Impl::Picture X11Platform::Impl::Upload(const DecodedFrame& frame, int columns,
                                                     int rows) const {
  // A pixmap's sides are 16-bit in the protocol; a picture in the screen's pixels is
  // never larger than a screen at the largest scale.
  constexpr int kLargestSide = 32767;
  if (columns <= 0 || rows <= 0 || columns > kLargestSide || rows > kLargestSide ||
      frame.pixels.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
    throw WindowError("a picture of " + std::to_string(frame.pixels.size()) + " pixels is not " +
                      std::to_string(columns) + " x " + std::to_string(rows));
  }
  XImage* image =
      Xlib().XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(columns), static_cast<unsigned>(rows), 32, 0);
  if (image == nullptr) throw WindowError("cannot describe a picture to the X server");

  std::vector<char> converted;
  if (format.IsRgb888() && image->bits_per_pixel == 32) {
    // Our pixels are already the server's; XPutImage swaps bytes if its order differs.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image->bytes_per_line = columns * 4;
    image->data = const_cast<char*>(reinterpret_cast<const char*>(frame.pixels.data()));
  } else {
    converted.resize(static_cast<std::size_t>(image->bytes_per_line) *
                     static_cast<std::size_t>(rows));
    image->data = converted.data();
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        XPutPixel(image, x, y,
                  format.ToPixel(frame.pixels[static_cast<std::size_t>(y) * columns + x]));
      }
    }
  }

  Picture picture;
  picture.width = columns;
  picture.height = rows;
  picture.pixmap = Xlib().XCreatePixmap(display, xwindow, static_cast<unsigned>(columns),
                                        static_cast<unsigned>(rows), static_cast<unsigned>(depth));
  // Xlib splits an image larger than one request into as many as it needs.
  Xlib().XPutImage(display, picture.pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(columns),
                   static_cast<unsigned>(rows));
  image->data = nullptr;  // the buffer is not Xlib's to free
  XDestroyImage(image);

  return picture;
}

::Picture X11Platform::Impl::ScaledSource(Picture& picture, int scale) {
  if (picture.scaled == 0) {
    picture.scaled = render->CreatePicture(display, picture.pixmap, render_format, 0, nullptr);
    render->SetPictureFilter(display, picture.scaled, FilterNearest, nullptr, 0);
    picture.scaled_at = 1;
  }
  if (picture.scaled_at != scale) {
    // The transform maps each screen pixel back to the frame pixel it lies in; the
    // nearest filter copies that pixel whole, with no blending between neighbours.
    XTransform magnify{};
    magnify.matrix[0][0] = XDoubleToFixed(1.0 / scale);
    magnify.matrix[1][1] = XDoubleToFixed(1.0 / scale);
    magnify.matrix[2][2] = XDoubleToFixed(1.0);
    render->SetPictureTransform(display, picture.scaled, &magnify);
    picture.scaled_at = scale;
  }
  return picture.scaled;
}

void X11Platform::Impl::Draw(Picture& picture, Drawable target, ::Picture target_scaled, int x,
                             int y, int scale) {
  if (scale == 1) {
    Xlib().XCopyArea(display, picture.pixmap, target, gc, 0, 0,
                     static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), x,
                     y);
  } else {
    render->Composite(display, PictOpSrc, ScaledSource(picture, scale), None, target_scaled, 0, 0,
                      0, 0, x, y, static_cast<unsigned>(picture.width * scale),
                      static_cast<unsigned>(picture.height * scale));
  }
}

void X11Platform::Impl::DrawAtOnce(PlatformPicture picture, int x, int y, int scale) {
  if (faults.window_gone) return;
  LetFrameLand();
  if (back_scale != 0 && back_scale != scale) DropBackBuffers();
  if (scale > 1 && window_scaled == 0) {
    window_scaled = render->CreatePicture(display, xwindow, render_format, 0, nullptr);
  }
  Draw(pictures.At(picture), xwindow, window_scaled, x, y, scale);
}

Pixmap X11Platform::Impl::FrameToPresent(Picture& shown, int scale) {
  // At scale 1 the picture's own pixmap is shown, whatever its size (a picture woven in
  // the screen's pixels is always drawn so). At a scale, the magnified picture is drawn
  // into the back buffer the previous frame is not using; buffers of another scale or
  // size are dropped first, as they would show the old picture's edges or cut the new.
  const int drawn_width = shown.width * scale, drawn_height = shown.height * scale;
  if (scale == 1 || back_scale != scale || back_width != drawn_width ||
      back_height != drawn_height) {
    DropBackBuffers();
  }
  if (scale == 1) return shown.pixmap;
  if (back_scale == 0) {
    for (std::size_t b = 0; b < back.size(); ++b) {
      back[b] =
          Xlib().XCreatePixmap(display, xwindow, static_cast<unsigned>(drawn_width),
                               static_cast<unsigned>(drawn_height), static_cast<unsigned>(depth));
      back_scaled[b] = render->CreatePicture(display, back[b], render_format, 0, nullptr);
    }
    back_scale = scale;
    back_width = drawn_width;
    back_height = drawn_height;
  }
  Draw(shown, back[next_back], back_scaled[next_back], 0, 0, scale);
  const Pixmap drawn = back[next_back];
  next_back = (next_back + 1) % back.size();
  return drawn;
}

void X11Platform::Impl::FreePicture(const Picture& picture) {
  if (picture.scaled != 0) render->FreePicture(display, picture.scaled);
  if (picture.pixmap != 0) Xlib().XFreePixmap(display, picture.pixmap);
}

void X11Platform::Impl::DropBackBuffers() {
  // Back buffers serve one scale; drawn at another (full screen left, a new density),
  // they are only memory, megabytes of it on a large screen. A frame still on its way
  // in one keeps its pixels in the server until it is shown.
  for (std::size_t b = 0; b < back.size(); ++b) {
    if (back_scaled[b] != 0) render->FreePicture(display, back_scaled[b]);
    if (back[b] != 0) Xlib().XFreePixmap(display, back[b]);
    back_scaled[b] = 0;
    back[b] = 0;
  }
  back_scale = 0;
  back_width = back_height = 0;
  next_back = 0;
}

}  // namespace sf
