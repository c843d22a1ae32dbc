// A title bar of the program's own on Wayland desktops whose compositor draws none
// (GNOME's): libdecor draws it, with the title, a close button and a place to drag the
// window by. Opened at run time, so that a system without libdecor still runs the
// program, undecorated.
#pragma once

#include <libdecor.h>

#include <string>

namespace sf {

inline constexpr const char* kDecorLibrary = "libdecor-0.so.0";

// libdecor's functions as the program calls them, found in `file` (a soname, searched
// for as the dynamic linker would, or a path). When any is missing, `loaded` is false
// and `error` is the one line the user gets. Never closed: the frames it makes live as
// long as the window.
struct DecorLibrary {
  explicit DecorLibrary(const char* file);

  bool loaded = false;
  std::string error;

  decltype(&libdecor_new) New = nullptr;
  decltype(&libdecor_unref) Unref = nullptr;
  decltype(&libdecor_decorate) Decorate = nullptr;
  decltype(&libdecor_frame_unref) FrameUnref = nullptr;
  decltype(&libdecor_frame_set_title) SetTitle = nullptr;
  decltype(&libdecor_frame_set_app_id) SetAppId = nullptr;
  decltype(&libdecor_frame_unset_capabilities) UnsetCapabilities = nullptr;
  decltype(&libdecor_frame_set_min_content_size) SetMinContentSize = nullptr;
  decltype(&libdecor_frame_set_max_content_size) SetMaxContentSize = nullptr;
  decltype(&libdecor_frame_map) Map = nullptr;
  decltype(&libdecor_frame_commit) Commit = nullptr;
  decltype(&libdecor_frame_get_xdg_surface) XdgSurface = nullptr;
  decltype(&libdecor_frame_get_xdg_toplevel) XdgToplevel = nullptr;
  decltype(&libdecor_state_new) StateNew = nullptr;
  decltype(&libdecor_state_free) StateFree = nullptr;
  decltype(&libdecor_configuration_get_content_size) ContentSize = nullptr;
  decltype(&libdecor_configuration_get_window_state) WindowState = nullptr;
};

}  // namespace sf
