// The window's pixels and how they reach the compositor: drawn into a canvas in memory,
// each frame pixel magnified into a whole block by the program itself, then copied into
// a shared-memory buffer the compositor is not reading and committed with the part that
// changed. A frame's commit asks for a frame callback, the compositor's word that it is
// a good time for the next one, which paces the loop.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "window/ending.h"
#include "window/posix/termination.h"
#include "window/wayland/wayland_impl.h"

namespace sf {
namespace {

// A file only this process knows of, for the buffer's memory.
int AnonymousFile(std::size_t bytes) {
  const int fd = memfd_create("straight-four", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer*) { static_cast<WaylandPlatform::Impl::Buffer*>(data)->busy = false; },
};

const wl_callback_listener kFrameListener = {
    [](void* data, wl_callback*, std::uint32_t) {
      static_cast<WaylandPlatform::Impl*>(data)->FrameDone();
    },
};

}  // namespace

void Canvas::Resize(int w, int h, std::uint32_t colour) {
  width = w;
  height = h;
  pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour);
}

Rect Canvas::Fill(std::uint32_t colour, Rect rect) {
  const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
  const int right = std::min(rect.x + rect.width, width);
  const int bottom = std::min(rect.y + rect.height, height);
  if (right <= left || bottom <= top) return {0, 0, 0, 0};
  for (int y = top; y < bottom; ++y) {
    auto* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    std::fill(row + left, row + right, colour);
  }
  return {left, top, right - left, bottom - top};
}

Rect Canvas::Draw(const std::vector<std::uint32_t>& picture, int picture_width, int picture_height,
                  int x, int y, int scale) {
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + picture_width * scale, width);
  const int bottom = std::min(y + picture_height * scale, height);
  if (right <= left || bottom <= top) return {0, 0, 0, 0};
  // Each canvas pixel takes the picture pixel it lies in: whole blocks, never blended.
  // A picture row is magnified once, into the first canvas row of its blocks; the other
  // rows of those blocks are copies of it. This is most of a frame's work, done at every
  // frame, so no pixel is worked out twice.
  const auto span = static_cast<std::size_t>(right - left);
  const std::uint32_t* made = nullptr;  // the row magnified last, and which picture row
  int made_from = -1;
  for (int row = top; row < bottom; ++row) {
    std::uint32_t* target =
        pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + left;
    const int from = (row - y) / scale;
    if (from == made_from) {
      std::memcpy(target, made, span * sizeof *target);
      continue;
    }
    const std::uint32_t* source =
        picture.data() + static_cast<std::size_t>(from) * static_cast<std::size_t>(picture_width);
    if (scale == 1) {
      std::memcpy(target, source + (left - x), span * sizeof *target);
    } else {
      for (int column = left; column < right;) {
        const int pixel = (column - x) / scale;
        const int block_end = std::min(right, x + (pixel + 1) * scale);
        std::fill(target + (column - left), target + (block_end - left), source[pixel]);
        column = block_end;
      }
    }
    made = target;
    made_from = from;
  }
  return {left, top, right - left, bottom - top};
}

Rect Union(const Rect& a, const Rect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

WaylandPlatform::Impl::Buffer* WaylandPlatform::Impl::FreeBuffer() {
  // Buffers of another size (before a new scale, full screen) are of no more use.
  const int width = layout.buffer_width, height = layout.buffer_height;
  for (Buffer& buffer : buffers) {
    if (buffer.buffer != nullptr && !buffer.busy &&
        (buffer.width != width || buffer.height != height)) {
      DestroyBuffer(buffer);
    }
  }
  for (Buffer& buffer : buffers) {
    if (buffer.buffer != nullptr && !buffer.busy) return &buffer;
  }
  const auto empty = std::find_if(buffers.begin(), buffers.end(),
                                  [](const Buffer& buffer) { return buffer.buffer == nullptr; });
  if (empty == buffers.end()) return nullptr;

  Buffer& made = *empty;
  made.width = width;
  made.height = height;
  const int stride = width * 4;
  made.bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const int fd = AnonymousFile(made.bytes);
  if (fd < 0) throw WindowError("cannot make a buffer to share with the Wayland compositor");
  void* memory = mmap(nullptr, made.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    made = Buffer{};
    throw WindowError("cannot map a buffer to share with the Wayland compositor");
  }
  made.data = static_cast<std::uint32_t*>(memory);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(made.bytes));
  made.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory it needs
  close(fd);
  wl_buffer_add_listener(made.buffer, &kBufferListener, &made);  // its slot never moves
  return &made;
}

void WaylandPlatform::Impl::DestroyBuffer(Buffer& buffer) {
  if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
  if (buffer.data != nullptr) munmap(buffer.data, buffer.bytes);
  buffer = Buffer{};
}

void WaylandPlatform::Impl::DropBuffers() {
  for (Buffer& buffer : buffers)
    DestroyBuffer(buffer);
}

void WaylandPlatform::Impl::Commit(bool with_frame_callback) {
  Buffer* buffer = FreeBuffer();
  // Every buffer still with the compositor: wait a little for one to come back rather
  // than draw into one it may be reading.
  const auto deadline = Clock::now() + std::chrono::milliseconds(100);
  while (buffer == nullptr && Clock::now() < deadline && !TerminationRequested()) {
    ReadEvents(std::chrono::milliseconds(10));
    buffer = FreeBuffer();
  }
  if (buffer == nullptr) return;  // drawn at the next commit, damage and all
  // The whole canvas: the buffer may hold a picture from several commits ago.
  CopyCanvasInto(*buffer);
  if (!layout_applied || applied.buffer_width != layout.buffer_width ||
      applied.buffer_height != layout.buffer_height) {
    damage = {0, 0, layout.buffer_width, layout.buffer_height};
  }
  ApplyLayout();
  wl_surface_attach(surface, buffer->buffer, 0, 0);
  wl_surface_damage_buffer(surface, damage.x, damage.y, damage.width, damage.height);
  buffer->busy = true;
  damage = {0, 0, 0, 0};
  if (with_frame_callback) AskFrameCallback();
  AskPresentationFeedback();
  wl_surface_commit(surface);
  wl_display_flush(display);
}

void WaylandPlatform::Impl::CopyCanvasInto(Buffer& buffer) const {
  if (buffer.width == canvas.width && buffer.height == canvas.height) {
    std::memcpy(buffer.data, canvas.pixels.data(), buffer.bytes);
    return;
  }
  // A window a pixel smaller than its surface: the rest blank, as the window's edge.
  const std::uint32_t blank = full_screen ? 0 : background;
  const int width = std::min(buffer.width, canvas.width);
  for (int y = 0; y < buffer.height; ++y) {
    std::uint32_t* row = buffer.data + static_cast<std::size_t>(y) * buffer.width;
    int copied = 0;
    if (y < canvas.height) {
      std::memcpy(row, canvas.pixels.data() + static_cast<std::size_t>(y) * canvas.width,
                  static_cast<std::size_t>(width) * sizeof *row);
      copied = width;
    }
    std::fill(row + copied, row + buffer.width, blank);
  }
}

void WaylandPlatform::Impl::AskFrameCallback() {
  refresh_by_clock.reset();  // the compositor's answer is the better one
  if (frame_callback != nullptr) wl_callback_destroy(frame_callback);
  frame_callback = wl_surface_frame(surface);
  wl_callback_add_listener(frame_callback, &kFrameListener, this);
}

void WaylandPlatform::Impl::FrameDone() {
  wl_callback_destroy(frame_callback);
  frame_callback = nullptr;
}

bool WaylandPlatform::Impl::AwaitFrame(Clock::time_point deadline) {
  wl_display_flush(display);
  if (frame_callback == nullptr && refresh_by_clock) {
    const Clock::time_point due = *refresh_by_clock;
    refresh_by_clock.reset();
    for (auto now = Clock::now(); now < std::min(due, deadline); now = Clock::now()) {
      if (TerminationRequested()) return false;
      ReadEvents(std::chrono::ceil<std::chrono::milliseconds>(std::min(due, deadline) - now));
    }
    return due <= deadline;
  }
  while (frame_callback != nullptr) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || TerminationRequested()) return false;
    // Rounded up, so that the wait never ends just short of its deadline.
    ReadEvents(left + std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace sf
