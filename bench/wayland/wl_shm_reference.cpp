// The yardstick for the viewer on Wayland: about the least a client can do to show a
// built-in frame there. An xdg toplevel of the viewer's size (min = max, as the viewer's,
// so that the compositor places both alike), Image1 in one wl_shm buffer, committed once
// the compositor has configured the window; then nothing, not even a frame callback, until
// it is killed.
//
// With --animate, the eighteen built-in frames in turn at 8 frames a second, as the
// viewer's start-up run shows them: for each frame the next picture copied into a buffer
// the compositor is not holding, and committed asking for a frame callback, the next
// commit waiting for it, as a client paced by the compositor does. Two buffers, as sway
// keeps the one on screen until another replaces it. All eighteen, not two: the
// pictures' 14 MB do not stay in the processor's caches as two would, and copying them
// costs what it costs the viewer.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/frame_format.h"
#include "frames/builtin_frames.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr int kWidth = 516, kHeight = 386;  // the viewer's window
constexpr int kStride = kWidth * 4;
constexpr std::size_t kBytes = static_cast<std::size_t>(kStride) * kHeight;
constexpr auto kFramePeriod = std::chrono::microseconds(125000);  // 8 frames a second

struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  bool configured = false;
  bool frame_done = true;
};

int Fail(const char* why) {
  std::fprintf(stderr, "wl_shm_reference: %s\n", why);
  return 1;
}

const xdg_wm_base_listener kWmBaseListener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
       std::uint32_t) {
      auto& c = *static_cast<Client*>(data);
      if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        c.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
      } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
      } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        c.wm_base =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(c.wm_base, &kWmBaseListener, nullptr);
      }
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

const xdg_surface_listener kShellSurfaceListener = {
    [](void* data, xdg_surface* shell_surface, std::uint32_t serial) {
      xdg_surface_ack_configure(shell_surface, serial);
      static_cast<Client*>(data)->configured = true;
    },
};

const xdg_toplevel_listener kToplevelListener = {
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
    [](void*, xdg_toplevel*) {},
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const wl_callback_listener kFrameListener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
      wl_callback_destroy(callback);
      static_cast<Client*>(data)->frame_done = true;
    },
};

struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  bool busy = false;  // the compositor's until it gives it back
};

const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; },
};

// A buffer of the window's size, white.
bool MakeBuffer(wl_shm* shm, Buffer& made) {
  const int fd = memfd_create("wl_shm_reference", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, kBytes) != 0) return false;
  void* memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return false;
  made.pixels = static_cast<std::uint32_t*>(memory);  // mapped for the life of the process
  std::fill(made.pixels, made.pixels + kBytes / 4, 0xffffffu);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(kBytes));
  made.buffer =
      wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, kStride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(made.buffer, &kBufferListener, &made);
  return true;
}

// `frame` inside the viewer's 2-pixel border's place.
void Put(const sf::DecodedFrame& frame, Buffer& buffer) {
  for (int y = 0; y < sf::kFrameHeight; ++y) {
    std::memcpy(buffer.pixels + static_cast<std::size_t>(y + 2) * kWidth + 2,
                frame.pixels.data() + static_cast<std::size_t>(y) * sf::kFrameWidth,
                sf::kFrameWidth * sizeof *buffer.pixels);
  }
}

void Commit(wl_display* display, wl_surface* surface, Buffer& buffer) {
  wl_surface_attach(surface, buffer.buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, kWidth, kHeight);
  buffer.busy = true;
  wl_surface_commit(surface);
  wl_display_flush(display);
}

// Reads and handles what the compositor sent, waiting up to `timeout_ms` (-1: for ever).
bool Dispatch(wl_display* display, int timeout_ms) {
  while (wl_display_prepare_read(display) != 0)
    wl_display_dispatch_pending(display);
  wl_display_flush(display);
  pollfd connection{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&connection, 1, timeout_ms) > 0) {
    if (wl_display_read_events(display) != 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  return wl_display_dispatch_pending(display) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool animate = argc > 1 && std::strcmp(argv[1], "--animate") == 0;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return Fail("cannot connect to the Wayland compositor");
  Client c;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &c);
  wl_display_roundtrip(display);
  if (c.compositor == nullptr || c.shm == nullptr || c.wm_base == nullptr) {
    return Fail("the compositor offers no wl_shm xdg-shell windows");
  }

  wl_surface* surface = wl_compositor_create_surface(c.compositor);
  xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(c.wm_base, surface);
  xdg_surface_add_listener(shell_surface, &kShellSurfaceListener, &c);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
  xdg_toplevel_add_listener(toplevel, &kToplevelListener, &c);
  xdg_toplevel_set_title(toplevel, "wl_shm reference");
  xdg_toplevel_set_app_id(toplevel, "wl-shm-reference");
  xdg_toplevel_set_min_size(toplevel, kWidth, kHeight);
  xdg_toplevel_set_max_size(toplevel, kWidth, kHeight);
  wl_surface_commit(surface);
  wl_display_flush(display);

  // The picture made while the compositor answers.
  std::array<Buffer, 2> buffers;
  if (!MakeBuffer(c.shm, buffers[0])) return Fail("cannot make a shared-memory buffer");
  std::vector<sf::DecodedFrame> frames;
  for (int holder = 1; holder <= (animate ? sf::kFrameCount : 1); ++holder)
    frames.push_back(sf::DecodeBuiltinFrame(holder));
  Put(frames[0], buffers[0]);
  while (!c.configured) {
    if (!Dispatch(display, -1)) return Fail("lost the compositor");
  }
  Commit(display, surface, buffers[0]);

  if (!animate) {
    while (Dispatch(display, -1)) {
    }
    return Fail("lost the compositor");
  }

  if (!MakeBuffer(c.shm, buffers[1])) return Fail("cannot make a shared-memory buffer");
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now() + kFramePeriod;
  for (std::size_t shown = 1;; ++shown) {
    Buffer& buffer = buffers[shown % 2];
    // Until the next frame is due, then until the compositor asks for it and has given
    // the buffer back.
    for (auto now = Clock::now(); now < next || !c.frame_done || buffer.busy; now = Clock::now()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
      if (!Dispatch(display, now < next ? static_cast<int>(left) : -1)) {
        return Fail("lost the compositor");
      }
    }
    next += kFramePeriod;
    Put(frames[shown % frames.size()], buffer);
    c.frame_done = false;
    wl_callback_add_listener(wl_surface_frame(surface), &kFrameListener, &c);
    Commit(display, surface, buffer);
  }
}
