// What every backend shares: which positions are the picture's, how presses become
// clicks and double-clicks, refresh pacing, and how the program's end becomes an exit
// code and a message.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "engine/quit.h"
#include "frames/builtin_frames.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/input_router.h"
#include "window/refresh_pacer.h"
#include "window/viewport.h"

namespace sf {
namespace {

using namespace std::chrono_literals;

// Picture positions run from 2 to 513 across and 2 to 385 down, so x 1 lies on the border and y
// -30 lies above the window.
constexpr ClientPoint kOnPicture{100, 100};
constexpr ClientPoint kOnBorder{1, 100};
constexpr ClientPoint kOutside{100, -30};

// The cases pin both edges on each axis: 2 and 513 or 385 are inside, while 1, 514 and 386 are
// outside.
TEST(input_router_test, only_the_visible_interior_is_the_picture) {
  struct Case {
    ClientPoint at;
    bool over;
  };
  const Case cases[] = {
      {{2, 2}, true},      {{513, 385}, true},  {{1, 2}, false},    {{2, 1}, false},
      {{514, 100}, false}, {{100, 386}, false}, {{-5, 100}, false}, {{100, 9000}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OverPicture(c.at), c.over) << c.at.x << ", " << c.at.y;
}

TEST(input_router_test, presses_and_releases_become_clicks) {
  struct Action {
    enum { kPress, kRelease } what;
    int button;
    ClientPoint at;
    // This is the run length the click counter would report for this press; a left click toggles
    // the mode only on odd runs.
    int clicks = 1;
  };
  struct Case {
    const char* what;
    std::vector<Action> actions;
    // This counts clicks that should reach the animation; only their parity shows in the state.
    int mode_toggles;
  };
  const Case cases[] = {
      {"a click on the picture",
       {{Action::kPress, kLeftButton, kOnPicture}, {Action::kRelease, kLeftButton, kOnPicture}},
       1},
      {"let go off the picture",
       {{Action::kPress, kLeftButton, kOnPicture}, {Action::kRelease, kLeftButton, kOutside}},
       0},
      {"pressed on the border",
       {{Action::kPress, kLeftButton, kOnBorder}, {Action::kRelease, kLeftButton, kOnPicture}},
       0},
      {"the other buttons",
       {{Action::kPress, kRightButton, kOnPicture},
        {Action::kRelease, kRightButton, kOnPicture},
        {Action::kPress, kMiddleButton, kOnPicture},
        {Action::kRelease, kMiddleButton, kOnPicture}},
       0},
      {"a third press in a run clicks again",
       {{Action::kPress, kLeftButton, kOnPicture, 3}, {Action::kRelease, kLeftButton, kOnPicture}},
       1},
      {"a release with no press before it", {{Action::kRelease, kLeftButton, kOnPicture}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimationState s;
    InputRouter router(s);
    for (const Action& a : c.actions) {
      if (a.what == Action::kPress) {
        router.Press(a.button, a.at, a.clicks);
      } else {
        router.Release(a.button, a.at);
      }
    }
    // nm holds the parity of the toggles, so one click leaves 1 and none or two leave 0.
    EXPECT_EQ(s.nm, c.mode_toggles % 2);
  }
}

// A press that makes a run of two quits by throwing, and the first press and release of the pair
// have already toggled the mode once.
TEST(input_router_test, the_second_press_of_a_double_click_quits_after_its_first_click) {
  AnimationState s;
  InputRouter router(s);
  router.Press(kLeftButton, kOnPicture, 1);
  router.Release(kLeftButton, kOnPicture);
  EXPECT_EQ(s.nm, 1);
  EXPECT_THROW(router.Press(kLeftButton, kOnPicture, 2), QuitRequested);
  // The throwing press does not toggle the mode again.
  EXPECT_EQ(s.nm, 1);
}

TEST(input_router_test, moves_reach_the_handler_over_the_picture_or_in_a_drag_from_it) {
  // A k of -1 marks "not touched", because any move over the picture sets it from the position.
  AnimationState s{.k = -1};
  InputRouter router(s);
  router.Move(kOnBorder, 0, 0);
  router.Move(kOutside, 0, 0);
  EXPECT_EQ(s.k, -1) << "the border and beyond are not the picture's";

  // Subtracting the two-pixel border gives picture pixel (100, 256), and the expected k is X times
  // 120 times Y, about 2.9068 × 120 × 10 ≈ 3488.
  router.Move({2 + 100, 2 + 256}, 0, 0);  // X 2.906796..., Y 10
  EXPECT_FLOAT_EQ(s.k, 100 * 14.882798f / 512 * 120 * 10);

  // A right press over the picture starts a drag, and moves keep arriving even off the picture, so
  // X goes negative and k falls below 0.
  router.Press(kRightButton, kOnPicture, 1);
  router.Move({2 - 34, 2 + 256}, kRightButton, 0);  // dragged off the left edge
  EXPECT_LT(s.k, 0);
  router.Release(kRightButton, {2 - 34, 2 + 256});
  s.k = -1;
  router.Move({2 - 60, 2 + 256}, 0, 0);
  EXPECT_EQ(s.k, -1) << "the drag ended with the release";
}

TEST(input_router_test, the_same_position_again_is_no_movement) {
  // With nm at 1, a real movement sets n to kStepAhead, so clearing n shows whether a later move
  // counted.
  AnimationState s{.nm = 1};
  InputRouter router(s);
  router.Move(kOnPicture, 0, 0);
  EXPECT_EQ(s.n, kStepAhead);
  s.n = kStandStill;
  router.Move(kOnPicture, 0, 0);  // a repeat: it would turn the crank ahead again
  EXPECT_EQ(s.n, kStandStill);
  router.Move(kOnBorder, 0, 0);
  router.Move(kOnPicture, 0, 0);  // back after leaving: a real movement, level
  EXPECT_EQ(s.n, kStepAhead);
}

// Only codes up to 0xFF are taken; a wider code is dropped whole rather than cut to its low byte.
// Escape (27) quits.
TEST(input_router_test, characters_beyond_latin1_do_nothing) {
  AnimationState s;
  InputRouter router(s);
  router.Character(0x2B);  // "+"
  EXPECT_EQ(s.n, kRunForward);
  router.Character(0x12D);  // "ĭ": 0x2D ("-") in its low byte
  router.Character(0x1002D);
  EXPECT_EQ(s.n, kRunForward);
  EXPECT_THROW(router.Character(27), QuitRequested);
}

TEST(scale_test, density_to_scale_and_screen_pixels_back_to_ours) {
  // Densities below 144 give scale 1 (including 0), 144 to 239 give 2, and 240 and above give 3.
  const std::pair<double, int> densities[] = {{96, 1},  {143.9, 1}, {144, 2}, {192, 2},
                                              {239, 2}, {240, 3},   {480, 3}, {0, 1}};
  for (const auto& [dpi, scale] : densities)
    EXPECT_EQ(ScaleForDpi(dpi), scale) << dpi << " dpi";

  struct Case {
    int x, y, scale;
    ClientPoint ours;
  };
  // Unscale divides with rounding toward minus infinity: -3/2 gives -2 and -4/3 gives -2, not -1.
  // 1031/2 gives 515, the last picture column.
  const Case cases[] = {
      {5, 7, 1, {5, 7}},   {5, 7, 2, {2, 3}},     {-1, -2, 2, {-1, -1}},
      {-3, 0, 2, {-2, 0}}, {-3, -4, 3, {-1, -2}}, {1031, 771, 2, {515, 385}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Unscale(c.x, c.y, c.scale), c.ours) << c.x << ", " << c.y << " at " << c.scale;
  }
}

TEST(click_counter_test, counts_presses_close_in_time_and_place) {
  struct Press {
    ClientPoint at;
    std::chrono::milliseconds time;
    int clicks;
  };
  // A press continues the run when it falls within 400 ms and 4 pixels of the previous one. At
  // 2051 ms the gap is 401 ms, so the count resets. A press at the same instant continues the run,
  // and an earlier time starts over.
  const std::vector<Press> presses = {
      {{10, 10}, 1000ms, 1}, {{12, 13}, 1300ms, 2},  // within 400 ms and 4 pixels
      {{12, 13}, 1650ms, 3}, {{12, 13}, 2051ms, 1},  // 401 ms later: a new run
      {{17, 13}, 2100ms, 1},                         // 5 pixels away
      {{17, 13}, 2100ms, 2}, {{17, 13}, 900ms, 1},   // a clock that went back
  };
  ClickCounter counter;
  for (const Press& p : presses)
    EXPECT_EQ(counter.Press(p.at, p.time), p.clicks) << p.time.count() << " ms";
}

TEST(refresh_pacer_test, one_slot_a_period_and_no_catching_up) {
  using T = RefreshPacer::Clock::time_point;
  // The first request gets its own time. A later one waits until a period after the last slot, but
  // a late request is served at once and the next period counts from it: 50 ms, then 60 ms.
  RefreshPacer pacer(10ms);
  const T t0{1s};
  EXPECT_EQ(pacer.NextSlot(t0), t0);
  EXPECT_EQ(pacer.NextSlot(t0 + 1ms), t0 + 10ms);   // too soon: wait for the next refresh
  EXPECT_EQ(pacer.NextSlot(t0 + 50ms), t0 + 50ms);  // late: at once, not a burst after it
  EXPECT_EQ(pacer.NextSlot(t0 + 52ms), t0 + 60ms);
}

TEST(ending_test, how_the_program_ended) {
  struct Case {
    const char* what;
    std::function<void()> program;
    int exit_code;
    std::string message;
  };
  // Quit ends with code 0 and no message. Every other ending gives 1, with "straight-four: "
  // before the error text, a fixed text for memory, or a note that the loop returned.
  const Case cases[] = {
      {"quit", [] { Quit(); }, 0, ""},
      {"a bad frame", [] { throw FrameError("Image7: damaged JPEG image"); }, 1,
       "straight-four: Image7: damaged JPEG image"},
      {"no display", [] { throw WindowError("cannot open the X display \":9\""); }, 1,
       "straight-four: cannot open the X display \":9\""},
      {"no memory", [] { throw std::bad_alloc(); }, 1, "straight-four: out of memory"},
      {"returned", [] {}, 1, "straight-four: the frame loop ended by itself"},
  };
  for (const Case& c : cases) {
    const Ending ending = RunToEnd(c.program);
    EXPECT_EQ(ending.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(ending.message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace sf
