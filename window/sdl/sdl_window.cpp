// The SDL2 window and its X11 drawing. SDL gives us the window, the input with its
// click counting and mouse capture, and the close and SIGTERM requests; the pictures are
// drawn with plain Xlib on the window SDL made, because keeping the frames as server-side
// pixmaps costs this process no memory and turns each shown frame into one copy request.
#include "window/sdl/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "window/event.h"
#include "window/frames/builtin_frames.h"
#include "window/sdl/viewport_look.h"
#include "window/viewport.h"

namespace sf {

struct Picture {
  Pixmap pixmap = 0;
};

namespace {

// The default Xlib handler prints a cryptic "XIO: fatal IO error" line; the user
// deserves to know why the picture is gone. Nothing may be cleaned up here: every
// resource lived in the server that has just gone away.
int OnConnectionLost(Display*) {
  std::fputs("straight-four: lost the connection to the X server\n", stderr);
  std::_Exit(1);
}

// How a 0x00RRGGBB colour becomes a pixel value of the window's visual.
class PixelFormat {
 public:
  PixelFormat() = default;
  explicit PixelFormat(const Visual& visual)
      : red_(visual.red_mask), green_(visual.green_mask), blue_(visual.blue_mask) {}

  // True when the pixel values are the colours themselves, as on every common
  // 24- and 32-bit visual, so frames go to the server without conversion.
  bool IsRgb888() const {
    return red_.mask == 0xFF0000 && green_.mask == 0x00FF00 && blue_.mask == 0x0000FF;
  }

  unsigned long ToPixel(std::uint32_t rgb) const {
    return red_.Place(rgb >> 16 & 0xFF) | green_.Place(rgb >> 8 & 0xFF) | blue_.Place(rgb & 0xFF);
  }

 private:
  struct Channel {
    Channel() = default;
    explicit Channel(unsigned long m)
        : mask(m),
          shift(m == 0 ? 0 : std::countr_zero(m)),
          max(m == 0 ? 0 : (m >> std::countr_zero(m))) {}
    unsigned long Place(unsigned long value8) const {
      return ((value8 * max + 127) / 255) << shift & mask;
    }
    unsigned long mask = 0;
    int shift = 0;
    unsigned long max = 0;
  };
  Channel red_, green_, blue_;
};

// Calls `emit` with each code point of a UTF-8 string; malformed bytes yield nothing.
template <typename Emit>
void ForEachCodePoint(const char* text, Emit emit) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const unsigned lead = *p++;
    int continuation = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      continuation = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      continuation = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      continuation = 3;
    } else {
      continue;
    }
    bool whole = true;
    for (int i = 0; i < continuation; ++i) {
      if ((*p & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      code = code << 6 | (*p++ & 0x3F);
    }
    if (whole) emit(code);
  }
}

// The handlers' Button and Shift codes.
int ButtonCode(std::uint32_t sdl_buttons) {
  return ((sdl_buttons & SDL_BUTTON_LMASK) ? 1 : 0) | ((sdl_buttons & SDL_BUTTON_RMASK) ? 2 : 0) |
         ((sdl_buttons & SDL_BUTTON_MMASK) ? 4 : 0);
}

int ShiftCode(SDL_Keymod mods) {
  return ((mods & KMOD_SHIFT) ? 1 : 0) | ((mods & KMOD_CTRL) ? 2 : 0) | ((mods & KMOD_ALT) ? 4 : 0);
}

std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0' ? "\"" + std::string(name) + "\""
                                          : std::string("(DISPLAY is not set)");
}

}  // namespace

struct SdlWindow::Impl {
  Impl(AnimationState& s, Options o) : state(s), options(o) {}
  ~Impl();

  void Open();
  void LeavePlacementToWindowManager() const;
  Picture Upload(const DecodedFrame& frame) const;
  void Paint() const;
  void WaitForRefresh();
  void Handle(const SDL_Event& event);

  AnimationState& state;
  Options options;

  bool sdl_started = false;
  SDL_Window* window = nullptr;
  Display* display = nullptr;
  ::Window xwindow = 0;
  Visual* visual = nullptr;
  int depth = 0;
  PixelFormat format;
  GC gc = nullptr;

  std::array<std::unique_ptr<Picture>, kHolderCount> pictures;
  std::future<DecodedFrame> first_frame;  // Image1, decoded while SDL starts up
  const Picture* shown = nullptr;
  std::optional<std::pair<int, int>> last_motion;  // client pixel of the last move reported

  std::chrono::steady_clock::duration refresh_period{};
  std::chrono::steady_clock::time_point next_show{};
};

SdlWindow::Impl::~Impl() {
  if (display != nullptr) {
    for (const auto& picture : pictures) {
      if (picture) XFreePixmap(display, picture->pixmap);
    }
    if (gc != nullptr) XFreeGC(display, gc);
  }
  if (window != nullptr) SDL_DestroyWindow(window);
  if (sdl_started) SDL_Quit();
}

void SdlWindow::Impl::LeavePlacementToWindowManager() const {
  // SDL centres a window whose position is left open and tells the window manager the
  // user chose that spot; a new window should go where the window manager puts it.
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  if (XGetWMNormalHints(display, xwindow, hints, &supplied) != 0) {
    hints->flags &= ~(USPosition | PPosition);
    XSetWMNormalHints(display, xwindow, hints);
  }
  XFree(hints);
}

void SdlWindow::Impl::Open() {
  // Our commands are plain characters, so compose sequences never matter here, while
  // parsing the locale's compose table when SDL opens the input method is the largest
  // single cost of starting up. A table the user chose is still honoured.
  setenv("XCOMPOSEFILE", "/dev/null", 0);

  // Image1 is wanted the moment the window stands; decoding it on the other core while
  // SDL and the X connection start up takes its few milliseconds off the first picture.
  // Started after setenv, which must not race the decoder's own getenv calls.
  first_frame = std::async(std::launch::async, DecodeBuiltinFrame, 1);

  // Without a display SDL would quietly pick its invisible "offscreen" driver and the
  // program would run on with no window at all; we draw with Xlib anyway, so only X11
  // will do, whatever SDL_VIDEODRIVER says.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  // A drag that leaves the window must keep reporting the pointer (negative positions
  // included); SDL does this by capturing the mouse while a button is held.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  // Two clicks count as a double-click only within a few pixels, as on most desktops;
  // SDL's default of 32 would turn "click, move a little, click" in hand-crank mode
  // into a quit.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");

  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw WindowError("cannot open the X display " + DisplayName() + ": " + SDL_GetError());
  }
  sdl_started = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
    throw WindowError("cannot open the X display " + DisplayName() + ": SDL chose the \"" +
                      (driver != nullptr ? driver : "") + "\" video driver");
  }

  window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                            kClientWidth, kClientHeight, SDL_WINDOW_HIDDEN);
  if (window == nullptr)
    throw WindowError(std::string("cannot create the window: ") + SDL_GetError());

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    throw WindowError(std::string("cannot reach the X11 window: ") + SDL_GetError());
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  XSetIOErrorHandler(OnConnectionLost);

  XWindowAttributes attributes;
  // SDL picks a DirectColor visual where it can (for gamma ramps) and loads it with an
  // identity ramp, so its pixels behave as TrueColor ones do.
  if (XGetWindowAttributes(display, xwindow, &attributes) == 0 || attributes.visual == nullptr ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    throw WindowError("the X display offers no true-colour visual for the window");
  }
  visual = attributes.visual;
  depth = attributes.depth;
  format = PixelFormat(*visual);

  gc = XCreateGC(display, xwindow, 0, nullptr);
  XSetGraphicsExposures(display, gc, False);
  // The server clears exposed parts to this colour before we repaint them, so the
  // interior is plain before the first frame and never flashes black.
  XSetWindowBackground(display, xwindow, format.ToPixel(kViewportBackground));

  LeavePlacementToWindowManager();
  SDL_ShowWindow(window);  // returns once the window is mapped
  Paint();
  XFlush(display);
  SDL_StartTextInput();

  SDL_DisplayMode mode;
  const int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0
                     ? mode.refresh_rate
                     : 60;  // Xvfb and some drivers report none
  refresh_period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / hz));
}

Picture SdlWindow::Impl::Upload(const DecodedFrame& frame) const {
  if (frame.pixels.size() != static_cast<std::size_t>(kFrameWidth) * kFrameHeight) {
    throw FrameError("a built-in frame is not " + std::to_string(kFrameWidth) + " x " +
                     std::to_string(kFrameHeight) + " pixels");
  }
  XImage* image =
      XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, kFrameWidth, kFrameHeight, 32, 0);
  if (image == nullptr) throw WindowError("cannot describe a frame to the X server");

  std::vector<char> converted;
  const bool direct = format.IsRgb888() && image->bits_per_pixel == 32;
  if (direct) {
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

void SdlWindow::Impl::Paint() const {
  struct Line {
    std::uint32_t colour;
    int x, y, width, height;
  };
  constexpr int kW = kViewportOuterWidth;
  constexpr int kH = kViewportOuterHeight;
  // A sunken edge: light from the top left, so the top and left lines are in shadow.
  // The right and bottom lines are drawn last and own the corners. The bottom ones lie
  // below the client area and are clipped away; they are drawn for completeness.
  const std::array<Line, 8> lines{{
      {kBorderShadow, 0, 0, kW - 1, 1},
      {kBorderShadow, 0, 0, 1, kH - 1},
      {kBorderDarkShadow, 1, 1, kW - 3, 1},
      {kBorderDarkShadow, 1, 1, 1, kH - 3},
      {kBorderHighlight, kW - 1, 0, 1, kH},
      {kBorderHighlight, 0, kH - 1, kW, 1},
      {kBorderLight, kW - 2, 1, 1, kH - 2},
      {kBorderLight, 1, kH - 2, kW - 2, 1},
  }};
  for (const Line& line : lines) {
    XSetForeground(display, gc, format.ToPixel(line.colour));
    XFillRectangle(display, xwindow, gc, line.x, line.y, static_cast<unsigned>(line.width),
                   static_cast<unsigned>(line.height));
  }
  if (shown != nullptr) {
    XCopyArea(display, shown->pixmap, xwindow, gc, 0, 0, kFrameWidth, kFrameHeight, kInteriorLeft,
              kInteriorTop);
  } else {
    XSetForeground(display, gc, format.ToPixel(kViewportBackground));
    XFillRectangle(display, xwindow, gc, kInteriorLeft, kInteriorTop, kInteriorWidth,
                   kInteriorHeight);
  }
}

void SdlWindow::Impl::WaitForRefresh() {
  // The display cannot show more than one picture per refresh, so a faster pass would
  // be work nobody sees. Wait out the rest of the period since the last frame instead;
  // a late pass starts a fresh period rather than bunching the next ones up.
  auto now = std::chrono::steady_clock::now();
  if (now < next_show) {
    std::this_thread::sleep_until(next_show);
    now = next_show;
  }
  next_show = now + refresh_period;
}

void SdlWindow::Impl::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // the last window closed, or SIGTERM / SIGINT
      Quit();
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) Paint();
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) Quit();
      break;
    case SDL_KEYDOWN:
      // Escape makes no text event (SDL drops control characters), so it comes from
      // here, and only from here; auto-repeated presses count too.
      if (event.key.keysym.sym == SDLK_ESCAPE) {
        Dispatch(Event{.kind = Event::Kind::kCharacter, .key_ascii = 27}, state);
      }
      break;
    case SDL_TEXTINPUT:
      // The handlers speak an 8-bit character set: Latin-1, the first 256 code points.
      ForEachCodePoint(event.text.text, [this](std::uint32_t code) {
        if (code <= 0xFF) {
          Dispatch(Event{.kind = Event::Kind::kCharacter, .key_ascii = static_cast<int>(code)},
                   state);
        }
      });
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
        const auto action =
            event.type == SDL_MOUSEBUTTONDOWN ? ButtonAction::kPress : ButtonAction::kRelease;
        if (const auto kind = ClickEventFor(action, event.button.clicks)) {
          Dispatch(Event{.kind = *kind}, state);
        }
      }
      break;
    case SDL_MOUSEMOTION:
      // SDL repeats the last position when the pointer's focus changes, as it does when
      // a drag leaves the window; that is no movement, and in hand-crank mode it would
      // turn the crank a frame on its own.
      if (event.motion.which != SDL_TOUCH_MOUSEID &&
          last_motion != std::pair{event.motion.x, event.motion.y}) {
        last_motion = std::pair{event.motion.x, event.motion.y};
        const ViewportPoint at =
            ToViewport(event.motion.x - kInteriorLeft, event.motion.y - kInteriorTop);
        Dispatch(Event{.kind = Event::Kind::kPointerMove,
                       .button = ButtonCode(event.motion.state),
                       .shift = ShiftCode(SDL_GetModState()),
                       .x = at.x,
                       .y = at.y},
                 state);
      }
      break;
    default:
      break;
  }
}

SdlWindow::SdlWindow(AnimationState& state, Options options)
    : impl_(std::make_unique<Impl>(state, options)) {
  impl_->Open();  // on failure impl_'s destructor releases what was opened
}

SdlWindow::~SdlWindow() = default;

const Picture& SdlWindow::HolderPicture(int holder) {
  if (holder < 1 || holder > kHolderCount) {
    throw std::out_of_range("no frame holder " + std::to_string(holder));
  }
  auto& slot = impl_->pictures[static_cast<std::size_t>(holder - 1)];
  if (!slot) {
    // Decoded on first use, so the first frame shows before the others are decoded,
    // and the decoded pixels are dropped as soon as the server has them.
    DecodedFrame frame = holder == 1 && impl_->first_frame.valid() ? impl_->first_frame.get()
                                                                   : DecodeBuiltinFrame(holder);
    slot = std::make_unique<Picture>(impl_->Upload(frame));
  }
  return *slot;
}

void SdlWindow::ShowFrame(const Picture& picture) {
  if (impl_->options.pace_to_refresh) impl_->WaitForRefresh();
  // The same picture again would change nothing on screen; an expose repaints anyway.
  if (&picture == impl_->shown) return;
  impl_->shown = &picture;
  XCopyArea(impl_->display, picture.pixmap, impl_->xwindow, impl_->gc, 0, 0, kFrameWidth,
            kFrameHeight, kInteriorLeft, kInteriorTop);
  XFlush(impl_->display);
}

void SdlWindow::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    impl_->Handle(event);
}

}  // namespace sf
