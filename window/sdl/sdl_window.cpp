// The window on Linux. We make the X11 window ourselves and put the first frame in it
// with plain Xlib, then hand the window to SDL at the first event pump: SDL gives us the
// input, with its click counting and mouse capture, while the first picture does not
// wait for SDL and its libraries to load. The frames live in the
// X server as pixmaps, uploaded once, so they cost this process no memory and showing
// one is a single copy request.
#include "window/sdl/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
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

// SIGTERM and SIGINT end the program as Escape does, at the next pump. Ours rather than
// SDL's (which would do the same through SDL_QUIT), because SDL arrives only at the
// first pump and a signal during start-up must not be lost or end us abruptly.
volatile std::sig_atomic_t termination_requested = 0;

void OnTerminationSignal(int) {
  termination_requested = 1;
}

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);  // SDL leaves a signal alone once it has a handler
}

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

// The SDL functions we call, each named once: SdlApi declares and binds them all.
// libSDL2 and the fifty-odd libraries it pulls in are loaded at the first event pump,
// after the first frame is on screen, instead of before main: loading them is most of
// what SDL costs at start-up.
#define SF_SDL_FUNCTIONS(X) \
  X(SetHint)                \
  X(SetHintWithPriority)    \
  X(InitSubSystem)          \
  X(Quit)                   \
  X(GetError)               \
  X(GetCurrentVideoDriver)  \
  X(CreateWindowFrom)       \
  X(DestroyWindow)          \
  X(GetWindowWMInfo)        \
  X(GetWindowDisplayMode)   \
  X(StartTextInput)         \
  X(PollEvent)              \
  X(GetModState)

struct SdlApi {
#define SF_DECLARE(name) decltype(&SDL_##name) name = nullptr;
  SF_SDL_FUNCTIONS(SF_DECLARE)
#undef SF_DECLARE

  static SdlApi Load() {
    constexpr const char* kLibrary = "libSDL2-2.0.so.0";
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);  // never closed: SDL lives on
    if (library == nullptr) {
      throw WindowError(std::string("cannot load SDL2 (") + kLibrary + "): " + dlerror());
    }
    SdlApi api;
    const auto bind = [library](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      if (function == nullptr) throw WindowError(std::string("SDL2 lacks ") + name);
    };
#define SF_BIND(name) bind(api.name, "SDL_" #name);
    SF_SDL_FUNCTIONS(SF_BIND)
#undef SF_BIND
    return api;
  }
};
#undef SF_SDL_FUNCTIONS

struct SdlWindow::Impl {
  Impl(AnimationState& s, Options o) : state(s), options(o) {}
  ~Impl();

  void Open();
  void Describe();
  void AttachSdl();
  void PumpOwnConnection();
  Picture Upload(const DecodedFrame& frame) const;
  void Paint() const;
  void WaitForRefresh();
  void Handle(const SDL_Event& event);

  AnimationState& state;
  Options options;

  // Our own connection: the window, its pictures and all drawing. The window manager's
  // close request comes here too, as the window's creator.
  Display* display = nullptr;
  ::Window xwindow = 0;
  Visual* visual = nullptr;
  int depth = 0;
  PixelFormat format;
  GC gc = nullptr;
  Atom wm_protocols = 0;
  Atom wm_delete_window = 0;

  // SDL, once attached: the input, with its click counting and mouse capture, on a
  // connection of its own.
  SdlApi sdl;
  bool sdl_started = false;
  SDL_Window* sdl_window = nullptr;

  std::array<std::unique_ptr<Picture>, kHolderCount> pictures;
  std::future<DecodedFrame> first_frame;  // Image1, decoded while the window goes up
  const Picture* shown = nullptr;
  std::optional<std::pair<int, int>> last_motion;  // client pixel of the last move reported

  std::chrono::steady_clock::duration refresh_period = std::chrono::microseconds(16667);
  std::chrono::steady_clock::time_point next_show{};
};

SdlWindow::Impl::~Impl() {
  if (first_frame.valid()) first_frame.wait();
  if (sdl_window != nullptr) sdl.DestroyWindow(sdl_window);  // leaves our X window alone
  if (sdl_started) sdl.Quit();
  if (display != nullptr) {
    for (const auto& picture : pictures) {
      if (picture) XFreePixmap(display, picture->pixmap);
    }
    if (gc != nullptr) XFreeGC(display, gc);
    if (xwindow != 0) XDestroyWindow(display, xwindow);
    XCloseDisplay(display);
  }
}

void SdlWindow::Impl::Open() {
  CatchTerminationSignals();

  // Our commands are plain characters, so compose sequences never matter here, while
  // parsing the locale's compose table when SDL opens its input method is a large part
  // of SDL's start-up. A table the user chose is still honoured.
  setenv("XCOMPOSEFILE", "/dev/null", 0);

  // Image1 is wanted the moment the window stands; decoding it on the other core while
  // the window goes up takes its few milliseconds off the first picture. Started after
  // setenv, which must not race the decoder's own getenv calls.
  first_frame = std::async(std::launch::async, DecodeBuiltinFrame, 1);

  display = XOpenDisplay(nullptr);
  if (display == nullptr) throw WindowError("cannot open the X display " + DisplayName());
  XSetIOErrorHandler(OnConnectionLost);

  const int screen = DefaultScreen(display);
  visual = DefaultVisual(display, screen);
  depth = DefaultDepth(display, screen);
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
    throw WindowError("the X display offers no true-colour visual");
  }
  format = PixelFormat(*visual);

  XSetWindowAttributes attributes{};
  // The server clears exposed parts to this colour before we repaint them, so the
  // interior is plain before the first frame and never flashes black.
  attributes.background_pixel = format.ToPixel(kViewportBackground);
  attributes.event_mask = ExposureMask;
  // Centred, as SDL places a new window; with no position hint, though, a window
  // manager puts it where it puts any new window.
  xwindow = XCreateWindow(
      display, RootWindow(display, screen), (DisplayWidth(display, screen) - kClientWidth) / 2,
      (DisplayHeight(display, screen) - kClientHeight) / 2, kClientWidth, kClientHeight, 0, depth,
      InputOutput, visual, CWBackPixel | CWEventMask, &attributes);
  Describe();
  gc = XCreateGC(display, xwindow, 0, nullptr);
  XSetGraphicsExposures(display, gc, False);

  XMapWindow(display, xwindow);
  XEvent exposed;
  XWindowEvent(display, xwindow, ExposureMask, &exposed);  // on screen from here on
  Paint();
  XFlush(display);
}

void SdlWindow::Impl::Describe() {
  // What a window manager reads: title, class, the fixed size, that we take the
  // keyboard, and that we want to be asked before the window is closed.
  std::array<const char*, 6> names = {"UTF8_STRING", "_NET_WM_NAME", "_NET_WM_ICON_NAME",
                                      "_NET_WM_PID", "WM_PROTOCOLS", "WM_DELETE_WINDOW"};
  std::array<Atom, 6> atoms{};
  XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()), False,
               atoms.data());
  const auto [utf8, net_wm_name, net_wm_icon_name, net_wm_pid, protocols, delete_window] = atoms;
  wm_protocols = protocols;
  wm_delete_window = delete_window;

  XStoreName(display, xwindow, kWindowTitle);
  XSetIconName(display, xwindow, kWindowTitle);
  const auto* title = reinterpret_cast<const unsigned char*>(kWindowTitle);
  const int title_length = static_cast<int>(std::strlen(kWindowTitle));
  XChangeProperty(display, xwindow, net_wm_name, utf8, 8, PropModeReplace, title, title_length);
  XChangeProperty(display, xwindow, net_wm_icon_name, utf8, 8, PropModeReplace, title,
                  title_length);
  const long pid = getpid();
  XChangeProperty(display, xwindow, net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);

  XClassHint class_hint{const_cast<char*>("straight-four"), const_cast<char*>("straight-four")};
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize;
  size.min_width = size.max_width = kClientWidth;
  size.min_height = size.max_height = kClientHeight;
  XWMHints wm{};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  XSetWMProperties(display, xwindow, nullptr, nullptr, nullptr, 0, &size, &wm, &class_hint);
  Atom wanted = delete_window;
  XSetWMProtocols(display, xwindow, &wanted, 1);
}

void SdlWindow::Impl::AttachSdl() {
  sdl = SdlApi::Load();
  // SDL must speak X11 to adopt our window, whatever SDL_VIDEODRIVER says.
  sdl.SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  // A drag that leaves the window must keep reporting the pointer (negative positions
  // included); SDL does this by capturing the mouse while a button is held.
  sdl.SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  // Two clicks count as a double-click only within a few pixels, as on most desktops;
  // SDL's default of 32 would turn "click, move a little, click" in hand-crank mode
  // into a quit.
  sdl.SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");

  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw WindowError("cannot start SDL's video on the X display " + DisplayName() + ": " +
                      sdl.GetError());
  }
  sdl_started = true;
  const char* driver = sdl.GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
    throw WindowError(std::string("SDL chose the \"") + (driver != nullptr ? driver : "") +
                      "\" video driver instead of X11");
  }
  sdl_window = sdl.CreateWindowFrom(reinterpret_cast<const void*>(xwindow));
  if (sdl_window == nullptr) {
    throw WindowError(std::string("SDL cannot adopt the window: ") + sdl.GetError());
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl.GetWindowWMInfo(sdl_window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    throw WindowError(std::string("SDL gives no X11 connection: ") + sdl.GetError());
  }
  // SDL listens on its own connection, and for a window it did not make it selects
  // nothing; ask for what it needs to make its input events.
  XSelectInput(info.info.x11.display, xwindow,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                   KeymapStateMask | StructureNotifyMask | PropertyChangeMask);
  XFlush(info.info.x11.display);
  XSetIOErrorHandler(OnConnectionLost);  // both connections, whatever SDL installed
  sdl.StartTextInput();

  SDL_DisplayMode mode;
  if (sdl.GetWindowDisplayMode(sdl_window, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / mode.refresh_rate));
  }  // else (Xvfb and some drivers report none) 60 Hz
}

void SdlWindow::Impl::PumpOwnConnection() {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) Paint();
    if (event.type == ClientMessage && event.xclient.message_type == wm_protocols &&
        static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_window) {
      Quit();  // closed by the window manager: end as Escape does
    }
  }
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
    case SDL_QUIT:  // SDL's own request to end the program
      Quit();
    case SDL_WINDOWEVENT:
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
                       .shift = ShiftCode(sdl.GetModState()),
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
  if (termination_requested != 0) Quit();
  if (!impl_->sdl_started) impl_->AttachSdl();
  impl_->PumpOwnConnection();
  SDL_Event event;
  while (impl_->sdl.PollEvent(&event) != 0)
    impl_->Handle(event);
}

}  // namespace sf
