// The Wayland platform's state and the helpers its files share; only window/wayland/
// includes it. One struct holds every object the compositor gave us, so each file
// (connecting and the window, input, the surface's buffers and frames) works on the
// same connection.
#pragma once

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>  // clockid_t
#include <optional>
#include <string>
#include <vector>

#include "window/picture_slots.h"
#include "window/wayland/surface_scale.h"
#include "window/wayland/wayland_platform.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
// For the outputs' scale and presentation timing. presentation-time names a request as
// its object's type, which -Wshadow would stop.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "fractional-scale-v1-client-protocol.h"
#include "presentation-time-client-protocol.h"
#include "viewporter-client-protocol.h"
#pragma GCC diagnostic pop

struct libdecor;
struct libdecor_frame;
struct wl_cursor_theme;  // libwayland-cursor's, only wayland_input.cpp looks inside

namespace sf {

// Pixels the program draws into: `width` x `height` of them, each row `stride` pixels
// after the one before (a window inside a buffer a pixel wider than it). 0x00RRGGBB,
// which is the byte order wl_shm's XRGB8888 names on a little-endian machine and the
// order its buffers keep.
struct Canvas {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;

  // Clipped to the canvas; each returns the rectangle it changed (possibly empty).
  Rect Fill(std::uint32_t colour, Rect rect) const;
  Rect Draw(const std::vector<std::uint32_t>& picture, int picture_width, int picture_height, int x,
            int y, int scale) const;
};

// Makes `target` (rows `width` apart) what `newest` is (as large, or null: all `blank`)
// throughout `stale`, except where it lies in one of `drawn`: what was drawn into
// `target` since is newer than both. Nothing but the part out of date is copied.
void CatchUp(const Canvas& target, const std::uint32_t* newest, Rect stale,
             const std::vector<Rect>& drawn, std::uint32_t blank);

// A rectangle grown to cover another too; empty ones add nothing.
Rect Union(const Rect& a, const Rect& b);

struct WaylandPlatform::Impl {
  using Clock = std::chrono::steady_clock;

  // A shared-memory buffer the compositor reads from until it releases it; or, with no
  // wl_buffer, the program's own memory, drawn into while the compositor holds them all.
  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* data = nullptr;
    std::size_t bytes = 0;
    int width = 0, height = 0;
    bool busy = false;
    Rect stale{0, 0, 0, 0};  // where it is behind what the window was last given
  };
  struct Picture {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
  };
  struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    int scale = 1;
    // What the output says, applied together at its done event, and whether the
    // window's surface is on it.
    int pending_scale = 1;
    int mode_width = 0, mode_height = 0;  // device pixels, before the transform
    bool turned = false;                  // a quarter turn: width and height swap
    bool entered = false;
  };

  ~Impl();

  // wayland_platform.cpp: the connection and the window.
  void Connect();
  void Global(wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version);
  void GlobalRemoved(std::uint32_t name);
  void Configure(std::uint32_t serial);
  void ToplevelConfigure(int logical_width, int logical_height, bool full_screen);
  void FixSize();
  int LargestOutputScale() const;
  void RaiseFaults();
  // Reads what the compositor has sent without waiting longer than `timeout` (0: not
  // at all), and handles it on the main queue; input waits on its own queue for the pump.
  void ReadEvents(std::chrono::milliseconds timeout);

  // wayland_input.cpp: the seat's keyboard and pointer into the viewer's events.
  void Capabilities(std::uint32_t capabilities);
  void Keymap(std::uint32_t format, int fd, std::uint32_t size);
  void Key(std::uint32_t time, std::uint32_t key, std::uint32_t state);
  void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                 std::uint32_t group);
  void PointerAt(wl_fixed_t x, wl_fixed_t y);
  void Button(std::uint32_t time, std::uint32_t button, std::uint32_t state);
  int ShiftCode() const;
  void DropKeyboard();
  void DropPointer();
  void Pump();

  // wayland_surface.cpp: buffers, commits and the frame callbacks that pace them.
  Buffer* FreeBuffer();
  void DestroyBuffer(Buffer& buffer);
  void DropBuffers();
  // The buffer the draws go into until the next commit, taken at the first.
  Canvas DrawTarget();
  void Drew(const Rect& rect);
  // `buffer` made up to date with what the window was last given and drawn since.
  void CatchUp(Buffer& buffer);
  // The window blank, as newly made at its size (or in and out of full screen).
  void ResetPixels();
  // Its buffers of another size from now on, with the same pixels in them.
  void KeepPixelsAcross();
  std::uint32_t Blank() const { return full_screen ? 0 : background; }
  void Commit(bool with_frame_callback);
  void AskFrameCallback();
  void FrameDone();
  bool AwaitFrame(Clock::time_point deadline);

  PlatformEvents* events = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_event_queue* input_queue = nullptr;  // dispatched only in the pump
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_seat* seat = nullptr;
  zxdg_decoration_manager_v1* decoration_manager = nullptr;
  std::vector<Output> outputs;

  wl_surface* surface = nullptr;
  xdg_surface* shell_surface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  bool configured = false;       // the first configure has been acknowledged
  bool close_requested = false;  // for the next pump to report
  bool damage_pending = false;   // a new size the viewer has not painted yet
  double buffer_scale = 1;       // device pixels per logical pixel of the surface

  // The window's own fixed size, what it is now, and full screen as asked and as held.
  int fixed_width = 0, fixed_height = 0;
  std::uint32_t background = 0;
  bool full_screen_wanted = false;
  bool full_screen = false;
  // What the latest toplevel configure asked, applied at its surface configure.
  int asked_width = 0, asked_height = 0;
  bool asked_full_screen = false;
  bool resize_to_report = false;

  // The window's own pixels, which the viewer draws in: its fixed size, or all of the
  // surface in full screen. The buffers may be a pixel larger, left blank there.
  ScreenSize window_size;
  Rect damage{0, 0, 0, 0};  // what was drawn since the last commit
  // Two buffers let one be drawn while the compositor reads the other; a third covers a
  // compositor that keeps the last one until the next is shown. Each frame is drawn
  // straight into one the compositor is not reading, which is then brought up to date
  // only where it is behind and the frame drew nothing.
  std::array<Buffer, 3> buffers{};
  Buffer aside;  // the program's own, when every buffer is with the compositor
  std::vector<std::uint32_t> aside_pixels;
  Buffer* drawing = nullptr;  // drawn into since the last commit
  std::vector<Rect> drawn;    // what was, there
  Buffer* newest = nullptr;   // the last committed; none: the window is all blank
  PictureSlots<Picture> pictures;

  wl_callback* frame_callback = nullptr;  // asked and not yet answered
  // The refresh asked for while nothing new was on its way to the screen, as the clock
  // expects it.
  std::optional<Clock::time_point> refresh_by_clock;

  // Input: the seat's devices, taken as it offers them, and what they hold.
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* key_state = nullptr;
  int pointer_x = 0, pointer_y = 0;  // device pixels
  int buttons = 0;                   // ButtonBits held

  // wayland_decor.cpp: a title bar of the program's own where the compositor draws none
  // (GNOME), through libdecor; its frame then owns shell_surface and toplevel.
  bool Decorate(const std::string& title);  // false: undecorated, said once on stderr
  void FixDecoratedSize(int width, int height);
  void Undecorate();
  libdecor* decor = nullptr;
  libdecor_frame* decor_frame = nullptr;
  bool pointer_off_window = false;  // over the frame's surfaces (wayland_input.cpp)

  // Input: a held key's repeats, which the program makes itself (Wayland sends none),
  // and the pointer's arrow over the window (wayland_input.cpp).
  void ReportKey(std::uint32_t key);
  void RepeatInfo(int rate, int delay);
  void StartRepeat(std::uint32_t key, std::uint32_t time);
  void StopRepeat();
  std::uint64_t RepeatsDue();
  void ReportRepeats();
  void PointerEntered(std::uint32_t serial, wl_fixed_t x, wl_fixed_t y);
  void ShowCursor();
  void DropCursor();
  int repeat_rate = 25;          // repeats a second; 0: keys do not repeat
  int repeat_delay = 600;        // milliseconds from the press to the first repeat
  int repeat_timer = -1;         // a timerfd counting the repeats due, armed while a key repeats
  std::uint32_t repeat_key = 0;  // the key repeating, while repeating
  bool repeating = false;
  std::uint32_t repeat_pressed_at = 0;  // the press's timestamp, the compositor's milliseconds
  std::uint64_t repeats_made = 0;       // reported since that press
  std::uint32_t pointer_serial = 0;     // the latest enter's, for the cursor
  wl_cursor_theme* cursor_theme = nullptr;
  int cursor_theme_scale = 0;  // the scale the theme was loaded at
  wl_surface* cursor_surface = nullptr;

  // wayland_output.cpp: the outputs the surface is on, the scale it is drawn at, and the
  // compositor's word on when frames reached the screen.
  // wl_compositor 6 tells the surface its preferred scale; older headers know only 4.
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
  static constexpr std::uint32_t kCompositorVersion = 6;
#else
  static constexpr std::uint32_t kCompositorVersion = 4;
#endif
  void BindOutput(std::uint32_t name, std::uint32_t version);
  // wp_viewporter, wp_fractional_scale_manager_v1 and wp_presentation.
  void BindScaleGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
  // Called once the surface is made: its outputs and scale followed from then on.
  void FollowSurface();
  void OutputDone(wl_output* output);
  void SurfaceOnOutput(wl_output* output, bool entered);
  void FollowScale() {
    scale_to_follow = true;
  }
  // The scale the surface should be drawn at now, in 120ths, and whether fractionally.
  int ScaleNow() const;
  bool FractionalNow() const;
  const Output* WindowOutput() const;
  // The device pixels of the output the window is on, or will be put on.
  std::optional<ScreenRoom> OutputRoom() const;
  // The surface's sizes for the window or full screen at the scale; the window blank
  // where its size changed (true then).
  bool Relayout();
  // Gives the compositor the scale or viewport of the buffer about to be attached.
  void ApplyLayout();
  void ReportOutputChanges();
  void AskPresentationFeedback();
  void Presented(struct wp_presentation_feedback* feedback, std::chrono::nanoseconds when,
                 std::chrono::nanoseconds refresh, std::uint64_t sequence, std::uint32_t flags);
  void ForgetFeedback(struct wp_presentation_feedback* feedback);
  void DropScaleAndTiming();

  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractional_manager = nullptr;
  wp_presentation* presentation = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional_scale = nullptr;
  int preferred_scale = 0;          // 120ths, from fractional-scale; 0 until it says
  int preferred_buffer_scale = 0;   // from wl_surface itself where it says; 0 until then
  int surface_scale = kScaleUnits;  // what the window is laid out for, in 120ths
  bool fractional = false;
  bool scale_to_follow = false;  // an output or the surface said something new
  SurfaceLayout layout;          // the surface as the buffers are made for
  SurfaceLayout applied;         // as the compositor was last given it
  bool layout_applied = false;
  std::vector<struct wp_presentation_feedback*> feedbacks;  // asked and not yet answered
  clockid_t presentation_clock = CLOCK_MONOTONIC;
  std::chrono::nanoseconds refresh_period{0};  // 0: not said
  Clock::time_point last_presented{};          // when the last frame reached the screen
  std::uint64_t last_sequence = 0;             // that refresh's count
};

}  // namespace sf
