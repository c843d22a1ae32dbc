// Start-up and the frame loop, driven through a scripted window: what is shown, in
// which order, and what input during loading leaves behind.
#include "engine/form_activate.h"

#include <gtest/gtest.h>

#include "engine/quit.h"
#include "fake_clock.h"
#include "scripted_window.h"

namespace sf {
namespace {

constexpr int kLoadPumps = 17;  // one after each of Image2 to Image18

// Runs start-up and the loop until the script quits; returns whether Quit ended it.
bool RunUntilQuit(AnimationState& s, ScriptedWindow& window, FakeClock* clock = nullptr) {
  FakeClock own;
  try {
    Form_Activate(s, window, clock != nullptr ? *clock : own);
  } catch (const QuitRequested&) {
    return true;
  }
  return false;
}

TEST(form_activate_test, loads_in_order_then_runs_frame_by_frame) {
  AnimationState s;
  ScriptedWindow window(s);
  window.At(kLoadPumps + 19, {Key(kEscape)});
  FakeClock clock;
  ASSERT_TRUE(RunUntilQuit(s, window, &clock));

  std::vector<std::string> expected = {"H1", "S0"};
  for (int holder = 2; holder <= 18; ++holder) {
    expected.push_back("H" + std::to_string(holder));
    expected.push_back("P");
  }
  for (int pass = 1; pass <= 19; ++pass) {
    expected.push_back("S" + std::to_string(pass % 18));
    expected.push_back("P");
  }
  EXPECT_EQ(window.log, expected);
  EXPECT_EQ(s.k, 1000000);
  // Each pass waits out the start-up pace: a million and one counts.
  EXPECT_EQ(clock.waits, std::vector<std::chrono::nanoseconds>(19, 1000001 * kCountDuration));
}

TEST(form_activate_test, keys_during_loading_are_overwritten) {
  AnimationState s;
  ScriptedWindow window(s);
  window.At(5, {Key('-')});
  window.At(9, {Key('/')});
  window.At(kLoadPumps + 3, {Key(kEscape)});
  ASSERT_TRUE(RunUntilQuit(s, window));
  EXPECT_EQ(window.shown, (std::vector<int>{0, 1, 2, 3}));
}

TEST(form_activate_test, clicks_during_loading_keep_the_mode_and_its_copies) {
  struct Case {
    const char* what;
    std::map<int, std::vector<Event>> loading;
    int nm, n1;
    std::vector<int> shown_after_loading;  // three passes
  };
  const Case cases[] = {
      {"one click: hand-crank mode, copies all 0", {{4, {Click()}}}, 1, 0, {1, 2, 3}},
      {"a key, then one click: n1 holds the key's code",
       {{2, {Key('+')}}, {4, {Click()}}},
       1,
       3,
       {1, 2, 3}},
      {"three clicks: the last one saved the start",
       {{3, {Click(), Click()}}, {6, {Click()}}},
       1,
       0,
       {1, 2, 3}},
      {"two clicks: speed mode, the start-up run",
       {{3, {Click()}}, {6, {Click()}}},
       0,
       0,
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimationState s;
    ScriptedWindow window(s);
    for (const auto& [pump, events] : c.loading)
      window.At(pump, events);
    window.At(kLoadPumps + 3, {Key(kEscape)});
    ASSERT_TRUE(RunUntilQuit(s, window));
    EXPECT_EQ(s.nm, c.nm);
    EXPECT_EQ(s.n1, c.n1);
    EXPECT_EQ(s.mm1, 0);
    EXPECT_EQ(s.m1, 0);
    EXPECT_EQ(std::vector<int>(window.shown.begin() + 1, window.shown.end()),
              c.shown_after_loading);
  }
}

TEST(form_activate_test, hand_crank_after_a_click_in_loading_and_restore_after) {
  AnimationState s;
  ScriptedWindow window(s);
  window.At(4, {Click()});
  window.At(kLoadPumps + 1, {Move(3, 2)});  // Y 2 against yyy 0: down, one ahead
  window.At(kLoadPumps + 2, {Move(3, 1)});  // up: one back
  window.At(kLoadPumps + 3, {Click()});     // back to speed mode: all saved as 0, idle
  window.At(kLoadPumps + 6, {Key(kEscape)});
  ASSERT_TRUE(RunUntilQuit(s, window));
  // Pass 1 runs on from start-up; then +1, -1, and the restored idle engine stands.
  EXPECT_EQ(window.shown, (std::vector<int>{0, 1, 2, 1, 1, 1, 1}));
  EXPECT_EQ(s.k, 10000);  // the pace is not restored
}

TEST(form_activate_test, escape_during_loading_ends_at_once) {
  AnimationState s;
  ScriptedWindow window(s);
  window.At(3, {Key(kEscape), Key('+')});
  FakeClock clock;
  ASSERT_TRUE(RunUntilQuit(s, window, &clock));
  EXPECT_EQ(window.log, (std::vector<std::string>{"H1", "S0", "H2", "P", "H3", "P", "H4", "P"}));
  EXPECT_TRUE(clock.waits.empty());
  EXPECT_EQ(s.n, 0);
}

TEST(form_activate_test, quit_stops_the_rest_of_its_pump) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    int handled;  // events whose handler returned before the end
  };
  const Case cases[] = {
      {"escape", {Key('+'), Key(kEscape), Key('-'), Click()}, 1},
      {"double-click", {Click(), DoubleClick(), Key('-')}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimationState s;
    ScriptedWindow window(s);
    window.At(kLoadPumps + 2, c.events);
    ASSERT_TRUE(RunUntilQuit(s, window));
    EXPECT_EQ(window.dispatched, c.handled);
    EXPECT_EQ(window.pumps, kLoadPumps + 2);
    EXPECT_EQ(window.shown.size(), 3u);  // frame 0 and two passes: nothing after the quit
    EXPECT_NE(s.n, -1);
  }
}

}  // namespace
}  // namespace sf
