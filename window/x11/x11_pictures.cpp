// Frames in the X server: each uploaded once as a pixmap in the window's own pixel
// format, drawn by a copy at scale 1 and by RENDER's nearest filter above it, so that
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

X11Platform::Impl::Picture X11Platform::Impl::Upload(const DecodedFrame& frame) const {
  if (frame.pixels.size() != static_cast<std::size_t>(kFrameWidth) * kFrameHeight) {
    throw FrameError("a built-in frame is not " + std::to_string(kFrameWidth) + " x " +
                     std::to_string(kFrameHeight) + " pixels");
  }
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               kFrameWidth, kFrameHeight, 32, 0);
  if (image == nullptr) throw WindowError("cannot describe a frame to the X server");

  std::vector<char> converted;
  if (format.IsRgb888() && image->bits_per_pixel == 32) {
    // Our pixels are already the server's; XPutImage swaps bytes if its order differs.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image->bytes_per_line = kFrameWidth * 4;
    image->data = const_cast<char*>(reinterpret_cast<const char*>(frame.pixels.data()));
  } else {
    converted.resize(static_cast<std::size_t>(image->bytes_per_line) * kFrameHeight);
    image->data = converted.data();
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        XPutPixel(image, x, y,
                  format.ToPixel(frame.pixels[static_cast<std::size_t>(y) * kFrameWidth + x]));
      }
    }
  }

  Picture picture;
  picture.pixmap =
      XCreatePixmap(display, xwindow, kFrameWidth, kFrameHeight, static_cast<unsigned>(depth));
  XPutImage(display, picture.pixmap, gc, image, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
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
    XCopyArea(display, picture.pixmap, target, gc, 0, 0, kFrameWidth, kFrameHeight, x, y);
  } else {
    render->Composite(display, PictOpSrc, ScaledSource(picture, scale), None, target_scaled, 0, 0,
                      0, 0, x, y, static_cast<unsigned>(kFrameWidth * scale),
                      static_cast<unsigned>(kFrameHeight * scale));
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
  // At a scale, the magnified frame is drawn into the back buffer the previous frame is
  // not using.
  if (back_scale != scale) {
    DropBackBuffers();  // at scale 1 there are none: the frame's own pixmap is shown
    if (scale > 1) {
      for (std::size_t b = 0; b < back.size(); ++b) {
        back[b] = XCreatePixmap(display, xwindow, static_cast<unsigned>(kFrameWidth * scale),
                                static_cast<unsigned>(kFrameHeight * scale),
                                static_cast<unsigned>(depth));
        back_scaled[b] = render->CreatePicture(display, back[b], render_format, 0, nullptr);
      }
      back_scale = scale;
    }
  }
  if (scale == 1) return shown.pixmap;
  Draw(shown, back[next_back], back_scaled[next_back], 0, 0, scale);
  const Pixmap drawn = back[next_back];
  next_back = (next_back + 1) % back.size();
  return drawn;
}

void X11Platform::Impl::FreePicture(const Picture& picture) {
  if (picture.scaled != 0) render->FreePicture(display, picture.scaled);
  if (picture.pixmap != 0) XFreePixmap(display, picture.pixmap);
}

void X11Platform::Impl::DropBackBuffers() {
  // Back buffers serve one scale; drawn at another (full screen left, a new density),
  // they are only memory, megabytes of it on a large screen. A frame still on its way
  // in one keeps its pixels in the server until it is shown.
  for (std::size_t b = 0; b < back.size(); ++b) {
    if (back_scaled[b] != 0) render->FreePicture(display, back_scaled[b]);
    if (back[b] != 0) XFreePixmap(display, back[b]);
    back_scaled[b] = 0;
    back[b] = 0;
  }
  back_scale = 0;
  next_back = 0;
}

}  // namespace sf
