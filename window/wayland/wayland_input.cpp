// The seat's keyboard and pointer into the viewer's events. Their objects live on the
// input queue, dispatched only from the pump, so each listener below may report to the
// viewer at once. Keys go through xkbcommon with the keymap the compositor sends, so
// that a character is what the user's layout types; the pointer keeps reporting a drag
// beyond the window, as the compositor's implicit grab sends it.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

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
  static void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                  std::uint32_t state) {
    Of(data).Key(key, state);
  }
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    Of(data).Modifiers(depressed, latched, locked, group);
  }
  static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
};
const wl_keyboard_listener kKeyboardListener = {
    KeyboardEvents::Keymap, KeyboardEvents::Enter,     KeyboardEvents::Leave,
    KeyboardEvents::Key,    KeyboardEvents::Modifiers, KeyboardEvents::RepeatInfo};

struct PointerEvents {
  // libdecor's title bar is made of surfaces of ours too: the pointer over it is not
  // over the picture.
  static void Enter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
    Of(data).pointer_off_window = surface != Of(data).surface;
    if (!Of(data).pointer_off_window) Of(data).PointerAt(x, y);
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

void WaylandPlatform::Impl::Key(std::uint32_t key, std::uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED || key_state == nullptr) return;
  // Wayland's key codes are the kernel's; xkb's are 8 higher, as X's always were.
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(key_state, key + 8);
  const bool shift = (ShiftCode() & kShiftKey) != 0;
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) {
    events->FunctionKey(static_cast<int>(sym - XKB_KEY_F1) + 1, shift);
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

void WaylandPlatform::Impl::PointerAt(wl_fixed_t x, wl_fixed_t y) {
  // Surface coordinates are logical pixels; the viewer's are the buffer's.
  pointer_x = static_cast<int>(std::floor(wl_fixed_to_double(x) * buffer_scale));
  pointer_y = static_cast<int>(std::floor(wl_fixed_to_double(y) * buffer_scale));
  events->Move(pointer_x, pointer_y, buttons, ShiftCode());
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
  if (resize_to_report) {
    resize_to_report = false;
    events->Resized(canvas.width, canvas.height, full_screen);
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
