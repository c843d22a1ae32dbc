// The window's pixels and how they reach the compositor: each frame drawn straight into
// a shared-memory buffer the compositor is not reading, each frame pixel magnified into a
// whole block by the program itself, and committed with the part that changed. A buffer
// taken again is behind the window by what the frames since drew elsewhere; it is brought
// up to date from the newest buffer only where this frame drew nothing, so that a frame
// moves its pixels once. A frame's commit asks for a frame callback, the compositor's
// word that it is a good time for the next one, which paces the loop.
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

Rect Canvas::Fill(std::uint32_t colour, Rect rect) const {
  const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
  const int right = std::min(rect.x + rect.width, width);
  const int bottom = std::min(rect.y + rect.height, height);
  if (right <= left || bottom <= top) return {0, 0, 0, 0};
  for (int y = top; y < bottom; ++y) {
    auto* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::fill(row + left, row + right, colour);
  }
  return {left, top, right - left, bottom - top};
}

Rect Canvas::Draw(const std::vector<std::uint32_t>& picture, int picture_width, int picture_height,
                  int x, int y, int scale) const {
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
        pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) + left;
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

void CatchUp(const Canvas& target, const std::uint32_t* newest, Rect stale,
             const std::vector<Rect>& drawn, std::uint32_t blank) {
  const int left = std::max(stale.x, 0), top = std::max(stale.y, 0);
  const int right = std::min(stale.x + stale.width, target.width);
  const int bottom = std::min(stale.y + stale.height, target.height);
  std::vector<std::pair<int, int>> covered;  // a row's spans drawn, from left to right
  for (int y = top; y < bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(target.stride);
    const auto put = [&](int from, int to) {
      std::uint32_t* into = target.pixels + row + from;
      const auto count = static_cast<std::size_t>(to - from);
      if (newest != nullptr) {
        std::memcpy(into, newest + row + from, count * sizeof *into);
      } else {
        std::fill_n(into, count, blank);
      }
    };
    covered.clear();
    for (const Rect& rect : drawn) {
      if (rect.y <= y && y < rect.y + rect.height && rect.width > 0) {
        covered.emplace_back(rect.x, rect.x + rect.width);
      }
    }
    std::sort(covered.begin(), covered.end());
    int x = left;
    for (const auto& [from, to] : covered) {
      if (from >= right) break;
      if (from > x) put(x, from);
      x = std::max(x, to);
    }
    if (x < right) put(x, right);
  }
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
  made.stale = {0, 0, width, height};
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
  if (newest == &buffer) newest = nullptr;
  if (drawing == &buffer) drawing = nullptr;
  buffer = Buffer{};
}

void WaylandPlatform::Impl::DropBuffers() {
  for (Buffer& buffer : buffers)
    DestroyBuffer(buffer);
}

Canvas WaylandPlatform::Impl::DrawTarget() {
  if (drawing == nullptr) drawing = FreeBuffer();
  if (drawing == nullptr) {
    // Every buffer still with the compositor: drawn aside, and copied into the first to
    // come back at the commit.
    if (aside.width != layout.buffer_width || aside.height != layout.buffer_height) {
      aside_pixels.assign(static_cast<std::size_t>(layout.buffer_width) *
                              static_cast<std::size_t>(layout.buffer_height),
                          0);
      aside = {nullptr,
               aside_pixels.data(),
               aside_pixels.size() * sizeof aside_pixels[0],
               layout.buffer_width,
               layout.buffer_height,
               false,
               {0, 0, layout.buffer_width, layout.buffer_height}};
    }
    drawing = &aside;
  }
  return {drawing->data, std::min(window_size.width, drawing->width),
          std::min(window_size.height, drawing->height), drawing->width};
}

void WaylandPlatform::Impl::Drew(const Rect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return;
  damage = Union(damage, rect);
  Rect& stale = drawing->stale;
  if (rect.x <= stale.x && rect.y <= stale.y && rect.x + rect.width >= stale.x + stale.width &&
      rect.y + rect.height >= stale.y + stale.height) {
    stale = {0, 0, 0, 0};  // all that was behind is drawn over
    drawn.clear();
    return;
  }
  if (stale.width <= 0 || stale.height <= 0) return;
  drawn.push_back(rect);
  // Many draws before a commit (a compositor keeping every buffer): the buffer brought up
  // to date now, so that they are not all kept.
  constexpr std::size_t kMostDrawn = 64;
  if (drawn.size() >= kMostDrawn) CatchUp(*drawing);
}

void WaylandPlatform::Impl::CatchUp(Buffer& buffer) {
  if (buffer.stale.width > 0 && buffer.stale.height > 0) {
    const bool from_newest = newest != nullptr && newest != &buffer &&
                             newest->width == buffer.width && newest->height == buffer.height;
    static const std::vector<Rect> kNothingDrawn;
    sf::CatchUp({buffer.data, buffer.width, buffer.height, buffer.width},
                from_newest ? newest->data : nullptr, buffer.stale,
                &buffer == drawing ? drawn : kNothingDrawn, Blank());
  }
  buffer.stale = {0, 0, 0, 0};
  if (&buffer == drawing) drawn.clear();
}

void WaylandPlatform::Impl::ResetPixels() {
  for (Buffer& buffer : buffers)
    buffer.stale = {0, 0, buffer.width, buffer.height};
  aside.stale = {0, 0, aside.width, aside.height};
  newest = nullptr;
  drawing = nullptr;
  drawn.clear();
  damage = {0, 0, window_size.width, window_size.height};
}

void WaylandPlatform::Impl::KeepPixelsAcross() {
  Buffer* from = drawing != nullptr ? drawing : newest;
  if (from == nullptr) return ResetPixels();  // nothing drawn yet
  CatchUp(*from);
  // The window's pixels into the program's own memory at the new size, blank beyond it.
  const int width = layout.buffer_width, height = layout.buffer_height;
  std::vector<std::uint32_t> kept(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Blank());
  const int columns = std::min({window_size.width, width, from->width});
  for (int y = 0; y < std::min({window_size.height, height, from->height}); ++y) {
    std::memcpy(kept.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                from->data + static_cast<std::size_t>(y) * static_cast<std::size_t>(from->width),
                static_cast<std::size_t>(columns) * sizeof kept[0]);
  }
  ResetPixels();
  aside_pixels = std::move(kept);
  aside = {
      nullptr, aside_pixels.data(), aside_pixels.size() * sizeof aside_pixels[0], width, height,
      false,   {0, 0, 0, 0}};
  drawing = &aside;
}

void WaylandPlatform::Impl::Commit(bool with_frame_callback) {
  Buffer* target = drawing;
  if (target == nullptr || target->buffer == nullptr) {
    // Nothing drawn since the last commit, or drawn aside: every buffer still with the
    // compositor, wait a little for one to come back rather than draw into one it may be
    // reading.
    Buffer* free = FreeBuffer();
    const auto deadline = Clock::now() + std::chrono::milliseconds(100);
    while (free == nullptr && Clock::now() < deadline && !TerminationRequested()) {
      ReadEvents(std::chrono::milliseconds(10));
      free = FreeBuffer();
    }
    if (free == nullptr) return;  // at the next commit, damage and all
    // What a configure meanwhile left drawn aside, if anything, goes into it whole.
    if (drawing != nullptr && drawing->width == free->width && drawing->height == free->height) {
      CatchUp(*drawing);
      std::memcpy(free->data, drawing->data, free->bytes);
      free->stale = {0, 0, 0, 0};
    }
    drawing = free;
    drawn.clear();
    target = free;
  }
  CatchUp(*target);
  if (!layout_applied || applied.buffer_width != layout.buffer_width ||
      applied.buffer_height != layout.buffer_height) {
    damage = {0, 0, layout.buffer_width, layout.buffer_height};
  }
  // The others are behind by what this commit changes.
  for (Buffer* other : {&buffers[0], &buffers[1], &buffers[2], &aside}) {
    if (other != target) other->stale = Union(other->stale, damage);
  }
  newest = target;
  drawing = nullptr;
  ApplyLayout();
  wl_surface_attach(surface, target->buffer, 0, 0);
  wl_surface_damage_buffer(surface, damage.x, damage.y, damage.width, damage.height);
  target->busy = true;
  damage = {0, 0, 0, 0};
  if (with_frame_callback) AskFrameCallback();
  AskPresentationFeedback();
  wl_surface_commit(surface);
  wl_display_flush(display);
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
