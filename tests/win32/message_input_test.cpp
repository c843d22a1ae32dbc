// Windows' input messages as the window procedure hands them over, into the viewer's
// events: clicks and double-clicks as Windows reports them with CS_DBLCLKS, signed
// coordinates while the capture holds, a capture lost mid-drag, characters as they
// come, and input that arrives between pumps kept for the next, in order. What the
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

TEST(message_input, messages_into_the_viewers_events) {
  struct Case {
    const char* what;
    std::vector<Message> messages;
    std::vector<std::string> events;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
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

TEST(message_input, other_messages_are_left_to_the_window) {
  MessageInput input;
  for (UINT id : {WM_PAINT, WM_CLOSE, WM_KEYDOWN, WM_SETFOCUS, WM_DPICHANGED})
    EXPECT_FALSE(input.Handle(nullptr, id, 0, 0)) << id;
}

}  // namespace
}  // namespace sf::win32
