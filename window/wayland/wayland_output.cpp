// The outputs and the scale the window is drawn at, and when its frames reach the
// screen. The surface follows the outputs it is on: their largest whole scale, or the
// compositor's fractional one where it offers fractional-scale-v1 and a viewport; a
// change is handed to the viewer as a new density from the next pump, where it may
// choose another scale of its own, so that the window never changes under a draw.
// Presentation feedback gives the refresh period and the time each frame was shown.
#include <time.h>

#include <algorithm>
#include <cstring>

#include "window/refresh_pacer.h"
#include "window/wayland/wayland_impl.h"

namespace sf {
namespace {

WaylandPlatform::Impl& Of(void* data) {
  return *static_cast<WaylandPlatform::Impl*>(data);
}

WaylandPlatform::Impl::Output* Find(std::vector<WaylandPlatform::Impl::Output>& outputs,
                                    wl_output* output) {
  const auto found = std::find_if(outputs.begin(), outputs.end(),
                                  [&](const auto& known) { return known.output == output; });
  return found == outputs.end() ? nullptr : &*found;
}

struct OutputEvents {
  static void Geometry(void* data, wl_output* output, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, const char*, const char*,
                       std::int32_t transform) {
    if (auto* known = Find(Of(data).outputs, output)) {
      known->turned = (transform & 1) != 0;  // 90 and 270 degrees, flipped or not
    }
  }
  static void Mode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
                   std::int32_t height, std::int32_t) {
    auto* known = Find(Of(data).outputs, output);
    if (known != nullptr && (flags & WL_OUTPUT_MODE_CURRENT) != 0) {
      known->mode_width = std::max(0, width);
      known->mode_height = std::max(0, height);
    }
  }
  static void Done(void* data, wl_output* output) { Of(data).OutputDone(output); }
  static void Scale(void* data, wl_output* output, std::int32_t factor) {
    if (auto* known = Find(Of(data).outputs, output)) known->pending_scale = std::max(1, factor);
  }
  static void Name(void*, wl_output*, const char*) {}
};
const wl_output_listener kOutputListener = {OutputEvents::Geometry, OutputEvents::Mode,
                                            OutputEvents::Done,     OutputEvents::Scale,
                                            OutputEvents::Name,     OutputEvents::Name};

const wp_fractional_scale_v1_listener kFractionalListener = {
    [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
      WaylandPlatform::Impl& w = Of(data);
      w.preferred_scale = static_cast<int>(std::min<std::uint32_t>(scale, 100 * kScaleUnits));
      w.FollowScale();
    },
};

const wl_surface_listener kSurfaceListener = {
    [](void* data, wl_surface*, wl_output* output) { Of(data).SurfaceOnOutput(output, true); },
    [](void* data, wl_surface*, wl_output* output) { Of(data).SurfaceOnOutput(output, false); },
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    // Newer compositors say the scale themselves, which covers outputs not yet entered.
    [](void* data, wl_surface*, std::int32_t factor) {
      Of(data).preferred_buffer_scale = std::clamp(factor, 1, 100);
      Of(data).FollowScale();
    },
    [](void*, wl_surface*, std::uint32_t) {},
#endif
};

const wp_presentation_listener kPresentationListener = {
    [](void* data, wp_presentation*, std::uint32_t clock) {
      Of(data).presentation_clock = static_cast<clockid_t>(clock);
    },
};

const wp_presentation_feedback_listener kFeedbackListener = {
    // sync_output: the output whose refresh is counted; the window's own is enough.
    [](void*, struct wp_presentation_feedback*, wl_output*) {},
    [](void* data, struct wp_presentation_feedback* feedback, std::uint32_t seconds_high,
       std::uint32_t seconds_low, std::uint32_t nanoseconds, std::uint32_t refresh,
       std::uint32_t sequence_high, std::uint32_t sequence_low, std::uint32_t flags) {
      const auto seconds = std::chrono::seconds((std::uint64_t{seconds_high} << 32) | seconds_low);
      Of(data).Presented(feedback, seconds + std::chrono::nanoseconds(nanoseconds),
                         std::chrono::nanoseconds(refresh),
                         (std::uint64_t{sequence_high} << 32) | sequence_low, flags);
    },
    // Discarded: the compositor showed a later commit instead, or nothing (a hidden
    // window); nothing to learn.
    [](void* data, struct wp_presentation_feedback* feedback) {
      Of(data).ForgetFeedback(feedback);
    },
};

// At most this many feedbacks wait for an answer; a compositor answers within a refresh or
// two of the commit, or not at all.
constexpr std::size_t kMostFeedbacks = 8;

// A window manager's frame around the client area where the compositor cannot say (it
// never does on Wayland), in logical pixels: a title bar and thin borders.
constexpr ScreenSize kFrameAllowance{8, 40};

}  // namespace

void WaylandPlatform::Impl::BindOutput(std::uint32_t name, std::uint32_t version) {
  auto* output = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
  outputs.push_back({output, name, 1});
  wl_output_add_listener(output, &kOutputListener, this);
}

void WaylandPlatform::Impl::BindScaleGlobal(std::uint32_t name, const char* interface,
                                            std::uint32_t) {
  const auto is = [&](const wl_interface& wanted) {
    return std::strcmp(interface, wanted.name) == 0;
  };
  const auto bind = [&](const wl_interface& wanted) {
    return wl_registry_bind(registry, name, &wanted, 1);  // each is at version 1 here
  };
  if (is(wp_viewporter_interface) && viewporter == nullptr) {
    viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface));
  } else if (is(wp_fractional_scale_manager_v1_interface) && fractional_manager == nullptr) {
    fractional_manager = static_cast<wp_fractional_scale_manager_v1*>(
        bind(wp_fractional_scale_manager_v1_interface));
  } else if (is(wp_presentation_interface) && presentation == nullptr) {
    presentation = static_cast<wp_presentation*>(bind(wp_presentation_interface));
    wp_presentation_add_listener(presentation, &kPresentationListener, this);
  }
}

void WaylandPlatform::Impl::FollowSurface() {
  wl_surface_add_listener(surface, &kSurfaceListener, this);
  if (viewporter != nullptr && fractional_manager != nullptr) {
    viewport = wp_viewporter_get_viewport(viewporter, surface);
    fractional_scale =
        wp_fractional_scale_manager_v1_get_fractional_scale(fractional_manager, surface);
    wp_fractional_scale_v1_add_listener(fractional_scale, &kFractionalListener, this);
  }
  surface_scale = ScaleNow();
  fractional = FractionalNow();
  layout_applied = false;
}

void WaylandPlatform::Impl::OutputDone(wl_output* output) {
  Output* known = Find(outputs, output);
  if (known == nullptr) return;
  known->scale = known->pending_scale;
  FollowScale();
}

void WaylandPlatform::Impl::SurfaceOnOutput(wl_output* output, bool entered) {
  if (Output* known = Find(outputs, output)) known->entered = entered;
  FollowScale();
}

bool WaylandPlatform::Impl::FractionalNow() const {
  return fractional_scale != nullptr && viewport != nullptr && preferred_scale > 0;
}

int WaylandPlatform::Impl::ScaleNow() const {
  if (FractionalNow()) return preferred_scale;
  if (preferred_buffer_scale > 0) return preferred_buffer_scale * kScaleUnits;
  // The largest of the outputs the window is on: sharp on the densest, scaled down by
  // the compositor on the others. Before it is on any, the densest it may be put on.
  int largest = 0;
  for (const Output& output : outputs) {
    if (output.entered) largest = std::max(largest, output.scale);
  }
  return (largest > 0 ? largest : LargestOutputScale()) * kScaleUnits;
}

const WaylandPlatform::Impl::Output* WaylandPlatform::Impl::WindowOutput() const {
  // The densest of those the window is on, else the densest of all, as ScaleNow.
  const Output* chosen = nullptr;
  for (const bool on_it : {true, false}) {
    for (const Output& output : outputs) {
      if (on_it && !output.entered) continue;
      if (chosen == nullptr || output.scale > chosen->scale) chosen = &output;
    }
    if (chosen != nullptr) break;
  }
  return chosen;
}

std::optional<ScreenRoom> WaylandPlatform::Impl::OutputRoom() const {
  const Output* output = WindowOutput();
  if (output == nullptr || output->mode_width <= 0 || output->mode_height <= 0) {
    return std::nullopt;
  }
  // Wayland has no work area: the whole output, its panels left to the compositor.
  ScreenSize area{output->mode_width, output->mode_height};
  if (output->turned) std::swap(area.width, area.height);
  const int whole = std::max(1, ScaleNow() / kScaleUnits);
  return ScreenRoom{area, {kFrameAllowance.width * whole, kFrameAllowance.height * whole}};
}

bool WaylandPlatform::Impl::Relayout() {
  const SurfaceLayout before = layout;
  layout = full_screen && asked_width > 0 && asked_height > 0
               ? LayoutForLogicalSize(asked_width, asked_height, surface_scale, fractional)
               : LayoutForWindow(fixed_width, fixed_height, surface_scale, fractional);
  // Full screen: the window is all the device pixels the compositor gives. A window: the
  // size the viewer asked for, which the buffer covers with a blank edge where the
  // scale does not divide it.
  const int width = full_screen ? layout.buffer_width : fixed_width;
  const int height = full_screen ? layout.buffer_height : fixed_height;
  if (width == window_size.width && height == window_size.height) {
    if (layout.buffer_width != before.buffer_width ||
        layout.buffer_height != before.buffer_height) {
      KeepPixelsAcross();  // the same window at another scale
    }
    return false;
  }
  window_size = {width, height};
  ResetPixels();
  return true;
}

void WaylandPlatform::Impl::ApplyLayout() {
  if (layout_applied && layout.buffer_scale == applied.buffer_scale &&
      layout.viewport == applied.viewport && layout.logical_width == applied.logical_width &&
      layout.logical_height == applied.logical_height) {
    return;
  }
  // Both take effect with the commit of the buffer they are made for.
  if (!layout_applied || layout.buffer_scale != applied.buffer_scale) {
    wl_surface_set_buffer_scale(surface, layout.buffer_scale);
  }
  if (viewport != nullptr) {
    if (layout.viewport) {
      wp_viewport_set_destination(viewport, layout.logical_width, layout.logical_height);
    } else if (layout_applied && applied.viewport) {
      wp_viewport_set_destination(viewport, -1, -1);  // the buffer's own size again
    }
  }
  applied = layout;
  layout_applied = true;
  // Where the pointer is reported in the buffer's pixels, as the compositor maps them.
  buffer_scale = layout.viewport ? static_cast<double>(layout.buffer_width) / layout.logical_width
                                 : layout.buffer_scale;
}

void WaylandPlatform::Impl::ReportOutputChanges() {
  if (!scale_to_follow || surface == nullptr) return;
  scale_to_follow = false;
  const int now = ScaleNow();
  const bool fractional_now = FractionalNow();
  if (now == surface_scale && fractional_now == fractional) return;
  surface_scale = now;
  fractional = fractional_now;
  // The window at the new scale, as large on the desktop as before; in full screen a
  // window of the new device pixels, for the viewer to lay out again.
  const bool resized = Relayout();
  if (full_screen) {
    FixSize();  // for when full screen ends; a window's own comes with SetClientSize
    if (resized) resize_to_report = true;
  } else {
    damage = {0, 0, window_size.width, window_size.height};
    damage_pending = true;  // its buffer is made again, at the new scale, and drawn
  }
  events->DensityChanged(DpiAtScale(surface_scale));
}

void WaylandPlatform::Impl::AskPresentationFeedback() {
  if (presentation == nullptr) return;
  // A compositor that holds them all unanswered (sway's headless outputs) is asked no
  // more: each would live in the compositor until the window closes.
  if (feedbacks.size() >= kMostFeedbacks) return;
  struct wp_presentation_feedback* feedback = wp_presentation_feedback(presentation, surface);
  wp_presentation_feedback_add_listener(feedback, &kFeedbackListener, this);
  feedbacks.push_back(feedback);
}

void WaylandPlatform::Impl::Presented(struct wp_presentation_feedback* feedback,
                                      std::chrono::nanoseconds when,
                                      std::chrono::nanoseconds refresh, std::uint64_t sequence,
                                      std::uint32_t flags) {
  ForgetFeedback(feedback);
  // The time on the compositor's clock, moved onto ours.
  timespec now{};
  clock_gettime(presentation_clock, &now);
  const auto their_now = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  const Clock::time_point shown =
      Clock::now() - std::chrono::duration_cast<Clock::duration>(their_now - when);
  if (refresh.count() > 0) {
    refresh_period = refresh;
  } else if ((flags & WP_PRESENTATION_FEEDBACK_KIND_VSYNC) != 0 && last_sequence != 0 &&
             sequence > last_sequence) {
    // A display of no fixed rate: the time between refreshes it counted.
    refresh_period = std::chrono::duration_cast<std::chrono::nanoseconds>(shown - last_presented) /
                     (sequence - last_sequence);
  }
  last_presented = shown;
  last_sequence = sequence;
}

void WaylandPlatform::Impl::ForgetFeedback(struct wp_presentation_feedback* feedback) {
  std::erase(feedbacks, feedback);
  wp_presentation_feedback_destroy(feedback);
}

void WaylandPlatform::Impl::DropScaleAndTiming() {
  for (struct wp_presentation_feedback* feedback : feedbacks)
    wp_presentation_feedback_destroy(feedback);
  feedbacks.clear();
  if (fractional_scale != nullptr) wp_fractional_scale_v1_destroy(fractional_scale);
  if (viewport != nullptr) wp_viewport_destroy(viewport);
  if (fractional_manager != nullptr) wp_fractional_scale_manager_v1_destroy(fractional_manager);
  if (viewporter != nullptr) wp_viewporter_destroy(viewporter);
  if (presentation != nullptr) wp_presentation_destroy(presentation);
  fractional_scale = nullptr;
  viewport = nullptr;
  fractional_manager = nullptr;
  viewporter = nullptr;
  presentation = nullptr;
}

}  // namespace sf
