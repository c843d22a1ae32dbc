// Windows' input messages into the shared rules, as the window procedure hands them
// over: clicks and double-clicks as Windows reports them with CS_DBLCLKS, signed
// coordinates while the capture holds, positions at a scale, characters beyond Latin-1,
// a quit kept until the pump raises it, with nothing handled after it, and input that
// arrives between pumps kept for the next.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/quit.h"
#include "window/win32/message_input.h"

namespace sf::win32 {
namespace {

struct Message {
  UINT id;
  WPARAM wparam;
  LPARAM lparam;
};

LPARAM At(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));  // as Windows packs them
}

Message Down(int x, int y) {
  return {WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)};
}
Message DoubleDown(int x, int y) {
  return {WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y)};
}
Message Up(int x, int y) {
  return {WM_LBUTTONUP, 0, At(x, y)};
}
Message Drag(int x, int y) {
  return {WM_MOUSEMOVE, MK_LBUTTON, At(x, y)};
}
Message Hover(int x, int y) {
  return {WM_MOUSEMOVE, 0, At(x, y)};
}
Message Char(WPARAM code) {
  return {WM_CHAR, code, 1};
}
Message CaptureTakenElsewhere() {
  return {WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(HWND_DESKTOP) + 1};
}

struct Outcome {
  int nm = 0;  // pointer mode after the messages
  int n = 0;
  bool quit = false;  // a Quit was kept for the pump
  double k = -1;      // -1: not checked
};

struct Case {
  const char* what;
  std::vector<Message> messages;
  Outcome expected;
};

// The window under test: a null HWND, so SetCapture does nothing; the rules are the
// ones the real window uses.
Outcome Deliver(const std::vector<Message>& messages, AnimationState& state, int scale = 1) {
  MessageInput input(state);
  input.SetScale(scale);
  for (const Message& m : messages)
    EXPECT_TRUE(input.Handle(nullptr, m.id, m.wparam, m.lparam));
  Outcome outcome{state.nm, state.n};
  try {
    input.RaisePending();
  } catch (const QuitRequested&) {
    outcome.quit = true;
  }
  outcome.k = state.k;
  return outcome;
}

TEST(message_input, messages_into_the_handlers) {
  // Client pixels: the picture is x 2..513, y 2..385; (0, 0) is the border.
  const Case cases[] = {
      {"a click on the picture enters hand-crank mode", {Down(100, 100), Up(100, 100)}, {1}},
      {"two separate clicks leave it again",
       {Down(100, 100), Up(100, 100), Down(300, 200), Up(300, 200)},
       {0}},
      {"a double-click: its first click, then quit",
       {Down(100, 100), Up(100, 100), DoubleDown(100, 100), Up(100, 100)},
       {1, 0, true}},
      {"a press held and let go on the border is no click", {Down(0, 0), Up(0, 0)}, {0}},
      {"a press dragged off the window is no click",
       {Down(100, 100), Drag(-30, 50), Up(-30, 50)},
       {0, 0, false, -32 * 14.882798 / 512 * 120 * (48 / 25.6)}},
      {"a move over the border with no button held reaches no handler",
       {Hover(1, 300), Hover(515, 300)},
       {0, 0, false, 0}},
      {"a move over the picture sets the pace", {Hover(2, 300)}, {0, 0, false, 0}},
      {"the capture taken elsewhere ends the press without a click",
       {Down(100, 100), CaptureTakenElsewhere(), Up(100, 100)},
       {0}},
      {"a command key", {Char('+')}, {0, kRunForward}},
      {"a character beyond Latin-1 does nothing", {Char('+'), Char(0x263A)}, {0, kRunForward}},
      {"a Latin-1 letter does nothing", {Char('-'), Char(0xE9)}, {0, kRunBackward}},
      {"Escape quits; nothing after it is handled", {Char(27), Char('+')}, {0, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimationState state;
    const Outcome got = Deliver(c.messages, state);
    EXPECT_EQ(got.nm, c.expected.nm);
    EXPECT_EQ(got.n, c.expected.n);
    EXPECT_EQ(got.quit, c.expected.quit);
    if (c.expected.k != -1) {
      EXPECT_NEAR(got.k, c.expected.k, 1e-3);
    }
  }
}

TEST(message_input, positions_at_a_scale_are_divided_rounding_down) {
  // Screen pixels of a window drawn at scale 2: the picture is x 4..1027, y 4..771.
  const Case cases[] = {
      {"a click on the border's screen pixels is no click", {Down(3, 3), Up(3, 3)}, {0}},
      {"a click on the picture's first screen pixel enters hand-crank mode",
       {Down(4, 4), Up(4, 4)},
       {1}},
      {"a drag left of the window rounds down, not towards zero",
       {Down(200, 200), Drag(-61, 100), Up(-61, 100)},
       {0, 0, false, -33 * 14.882798 / 512 * 120 * (48 / 25.6)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimationState state;
    const Outcome got = Deliver(c.messages, state, 2);
    EXPECT_EQ(got.nm, c.expected.nm);
    EXPECT_EQ(got.quit, c.expected.quit);
    if (c.expected.k != -1) {
      EXPECT_NEAR(got.k, c.expected.k, 1e-3);
    }
  }
}

TEST(message_input, a_close_is_a_quit_raised_only_by_the_pump) {
  AnimationState state;
  MessageInput input(state);
  input.RequestQuit();  // what WM_CLOSE and WM_ENDSESSION do inside the window procedure
  EXPECT_TRUE(input.Handle(nullptr, WM_CHAR, '+', 1));  // swallowed, not handled
  EXPECT_EQ(state.n, 0);
  EXPECT_THROW(input.RaisePending(), QuitRequested);
  EXPECT_NO_THROW(input.RaisePending());  // raised once
}

// Between pumps, input sent by another thread is kept and handled, in order, by the
// next pump; a quit among it still ends the input after it.
TEST(message_input, held_input_waits_for_the_pump) {
  AnimationState state;
  MessageInput input(state);
  input.Hold();
  for (const Message& m : {Char('-'), Down(100, 100), Up(100, 100), Char(27), Char('+')})
    EXPECT_TRUE(input.Handle(nullptr, m.id, m.wparam, m.lparam));
  EXPECT_FALSE(input.Handle(nullptr, WM_PAINT, 0, 0));  // not input: the window's, at once
  EXPECT_EQ(state.n, 0);
  EXPECT_EQ(state.nm, 0);
  EXPECT_NO_THROW(input.RaisePending());
  input.Release();
  EXPECT_EQ(state.n, kRunBackward);
  EXPECT_EQ(state.nm, 1);
  EXPECT_THROW(input.RaisePending(), QuitRequested);
  input.Release();  // kept once, handled once
  EXPECT_EQ(state.nm, 1);
}

TEST(message_input, other_messages_are_left_to_the_window) {
  AnimationState state;
  MessageInput input(state);
  for (UINT id : {WM_PAINT, WM_CLOSE, WM_KEYDOWN, WM_SETFOCUS})
    EXPECT_FALSE(input.Handle(nullptr, id, 0, 0)) << id;
}

}  // namespace
}  // namespace sf::win32
