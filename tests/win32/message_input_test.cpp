// Windows' input messages as the window procedure hands them over, into the viewer's
// events: clicks and double-clicks as Windows reports them with CS_DBLCLKS, signed
// coordinates while the capture holds, a capture lost mid-drag, characters as they
// come, the function keys, the arrows and Home with Shift as it was at the key, and
// input that arrives between pumps kept for the next, in order. What the
// events then mean (the border, the scale, a quit) is the shared viewer's, tested there.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "window/input_router.h"
#include "window/win32/message_input.h"

namespace sf::win32 {
namespace {

// Records every event as one line.
class RecordedEvents final : public PlatformEvents {
 public:
  std::vector<std::string> log;

  void Character(std::uint32_t code_point) override { Add("char", code_point); }
  void FunctionKey(int number, bool shift) override { Add(shift ? "Shift+F" : "F", number); }
  void NavigationKeyPressed(NavigationKey key, bool shift) override {
    Add(shift ? "Shift+nav" : "nav", static_cast<int>(key));
  }
  void ScreenPositionChanged(int x, int y) override { Add("at", x, y); }
  void Press(int button, int x, int y, int clicks, std::chrono::milliseconds) override {
    Add("press", button, x, y, clicks);
  }
  void Release(int button, int x, int y) override { Add("release", button, x, y); }
  void Move(int x, int y, int buttons, int shift) override { Add("move", x, y, buttons, shift); }
  void Damaged() override { Add("damaged"); }
  void CloseRequested() override { Add("close"); }
  ScreenSize ClientSizeAt(double) const override { return {516, 386}; }
  void DensityChanged(double dpi) override { Add("dpi", static_cast<long long>(dpi)); }
  void Resized(int width, int height, bool full_screen) override {
    Add("resized", width, height, full_screen ? 1 : 0);
  }
  void FullScreenSetBySystem(bool on) override { Add("full screen set", on ? 1 : 0); }

 private:
  template <class... Numbers>
  void Add(const char* what, Numbers... numbers) {
    std::string line = what;
    ((line += " " + std::to_string(numbers)), ...);
    log.push_back(line);
  }
};

struct Message {
  UINT id;
  WPARAM wparam;
  LPARAM lparam;
};

LPARAM At(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));  // as Windows packs them
}

// A key's lparam as Windows packs it: the repeat count, the scan code, whether the key
// is one of the extended ones (the arrows and Home beside the main keys, not the
// keypad's), and whether it was already down (an auto-repeat).
LPARAM Key(int scan_code, bool extended = false, bool repeat = false, int count = 1) {
  return static_cast<LPARAM>(count | (scan_code << 16) | (extended ? 1 << 24 : 0) |
                             (repeat ? 1 << 30 : 0));
}
constexpr int kLeftScan = 0x4B, kRightScan = 0x4D, kHomeScan = 0x47;

// The thread's own key state, which GetKeyState reads as of the message being handled.
void HoldShift(bool held) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = keys[VK_LSHIFT] = held ? 0x80 : 0;
  SetKeyboardState(keys);
}

TEST(message_input, messages_into_the_viewers_events) {
  struct Case {
    const char* what;
    std::vector<Message> messages;
    std::vector<std::string> events;
    bool shift_held = false;
  };
  const Case cases[] = {
      {"a click",
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(100, 90)}, {WM_LBUTTONUP, 0, At(100, 90)}},
       {"press 1 100 90 1", "release 1 100 90"}},
      {"Windows' double-click is the second press of a run",
       {{WM_LBUTTONDBLCLK, MK_LBUTTON, At(100, 90)}},
       {"press 1 100 90 2"}},
      {"the other buttons, double-clicked or not, are single presses",
       {{WM_RBUTTONDBLCLK, MK_RBUTTON, At(5, 6)}, {WM_MBUTTONDOWN, MK_MBUTTON, At(5, 6)}},
       {"press 2 5 6 1", "press 4 5 6 1"}},
      {"a drag beyond the top-left keeps its sign",
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(100, 90)},
        {WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, At(-30, -2)},
        {WM_LBUTTONUP, 0, At(-30, -2)}},
       {"press 1 100 90 1", "move -30 -2 1 1", "release 1 -30 -2"}},
      {"the capture taken elsewhere ends the press off the picture",
       {{WM_LBUTTONDOWN, MK_LBUTTON, At(100, 90)},
        {WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(HWND_DESKTOP) + 1}},
       {"press 1 100 90 1", "release 1 -1 -1"}},
      {"characters, beyond Latin-1 too: the rules choose",
       {{WM_CHAR, '+', 1}, {WM_CHAR, 0x263A, 1}, {WM_CHAR, 27, 1}},
       {"char 43", "char 9786", "char 27"}},
      {"function keys with Shift up",
       {{WM_KEYDOWN, VK_F1, Key(0x3B)}, {WM_KEYDOWN, VK_F3, Key(0x3D)}, {WM_KEYDOWN, VK_F24, 1}},
       {"F 1", "F 3", "F 24"}},
      {"function keys with Shift held", {{WM_KEYDOWN, VK_F2, Key(0x3C)}}, {"Shift+F 2"}, true},
      {"the arrows and Home, beside the main keys and on the keypad with Num Lock off",
       {{WM_KEYDOWN, VK_LEFT, Key(kLeftScan, true)},
        {WM_KEYDOWN, VK_RIGHT, Key(kRightScan, true)},
        {WM_KEYDOWN, VK_HOME, Key(kHomeScan, true)},
        {WM_KEYDOWN, VK_LEFT, Key(kLeftScan)},
        {WM_KEYDOWN, VK_RIGHT, Key(kRightScan)},
        {WM_KEYDOWN, VK_HOME, Key(kHomeScan)}},
       {"nav 0", "nav 1", "nav 2", "nav 0", "nav 1", "nav 2"}},
      {"the arrows and Home with Shift held",
       {{WM_KEYDOWN, VK_RIGHT, Key(kRightScan, true)}, {WM_KEYDOWN, VK_HOME, Key(kHomeScan)}},
       {"Shift+nav 1", "Shift+nav 2"},
       true},
      {"a held key's repeats are presses, a backed-up count of them too",
       {{WM_KEYDOWN, VK_RIGHT, Key(kRightScan, true)},
        {WM_KEYDOWN, VK_RIGHT, Key(kRightScan, true, true)},
        {WM_KEYDOWN, VK_F2, Key(0x3C, false, true, 3)}},
       {"nav 1", "nav 1", "F 2", "F 2", "F 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HoldShift(c.shift_held);
    RecordedEvents events;
    MessageInput input;
    input.Release(events);
    for (const Message& m : c.messages)
      EXPECT_TRUE(input.Handle(nullptr, m.id, m.wparam, m.lparam));
    EXPECT_EQ(events.log, c.events);
  }
}

// Between pumps, input sent by another thread is kept and handed over, in order, by
// the next pump, once.
TEST(message_input, held_input_waits_for_the_pump) {
  RecordedEvents events;
  MessageInput input;
  for (const Message& m : {Message{WM_CHAR, '-', 1}, Message{WM_LBUTTONDOWN, MK_LBUTTON, At(9, 9)},
                           Message{WM_CHAR, 27, 1}})
    EXPECT_TRUE(input.Handle(nullptr, m.id, m.wparam, m.lparam));
  EXPECT_TRUE(events.log.empty());
  input.Release(events);
  EXPECT_EQ(events.log, (std::vector<std::string>{"char 45", "press 1 9 9 1", "char 27"}));
  input.Hold();
  input.Release(events);
  EXPECT_EQ(events.log.size(), 3u);
}

// A key kept for the next pump carries Shift as it was when the key came, not as it is
// by the pump.
TEST(message_input, a_kept_key_keeps_its_shift) {
  RecordedEvents events;
  MessageInput input;
  HoldShift(true);
  EXPECT_TRUE(input.Handle(nullptr, WM_KEYDOWN, VK_F2, Key(0x3C)));
  EXPECT_TRUE(input.Handle(nullptr, WM_KEYDOWN, VK_LEFT, Key(kLeftScan, true)));
  HoldShift(false);
  EXPECT_TRUE(input.Handle(nullptr, WM_KEYDOWN, VK_RIGHT, Key(kRightScan, true)));
  input.Release(events);
  EXPECT_EQ(events.log, (std::vector<std::string>{"Shift+F 2", "Shift+nav 0", "nav 1"}));
}

TEST(message_input, other_messages_are_left_to_the_window) {
  MessageInput input;
  for (UINT id : {WM_PAINT, WM_CLOSE, WM_KEYDOWN, WM_SETFOCUS, WM_DPICHANGED})
    EXPECT_FALSE(input.Handle(nullptr, id, 0, 0)) << id;
  // Keys that type characters (TranslateMessage makes them), keys the viewer does not
  // answer, the keypad's with Num Lock on, and the system keys: F10 opens the window
  // menu and Alt with a key is Windows' own, as before.
  const Message keys[] = {{WM_KEYDOWN, 'A', Key(0x1E)},
                          {WM_KEYDOWN, VK_UP, Key(0x48, true)},
                          {WM_KEYDOWN, VK_END, Key(0x4F, true)},
                          {WM_KEYDOWN, VK_NUMPAD4, Key(kLeftScan)},
                          {WM_SYSKEYDOWN, VK_F10, Key(0x44)},
                          {WM_SYSKEYDOWN, VK_LEFT, Key(kLeftScan, true) | (1 << 29)},
                          {WM_SYSKEYDOWN, VK_F4, Key(0x3E) | (1 << 29)}};
  for (const Message& m : keys)
    EXPECT_FALSE(input.Handle(nullptr, m.id, m.wparam, m.lparam)) << m.id << " " << m.wparam;
}

}  // namespace
}  // namespace sf::win32
