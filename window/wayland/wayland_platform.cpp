// The platform on Wayland. One connection, two event queues: the main one carries what
// the platform itself waits for (the window's configures, frame callbacks, buffers given
// back), the other the seat's input and nothing else, dispatched only from the pump, so
// that no handler of the viewer's runs while the platform waits. This file connects and
// makes the window, and holds the platform's primitives, each handing its work to the
// file of its concern: wayland_input.cpp and wayland_surface.cpp.
#include "window/wayland/wayland_platform.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/frame_format.h"
#include "frames/builtin_frames.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/posix/termination.h"
#include "window/refresh_pacer.h"
#include "window/wayland/wayland_impl.h"

namespace sf {
namespace {

std::string CompositorName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr && *name != '\0' ? "\"" + ShownValue(name) + "\""
                                          : std::string("(WAYLAND_DISPLAY is not set)");
}

// What libwayland last said, kept for the one line the user gets instead of its own,
// which would come on top of ours (and twice over when the program falls back to X11).
std::string library_said;

void KeepLibraryMessage(const char* format, va_list arguments) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, arguments);
  library_said = text;
  if (library_said.starts_with("error: ")) library_said.erase(0, 7);
  while (!library_said.empty() && (library_said.back() == '\n' || library_said.back() == '.'))
    library_said.pop_back();
}

WaylandPlatform::Impl& Of(void* data) {
  return *static_cast<WaylandPlatform::Impl*>(data);
}

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
       std::uint32_t version) { Of(data).Global(registry, name, interface, version); },
    [](void* data, wl_registry*, std::uint32_t name) { Of(data).GlobalRemoved(name); },
};

const xdg_wm_base_listener kWmBaseListener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_surface_listener kShellSurfaceListener = {
    [](void* data, xdg_surface*, std::uint32_t serial) { Of(data).Configure(serial); },
};

const xdg_toplevel_listener kToplevelListener = {
    [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
      bool full_screen = false;
      const auto* state = static_cast<const std::uint32_t*>(states->data);
      for (std::size_t i = 0; i < states->size / sizeof *state; ++i)
        full_screen = full_screen || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
      Of(data).ToplevelConfigure(width, height, full_screen);
    },
    [](void* data, xdg_toplevel*) { Of(data).close_requested = true; },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},  // bounds: a fixed size needs none
    [](void*, xdg_toplevel*, wl_array*) {},
};

}  // namespace

WaylandPlatform::Impl::~Impl() {
  if (display == nullptr) return;
  DropKeyboard();
  DropPointer();
  if (frame_callback != nullptr) wl_callback_destroy(frame_callback);
  DropBuffers();
  DropScaleAndTiming();
  if (decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration);
  Undecorate();  // libdecor's frame takes its toplevel with it
  if (toplevel != nullptr) xdg_toplevel_destroy(toplevel);
  if (shell_surface != nullptr) xdg_surface_destroy(shell_surface);
  if (surface != nullptr) wl_surface_destroy(surface);
  for (const Output& output : outputs)
    wl_output_destroy(output.output);
  if (seat != nullptr) wl_seat_destroy(seat);
  if (decoration_manager != nullptr) zxdg_decoration_manager_v1_destroy(decoration_manager);
  if (wm_base != nullptr) xdg_wm_base_destroy(wm_base);
  if (shm != nullptr) wl_shm_destroy(shm);
  if (compositor != nullptr) wl_compositor_destroy(compositor);
  if (registry != nullptr) wl_registry_destroy(registry);
  if (xkb != nullptr) xkb_context_unref(xkb);
  wl_display_flush(display);
  if (input_queue != nullptr) wl_event_queue_destroy(input_queue);
  wl_display_disconnect(display);
}

void WaylandPlatform::Impl::Connect() {
  wl_log_set_handler_client(KeepLibraryMessage);
  library_said.clear();
  display = wl_display_connect(nullptr);
  if (display == nullptr) {
    const std::string why = library_said.empty() ? "" : " (" + library_said + ")";
    throw WindowError("cannot connect to the Wayland compositor " + CompositorName() + why);
  }
  input_queue = wl_display_create_queue(display);
  registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, this);
  // The globals, then what the bound ones say of themselves (the outputs' scales).
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) RaiseFaults();
  if (compositor == nullptr || shm == nullptr) {
    throw WindowError("the Wayland compositor offers no shared-memory surfaces");
  }
  if (wm_base == nullptr) throw WindowError("the Wayland compositor offers no xdg-shell windows");
}

void WaylandPlatform::Impl::Global(wl_registry* from, std::uint32_t name, const char* interface,
                                   std::uint32_t version) {
  const auto is = [&](const wl_interface& wanted) {
    return std::strcmp(interface, wanted.name) == 0;
  };
  const auto bind = [&](const wl_interface& wanted, std::uint32_t highest) {
    return wl_registry_bind(from, name, &wanted, std::min(version, highest));
  };
  if (is(wl_compositor_interface) && version >= 4) {  // 4: damage in buffer pixels
    compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, kCompositorVersion));
  } else if (is(wl_shm_interface)) {
    shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
  } else if (is(xdg_wm_base_interface)) {
    wm_base = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 2));
    xdg_wm_base_add_listener(wm_base, &kWmBaseListener, this);
  } else if (is(wl_seat_interface) && seat == nullptr) {
    // The seat and the devices made from it live on the input queue.
    seat = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(seat), input_queue);
    static const wl_seat_listener listener = {
        [](void* data, wl_seat*, std::uint32_t capabilities) {
          Of(data).Capabilities(capabilities);
        },
        [](void*, wl_seat*, const char*) {},
    };
    wl_seat_add_listener(seat, &listener, this);
  } else if (is(wl_output_interface) && version >= 2) {  // 2: the scale
    BindOutput(name, version);
  } else if (is(zxdg_decoration_manager_v1_interface)) {
    decoration_manager =
        static_cast<zxdg_decoration_manager_v1*>(bind(zxdg_decoration_manager_v1_interface, 1));
  } else if (is(wp_viewporter_interface) || is(wp_fractional_scale_manager_v1_interface) ||
             is(wp_presentation_interface)) {
    BindScaleGlobal(name, interface, version);
  }
}

void WaylandPlatform::Impl::GlobalRemoved(std::uint32_t name) {
  const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                 [&](const Output& output) { return output.name == name; });
  if (gone != outputs.end()) {
    wl_output_destroy(gone->output);
    outputs.erase(gone);
    FollowScale();  // the window may have been on it
  }
}

int WaylandPlatform::Impl::LargestOutputScale() const {
  // Before the window is on an output, the densest one it may be put on.
  int scale = 1;
  for (const Output& output : outputs)
    scale = std::max(scale, output.scale);
  return scale;
}

void WaylandPlatform::Impl::ToplevelConfigure(int logical_width, int logical_height,
                                              bool full_screen_now) {
  asked_width = logical_width;
  asked_height = logical_height;
  asked_full_screen = full_screen_now;
}

void WaylandPlatform::Impl::Configure(std::uint32_t serial) {
  if (decor_frame == nullptr) xdg_surface_ack_configure(shell_surface, serial);  // else libdecor's
  configured = true;
  if (asked_full_screen != full_screen && asked_full_screen != full_screen_wanted) {
    // The compositor's own doing (its key, swaymsg), not an answer to our ask: the
    // user's next ask starts from here.
    full_screen_wanted = asked_full_screen;
    events->FullScreenSetBySystem(asked_full_screen);
  }
  // Full screen: all the device pixels the compositor gives; else the fixed size.
  const bool was_full_screen = full_screen;
  full_screen = asked_full_screen;
  const bool resized = Relayout();
  if (was_full_screen != full_screen && !resized) ResetPixels();  // blank in its new colour
  if (was_full_screen != full_screen || resized) resize_to_report = true;
}

void WaylandPlatform::Impl::FixSize() {
  // In the surface's logical pixels: min = max is a window of one size.
  const SurfaceLayout window =
      LayoutForWindow(fixed_width, fixed_height, surface_scale, fractional);
  if (decor_frame != nullptr) {  // its frame counted in
    return FixDecoratedSize(window.logical_width, window.logical_height);
  }
  xdg_toplevel_set_min_size(toplevel, window.logical_width, window.logical_height);
  xdg_toplevel_set_max_size(toplevel, window.logical_width, window.logical_height);
}

void WaylandPlatform::Impl::RaiseFaults() {
  if (const int error = wl_display_get_error(display); error != 0) {
    if (error == EPROTO) {
      throw WindowError("the Wayland compositor ended the connection (a protocol error)");
    }
    throw WindowError("lost the connection to the Wayland compositor (" +
                      std::string(std::strerror(error)) + ")");
  }
}

void WaylandPlatform::Impl::ReadEvents(std::chrono::milliseconds timeout) {
  while (wl_display_prepare_read(display) != 0)
    wl_display_dispatch_pending(display);
  wl_display_flush(display);
  pollfd connection{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&connection, 1, static_cast<int>(timeout.count())) > 0) {
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
  wl_display_dispatch_pending(display);
  RaiseFaults();
}

WaylandPlatform::WaylandPlatform() : impl_(std::make_unique<Impl>()) {}

WaylandPlatform::~WaylandPlatform() = default;

void WaylandPlatform::Connect() {
  impl_->Connect();
}

double WaylandPlatform::Dpi() {
  // A Wayland desktop sets its density as the outputs' scale; 96 dpi is its 1.
  return DpiAtScale(impl_->ScaleNow());
}

std::optional<ScreenRoom> WaylandPlatform::Room() {
  return impl_->OutputRoom();
}

std::optional<std::string> WaylandPlatform::CannotScale(int) {
  return std::nullopt;  // the program magnifies its own pixels at any scale
}

DoubleClickRules WaylandPlatform::DoubleClicks() {
  return {};  // Wayland has no desktop-wide double-click setting to read
}

void WaylandPlatform::Open(std::string_view title, int width, int height, std::uint32_t background,
                           PlatformEvents& events) {
  Impl& w = *impl_;
  w.events = &events;
  w.fixed_width = width;
  w.fixed_height = height;
  w.background = background;
  w.surface = wl_compositor_create_surface(w.compositor);
  w.FollowSurface();
  const std::string name(title);
  // A compositor that draws no frames (GNOME's): one of the program's own, where it can.
  if (w.decoration_manager != nullptr || !w.Decorate(name)) {
    w.shell_surface = xdg_wm_base_get_xdg_surface(w.wm_base, w.surface);
    xdg_surface_add_listener(w.shell_surface, &kShellSurfaceListener, &w);
    w.toplevel = xdg_surface_get_toplevel(w.shell_surface);
    xdg_toplevel_add_listener(w.toplevel, &kToplevelListener, &w);
    xdg_toplevel_set_title(w.toplevel, name.c_str());
    xdg_toplevel_set_app_id(w.toplevel, "straight-four");  // its desktop file's name
    w.FixSize();
  }
  if (w.decoration_manager != nullptr) {
    // A frame from the compositor where it draws them: the title bar shows the title.
    w.decoration =
        zxdg_decoration_manager_v1_get_toplevel_decoration(w.decoration_manager, w.toplevel);
    zxdg_toplevel_decoration_v1_set_mode(w.decoration,
                                         ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  // Committed with no buffer: the compositor answers with the first configure, and the
  // window appears with the first frame's buffer.
  w.Relayout();
  wl_surface_commit(w.surface);
  wl_display_flush(w.display);
}

void WaylandPlatform::AwaitVisible() {
  // Only the main queue is handled meanwhile: input stays queued for the first pump.
  Impl& w = *impl_;
  while (!w.configured && !TerminationRequested())
    w.ReadEvents(std::chrono::milliseconds(100));
}

void WaylandPlatform::SetClientSize(int width, int height) {
  Impl& w = *impl_;
  w.fixed_width = width;
  w.fixed_height = height;
  w.Relayout();
  w.FixSize();
  if (!w.full_screen) {
    w.damage = {0, 0, w.window_size.width, w.window_size.height};
    w.damage_pending = true;
  }
}

void WaylandPlatform::SetFullScreen(bool on) {
  Impl& w = *impl_;
  w.full_screen_wanted = on;
  if (on) {
    xdg_toplevel_set_fullscreen(w.toplevel, nullptr);
  } else {
    xdg_toplevel_unset_fullscreen(w.toplevel);
  }
  wl_display_flush(w.display);
}

PlatformPicture WaylandPlatform::TakePicture(const DecodedFrame& picture, int width, int height) {
  if (width <= 0 || height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw FrameError("a picture is not " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels");
  }
  return impl_->pictures.Add({picture.pixels, width, height});
}

std::optional<PlatformPicture> WaylandPlatform::TakeBuiltinFrame(int holder) {
  // Decoded straight into the picture kept, not copied twice on the way (through the
  // viewer's stereo picture and TakePicture): fresh memory is slow to touch, and the
  // first frame waits for Image1's.
  DecodedFrame frame = DecodeBuiltinFrame(holder);
  return impl_->pictures.Add({std::move(frame.pixels), kFrameWidth, kFrameHeight});
}

void WaylandPlatform::DropPicture(PlatformPicture picture) {
  impl_->pictures.Remove(picture);
}

void WaylandPlatform::FillRect(std::uint32_t colour, const Rect& rect) {
  Impl& w = *impl_;
  w.Drew(w.DrawTarget().Fill(colour, rect));
}

void WaylandPlatform::DrawPicture(PlatformPicture picture, int x, int y, int scale) {
  Impl& w = *impl_;
  const Impl::Picture& p = w.pictures.At(picture);
  w.Drew(w.DrawTarget().Draw(p.pixels, p.width, p.height, x, y, scale));
}

void WaylandPlatform::Flush() {
  Impl& w = *impl_;
  if (w.configured && w.damage.width > 0 && w.damage.height > 0) w.Commit(false);
  wl_display_flush(w.display);
}

void WaylandPlatform::PresentPicture(PlatformPicture picture, int x, int y, int scale) {
  DrawPicture(picture, x, y, scale);
  Impl& w = *impl_;
  if (w.configured) w.Commit(true);
}

bool WaylandPlatform::KnowsRefreshes() {
  return true;  // every compositor answers frame callbacks while the window is shown
}

std::chrono::nanoseconds WaylandPlatform::RefreshPeriod() {
  // As the compositor's presentation feedback last said, where it does.
  const auto period = impl_->refresh_period;
  return period.count() > 0 ? period : kAssumedRefreshPeriod;
}

void WaylandPlatform::RequestRefresh() {
  Impl& w = *impl_;
  if (w.configured && w.damage.width > 0 && w.damage.height > 0) {
    w.Commit(true);  // what was just drawn, with the callback that says it is shown
  } else if (w.frame_callback == nullptr) {
    // Nothing new for the screen: a callback would need a commit of nothing, which has
    // the compositor repaint for no one. A window at rest keeps the pace by the clock
    // instead, a refresh period as the compositor last gave it.
    w.refresh_by_clock = std::chrono::steady_clock::now() + RefreshPeriod();
  }
}

bool WaylandPlatform::AwaitRefresh(std::chrono::steady_clock::time_point deadline) {
  return impl_->AwaitFrame(deadline);
}

void WaylandPlatform::PumpEvents() {
  impl_->ReportOutputChanges();  // first: what it changes is reported with the rest
  impl_->Pump();
}

}  // namespace sf
