// The window's own title bar, where the compositor offers no decorations of its own
// (GNOME's mutter): libdecor makes the xdg_surface and toplevel, draws the frame around
// the surface, and moves the window or asks to close it when the user says so there.
// Its events come on the main queue, handled as the platform's own are.
#include "window/wayland/wayland_decor.h"

#include <dlfcn.h>

#include <bit>
#include <cstdio>
#include <string>

#include "window/wayland/wayland_impl.h"

namespace sf {
namespace {

WaylandPlatform::Impl& Of(void* data) {
  return *static_cast<WaylandPlatform::Impl*>(data);
}

// Loaded at most once a program; a system without it gets one line saying so.
const DecorLibrary& Library() {
  static const DecorLibrary library(kDecorLibrary);
  return library;
}

// What libdecor said was wrong, kept for the one line the user gets.
std::string decor_said;

libdecor_interface decor_events = {
    [](libdecor*, libdecor_error, const char* message) {
      decor_said = message != nullptr ? message : "an error";
    },
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
};

// The content's size in the surface's logical pixels, as libdecor counts it.
void CommitContentSize(WaylandPlatform::Impl& w, libdecor_configuration* configuration) {
  const DecorLibrary& d = Library();
  const SurfaceLayout window =
      LayoutForWindow(w.fixed_width, w.fixed_height, w.surface_scale, w.fractional);
  int width = window.logical_width, height = window.logical_height;
  if (w.asked_full_screen && w.asked_width > 0 && w.asked_height > 0) {
    width = w.asked_width;
    height = w.asked_height;
  }
  libdecor_state* state = d.StateNew(width, height);
  d.Commit(w.decor_frame, state, configuration);
  d.StateFree(state);
}

libdecor_frame_interface frame_events = {
    [](libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
      const DecorLibrary& d = Library();
      WaylandPlatform::Impl& w = Of(data);
      libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
      const bool full_screen =
          d.WindowState(configuration, &state) && (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
      int width = 0, height = 0;
      if (!d.ContentSize(configuration, frame, &width, &height)) width = height = 0;
      w.ToplevelConfigure(width, height, full_screen);
      CommitContentSize(w, configuration);  // acknowledges the configure
      w.Configure(0);
    },
    [](libdecor_frame*, void* data) { Of(data).close_requested = true; },
    // Its frame's parts are subsurfaces drawn in step with ours: ours committed again.
    [](libdecor_frame*, void* data) { wl_surface_commit(Of(data).surface); },
    [](libdecor_frame*, const char*, void*) {},  // no popups of ours to dismiss
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
};

void SayNoTitleBar(const std::string& why) {
  const std::string line =
      "straight-four: the window has no title bar: the compositor draws none, and libdecor "
      "cannot draw one (" +
      why + ")\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

DecorLibrary::DecorLibrary(const char* file) {
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : std::string(file) + ": cannot be opened";
    return;
  }
  bool all = true;
  const auto find = [&](const char* name, auto& function) {
    if (!all) return;
    dlerror();  // so that the reason read below is this lookup's
    void* address = dlsym(handle, name);
    function = std::bit_cast<std::remove_reference_t<decltype(function)>>(address);
    if (address == nullptr) {
      const char* reason = dlerror();
      error = reason != nullptr ? reason : std::string(name) + ": not found";
      all = false;
    }
  };
  find("libdecor_new", New);
  find("libdecor_unref", Unref);
  find("libdecor_decorate", Decorate);
  find("libdecor_frame_unref", FrameUnref);
  find("libdecor_frame_set_title", SetTitle);
  find("libdecor_frame_set_app_id", SetAppId);
  find("libdecor_frame_unset_capabilities", UnsetCapabilities);
  find("libdecor_frame_set_min_content_size", SetMinContentSize);
  find("libdecor_frame_set_max_content_size", SetMaxContentSize);
  find("libdecor_frame_map", Map);
  find("libdecor_frame_commit", Commit);
  find("libdecor_frame_get_xdg_surface", XdgSurface);
  find("libdecor_frame_get_xdg_toplevel", XdgToplevel);
  find("libdecor_state_new", StateNew);
  find("libdecor_state_free", StateFree);
  find("libdecor_configuration_get_content_size", ContentSize);
  find("libdecor_configuration_get_window_state", WindowState);
  loaded = all;
}

bool WaylandPlatform::Impl::Decorate(const std::string& title) {
  const DecorLibrary& d = Library();
  if (!d.loaded) {
    SayNoTitleBar(d.error);
    return false;
  }
  decor_said.clear();
  decor = d.New(display, &decor_events);
  // libdecor learns the compositor's globals first; a frame made before would wait.
  if (decor == nullptr || wl_display_roundtrip(display) < 0 || !decor_said.empty()) {
    SayNoTitleBar(decor_said.empty() ? "it does not start" : decor_said);
    Undecorate();
    RaiseFaults();
    return false;
  }
  decor_frame = d.Decorate(decor, surface, &frame_events, this);
  d.SetTitle(decor_frame, title.c_str());
  d.SetAppId(decor_frame, "straight-four");  // its desktop file's name
  // The window keeps its size: the frame offers no edges to drag.
  d.UnsetCapabilities(decor_frame, LIBDECOR_ACTION_RESIZE);
  FixSize();  // the frame's size, now that there is one
  d.Map(decor_frame);
  shell_surface = d.XdgSurface(decor_frame);
  toplevel = d.XdgToplevel(decor_frame);
  return true;
}

void WaylandPlatform::Impl::FixDecoratedSize(int width, int height) {
  const DecorLibrary& d = Library();
  d.SetMinContentSize(decor_frame, width, height);
  d.SetMaxContentSize(decor_frame, width, height);
  // Once shown, the frame drawn again around the new size.
  if (configured) CommitContentSize(*this, nullptr);
}

void WaylandPlatform::Impl::Undecorate() {
  if (decor == nullptr) return;
  const DecorLibrary& d = Library();
  // The frame takes its xdg_surface and toplevel with it.
  if (decor_frame != nullptr) d.FrameUnref(decor_frame);
  decor_frame = nullptr;
  shell_surface = nullptr;
  toplevel = nullptr;
  d.Unref(decor);
  decor = nullptr;
}

}  // namespace sf
