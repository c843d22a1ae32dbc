// The seat's keyboard and pointer into the viewer's events. Their objects live on the
// input queue, dispatched only from the pump, so each listener below may report to the
// viewer at once. Keys go through xkbcommon with the keymap the compositor sends, so
// that a character is what the user's layout types; the pointer keeps reporting a drag
// beyond the window, as the compositor's implicit grab sends it. A held key repeats as
// an X server's autorepeat makes it: the keys the keymap says repeat, the last one
// pressed, at the rate and delay the compositor gives, counted by a timer the pump
// reads, so that nothing runs while no key is held.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "window/input_router.h"
#include "window/posix/termination.h"
#include "window/wayland/wayland_impl.h"

namespace sf {
namespace {

WaylandPlatform::Impl& Of(void* data) {
  return *static_cast<WaylandPlatform::Impl*>(data);
}

struct KeyboardEvents {
  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size) {
    Of(data).Keymap(format, fd, size);
  }
  static void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  // Keys held as the focus goes are released elsewhere; none may repeat here meanwhile.
  static void Leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) { Of(data).StopRepeat(); }
  static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
                  std::uint32_t state) {
    Of(data).Key(time, key, state);
  }
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    Of(data).Modifiers(depressed, latched, locked, group);
  }
  static void RepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    Of(data).RepeatInfo(rate, delay);
  }
};
const wl_keyboard_listener kKeyboardListener = {
    KeyboardEvents::Keymap, KeyboardEvents::Enter,     KeyboardEvents::Leave,
    KeyboardEvents::Key,    KeyboardEvents::Modifiers, KeyboardEvents::RepeatInfo};

struct PointerEvents {
  // libdecor's title bar is made of surfaces of ours too: the pointer over it is not
  // over the picture, and libdecor shows its own arrow there.
  static void Enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
    Of(data).pointer_off_window = surface != Of(data).surface;
    if (!Of(data).pointer_off_window) Of(data).PointerEntered(serial, x, y);
  }
  static void Leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
  static void Motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (!Of(data).pointer_off_window) Of(data).PointerAt(x, y);
  }
  static void Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t time,
                     std::uint32_t button, std::uint32_t state) {
    if (!Of(data).pointer_off_window) Of(data).Button(time, button, state);
  }
  static void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
};
const wl_pointer_listener kPointerListener = {
    PointerEvents::Enter,       PointerEvents::Leave,    PointerEvents::Motion,
    PointerEvents::Button,      PointerEvents::Axis,     PointerEvents::Frame,
    PointerEvents::AxisSource,  PointerEvents::AxisStop, PointerEvents::AxisDiscrete,
    PointerEvents::AxisDiscrete};

// Linux's button codes as the handlers' button bits; the others are none.
int ButtonBit(std::uint32_t button) {
  switch (button) {
    case BTN_LEFT:
      return kLeftButton;
    case BTN_RIGHT:
      return kRightButton;
    case BTN_MIDDLE:
      return kMiddleButton;
    default:
      return 0;
  }
}

}  // namespace

void WaylandPlatform::Impl::Capabilities(std::uint32_t capabilities) {
  // A device that comes and goes (a virtual keyboard, a docked laptop's) is dropped and
  // taken again, so that the new one's keymap and presses reach us.
  const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has_keyboard && keyboard == nullptr) {
    keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard, &kKeyboardListener, this);
  } else if (!has_keyboard) {
    DropKeyboard();
  }
  if (has_pointer && pointer == nullptr) {
    pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(pointer, &kPointerListener, this);
  } else if (!has_pointer) {
    DropPointer();
  }
}

void WaylandPlatform::Impl::DropKeyboard() {
  StopRepeat();
  if (repeat_timer >= 0) close(repeat_timer);
  repeat_timer = -1;
  if (keyboard != nullptr) wl_keyboard_release(keyboard);
  keyboard = nullptr;
  if (key_state != nullptr) xkb_state_unref(key_state);
  key_state = nullptr;
  if (keymap != nullptr) xkb_keymap_unref(keymap);
  keymap = nullptr;
}

void WaylandPlatform::Impl::DropPointer() {
  if (pointer != nullptr) wl_pointer_release(pointer);
  pointer = nullptr;
  buttons = 0;
  DropCursor();
}

void WaylandPlatform::Impl::Keymap(std::uint32_t format, int fd, std::uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  if (xkb == nullptr) xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* made = xkb == nullptr ? nullptr
                                    : xkb_keymap_new_from_buffer(
                                          xkb, static_cast<const char*>(text), size - 1,
                                          XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  // A key held under the old keymap may mean another under the new one.
  StopRepeat();
  if (made == nullptr) return;  // the keyboard types nothing rather than the wrong thing
  if (key_state != nullptr) xkb_state_unref(key_state);
  if (keymap != nullptr) xkb_keymap_unref(keymap);
  keymap = made;
  key_state = xkb_state_new(keymap);
}

void WaylandPlatform::Impl::Modifiers(std::uint32_t depressed, std::uint32_t latched,
                                      std::uint32_t locked, std::uint32_t group) {
  if (key_state != nullptr)
    xkb_state_update_mask(key_state, depressed, latched, locked, 0, 0, group);
}

int WaylandPlatform::Impl::ShiftCode() const {
  if (key_state == nullptr) return 0;
  const auto held = [&](const char* name) {
    return xkb_state_mod_name_is_active(key_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  return (held(XKB_MOD_NAME_SHIFT) ? kShiftKey : 0) | (held(XKB_MOD_NAME_CTRL) ? kCtrlKey : 0) |
         (held(XKB_MOD_NAME_ALT) ? kAltKey : 0);
}

void WaylandPlatform::Impl::Key(std::uint32_t time, std::uint32_t key, std::uint32_t state) {
  if (key_state == nullptr) return;
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
    if (repeating && key == repeat_key) {
      // The repeats the timer counted before the release and the pump has not yet
      // reported, as far as the compositor's own timestamps say they came before it.
      const std::uint64_t pending = RepeatsDue();
      const std::uint32_t held = time - repeat_pressed_at;  // wraps as the stamps do
      const std::uint64_t interval = 1000 / static_cast<std::uint64_t>(repeat_rate);
      const std::uint64_t by_release = held < static_cast<std::uint32_t>(repeat_delay)
                                           ? 0
                                           : 1 + (held - static_cast<std::uint32_t>(repeat_delay)) /
                                                     std::max<std::uint64_t>(interval, 1);
      const std::uint64_t owed = by_release > repeats_made ? by_release - repeats_made : 0;
      for (std::uint64_t i = 0; i < std::min(pending, owed); ++i)
        ReportKey(key);
      StopRepeat();
    }
    return;
  }
  ReportRepeats();  // the key repeating until now, before the one that takes its place
  ReportKey(key);
  // The last key pressed repeats, if the keymap lets it (not the modifiers): pressing
  // Shift while a key repeats leaves it repeating, as under X.
  if (repeat_rate > 0 && xkb_keymap_key_repeats(keymap, key + 8) != 0) StartRepeat(key, time);
}

void WaylandPlatform::Impl::ReportKey(std::uint32_t key) {
  // Wayland's key codes are the kernel's; xkb's are 8 higher, as X's always were.
  const xkb_keycode_t code = key + 8;
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(key_state, code);
  const bool shift = (ShiftCode() & kShiftKey) != 0;
  // A function key is the same key at every level: Shift must not make it another
  // keysym, nor none, in keymaps that give it levels.
  const xkb_keysym_t* plain = nullptr;
  const xkb_layout_index_t key_layout = xkb_state_key_get_layout(key_state, code);
  if (xkb_keymap_key_get_syms_by_level(keymap, code, key_layout, 0, &plain) > 0 &&
      plain[0] >= XKB_KEY_F1 && plain[0] <= XKB_KEY_F24) {
    events->FunctionKey(static_cast<int>(plain[0] - XKB_KEY_F1) + 1, shift);
    return;
  }
  switch (sym) {
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
      events->NavigationKeyPressed(NavigationKey::kLeft, shift);
      return;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
      events->NavigationKeyPressed(NavigationKey::kRight, shift);
      return;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
      events->NavigationKeyPressed(NavigationKey::kHome, shift);
      return;
    default:
      break;
  }
  // The character the key's symbol stands for, as desktop programs take it (the
  // keypad's "+" is a "+"); keys that type none give none.
  if (const std::uint32_t code_point = xkb_keysym_to_utf32(sym); code_point != 0)
    events->Character(code_point);
}

void WaylandPlatform::Impl::RepeatInfo(int rate, int delay) {
  repeat_rate = std::max(rate, 0);
  repeat_delay = std::max(delay, 0);
  if (repeat_rate == 0) StopRepeat();
}

void WaylandPlatform::Impl::StartRepeat(std::uint32_t key, std::uint32_t time) {
  if (repeat_timer < 0) repeat_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (repeat_timer < 0) return;  // no timer: keys do not repeat, and work all the same
  // The first repeat after the delay (a zero one would disarm the timer), then one every
  // 1/rate of a second.
  const auto delay = std::chrono::milliseconds(std::max(repeat_delay, 1));
  const auto interval = std::chrono::nanoseconds(std::chrono::seconds(1)) / repeat_rate;
  const auto as_timespec = [](std::chrono::nanoseconds span) {
    return timespec{static_cast<time_t>(span.count() / 1'000'000'000),
                    static_cast<long>(span.count() % 1'000'000'000)};
  };
  const itimerspec arm{as_timespec(interval), as_timespec(delay)};
  if (timerfd_settime(repeat_timer, 0, &arm, nullptr) != 0) return;
  repeating = true;
  repeat_key = key;
  repeat_pressed_at = time;
  repeats_made = 0;
}

void WaylandPlatform::Impl::StopRepeat() {
  if (!repeating) return;
  repeating = false;
  const itimerspec disarm{};
  timerfd_settime(repeat_timer, 0, &disarm, nullptr);
}

std::uint64_t WaylandPlatform::Impl::RepeatsDue() {
  std::uint64_t due = 0;
  if (!repeating || read(repeat_timer, &due, sizeof due) != sizeof due) return 0;
  return due;
}

void WaylandPlatform::Impl::ReportRepeats() {
  // Counted while the loop did other things, reported together as the X server's
  // queued repeats would be; a stall of many seconds yields a few seconds' worth.
  const std::uint64_t due =
      std::min<std::uint64_t>(RepeatsDue(), 4 * static_cast<std::uint64_t>(repeat_rate));
  for (std::uint64_t i = 0; i < due && repeating && key_state != nullptr; ++i) {
    ReportKey(repeat_key);
    ++repeats_made;
  }
}

void WaylandPlatform::Impl::PointerAt(wl_fixed_t x, wl_fixed_t y) {
  // Surface coordinates are logical pixels; the viewer's are the buffer's.
  pointer_x = static_cast<int>(std::floor(wl_fixed_to_double(x) * buffer_scale));
  pointer_y = static_cast<int>(std::floor(wl_fixed_to_double(y) * buffer_scale));
  events->Move(pointer_x, pointer_y, buttons, ShiftCode());
}

void WaylandPlatform::Impl::PointerEntered(std::uint32_t serial, wl_fixed_t x, wl_fixed_t y) {
  pointer_serial = serial;
  ShowCursor();
  PointerAt(x, y);
}

void WaylandPlatform::Impl::ShowCursor() {
  // A surface with no cursor of its own shows none: the desktop's arrow, from its theme
  // (XCURSOR_THEME and XCURSOR_SIZE, as every toolkit reads them), at the window's scale
  // rounded up: a cursor surface takes only a whole buffer scale.
  const int scale = std::max(1, static_cast<int>(std::ceil(buffer_scale)));
  if (cursor_theme == nullptr || cursor_theme_scale != scale) {
    if (cursor_theme != nullptr) wl_cursor_theme_destroy(cursor_theme);
    const char* theme = std::getenv("XCURSOR_THEME");
    const char* size_text = std::getenv("XCURSOR_SIZE");
    const int size = size_text != nullptr && std::atoi(size_text) > 0 ? std::atoi(size_text) : 24;
    cursor_theme = wl_cursor_theme_load(theme, size * scale, shm);
    cursor_theme_scale = scale;
  }
  if (cursor_theme == nullptr) return;
  wl_cursor* arrow = wl_cursor_theme_get_cursor(cursor_theme, "left_ptr");
  if (arrow == nullptr) arrow = wl_cursor_theme_get_cursor(cursor_theme, "default");
  if (arrow == nullptr || arrow->image_count == 0) return;
  wl_cursor_image* image = arrow->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  if (cursor_surface == nullptr) cursor_surface = wl_compositor_create_surface(compositor);
  wl_surface_set_buffer_scale(cursor_surface, scale);
  wl_surface_attach(cursor_surface, buffer, 0, 0);
  wl_surface_damage_buffer(cursor_surface, 0, 0, static_cast<std::int32_t>(image->width),
                           static_cast<std::int32_t>(image->height));
  wl_surface_commit(cursor_surface);
  wl_pointer_set_cursor(pointer, pointer_serial, cursor_surface,
                        static_cast<std::int32_t>(image->hotspot_x) / scale,
                        static_cast<std::int32_t>(image->hotspot_y) / scale);
}

void WaylandPlatform::Impl::DropCursor() {
  if (cursor_surface != nullptr) wl_surface_destroy(cursor_surface);
  cursor_surface = nullptr;
  if (cursor_theme != nullptr) wl_cursor_theme_destroy(cursor_theme);
  cursor_theme = nullptr;
  cursor_theme_scale = 0;
}

void WaylandPlatform::Impl::Button(std::uint32_t time, std::uint32_t button, std::uint32_t state) {
  const int bit = ButtonBit(button);
  if (bit == 0) return;
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
    buttons |= bit;
    // Wayland counts no double-clicks: the viewer does, by the press's timestamp.
    events->Press(bit, pointer_x, pointer_y, 0, std::chrono::milliseconds(time));
  } else {
    buttons &= ~bit;
    events->Release(bit, pointer_x, pointer_y);
  }
}

void WaylandPlatform::Impl::Pump() {
  if (TerminationRequested()) events->CloseRequested();
  ReadEvents(std::chrono::milliseconds(0));
  // Input, reported as it was queued; then what the main queue left for the viewer.
  if (wl_display_dispatch_queue_pending(display, input_queue) < 0) RaiseFaults();
  // Repeats of a key still held after what was queued: a release there stopped them.
  ReportRepeats();
  if (resize_to_report) {
    resize_to_report = false;
    events->Resized(window_size.width, window_size.height, full_screen);
  }
  if (damage_pending) {
    damage_pending = false;
    events->Damaged();
  }
  if (close_requested) {
    close_requested = false;
    events->CloseRequested();
  }
  wl_display_flush(display);
  RaiseFaults();
}

}  // namespace sf
