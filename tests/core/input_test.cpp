// The keyboard and pointer handlers: what each leaves in the animation state.
#include <gtest/gtest.h>

#include "engine/quit.h"
#include "engine/step.h"
#include "input/keyboard.h"
#include "input/pointer.h"
#include "window/viewport.h"

namespace sf {
namespace {

constexpr int kUnchanged = 99;  // a value no handler writes, so a write shows

TEST(keyboard_test, every_code_in_the_character_set) {
  for (int code = 0; code < 256; ++code) {
    if (code == 27) continue;
    AnimationState s{.n = kUnchanged};
    Picture1_KeyPress(s, code);
    int expected = kUnchanged;
    switch (code) {
      case '-':
        expected = -1;
        break;
      case '+':
      case ',':
        expected = 3;
        break;
      case '/':
        expected = -2;
        break;
      case '*':
      case ' ':
      case '.':
        expected = 2;
        break;
    }
    EXPECT_EQ(s.n, expected) << "code " << code;
    EXPECT_EQ(s.l, 0);
    EXPECT_EQ(s.k, 0);
  }
}

TEST(keyboard_test, escape_quits_before_touching_the_state) {
  AnimationState s{.n = kUnchanged};
  EXPECT_THROW(Picture1_KeyPress(s, 27), QuitRequested);
  EXPECT_EQ(s.n, kUnchanged);
}

TEST(keyboard_test, only_the_last_command_before_a_pass_acts) {
  AnimationState s{.l = 5};
  Picture1_KeyPress(s, '+');
  Picture1_KeyPress(s, 'a');  // not a command: leaves the "+"
  EXPECT_EQ(s.n, 3);
  Picture1_KeyPress(s, '-');
  Step(s);
  EXPECT_EQ(s.l, 3);  // "-" alone: two back
  EXPECT_EQ(s.m, 1);
}

TEST(pointer_test, click_saves_and_restores_the_run_state) {
  AnimationState s{.k = 1234, .l = 7, .m = 1, .n = 1};
  Picture1_Click(s);
  EXPECT_EQ(s.nm, 1);
  EXPECT_EQ(s.n1, 1);
  EXPECT_EQ(s.m1, 1);
  EXPECT_EQ(s.mm1, 0);

  Picture1_MouseMove(s, 0, 0, 2.0f, 3.0f);  // hand-crank: stops the run
  Step(s);
  EXPECT_EQ(s.l, 7);
  EXPECT_EQ(s.m, 0);

  Picture1_Click(s);
  EXPECT_EQ(s.nm, 0);
  EXPECT_EQ(s.n, 1);  // the reverse run resumes
  EXPECT_EQ(s.m, 1);
  EXPECT_EQ(s.mm, 0);
  EXPECT_EQ(s.k, 10000);   // the pace is not restored
  EXPECT_EQ(s.yyy, 3.0f);  // and the last hand-crank Y stays for next time
}

TEST(pointer_test, click_without_movement_changes_nothing) {
  const AnimationState before{.k = 26.5, .l = 3, .mm = 1, .n = 3};
  AnimationState s = before;
  Picture1_Click(s);
  Picture1_Click(s);
  EXPECT_EQ(s.n, before.n);
  EXPECT_EQ(s.m, before.m);
  EXPECT_EQ(s.mm, before.mm);
  EXPECT_EQ(s.k, before.k);
  EXPECT_EQ(s.nm, 0);
}

TEST(pointer_test, hand_crank_moves) {
  struct Case {
    float yyy, y;
    int n;
  };
  const Case cases[] = {
      {0.0f, 5.0f, 2},    // first move after start: any Y counts as down
      {5.0f, 5.0f, 2},    // level
      {5.0f, 4.96f, -2},  // up
      {5.0f, 9.0f, 2},    // down
      {0.0f, -1.0f, -2},  // dragged above the picture
  };
  for (const Case& c : cases) {
    AnimationState s{.k = 7, .n = kUnchanged, .nm = 1, .yyy = c.yyy};
    Picture1_MouseMove(s, 1, 0, 3.0f, c.y);
    EXPECT_EQ(s.n, c.n) << c.yyy << " -> " << c.y;
    EXPECT_EQ(s.k, 10000);
    EXPECT_EQ(s.yyy, c.y);
  }
}

TEST(pointer_test, speed_mode_sets_only_the_pace) {
  struct Case {
    int px, py;
    double k;
  };
  const Case cases[] = {
      {0, 200, 0},                     // left edge: the fastest
      {300, 0, 0},                     // top edge
      {511, 383, 26667.087890625},     // bottom-right pixel
      {1, 21, 2.861377716064453},      // a float product would round twice, to 2.8613779...
      {-40, 100, -545.0243530273438},  // dragged left of the picture: no counts
      {-40, -100, 545.0243530273438},  // beyond the top-left corner: positive again
  };
  for (const Case& c : cases) {
    const ViewportPoint p = ToViewport(c.px, c.py);
    AnimationState s{.l = 4, .n = 1, .yyy = 2.0f};
    Picture1_MouseMove(s, 0, 0, p.x, p.y);
    EXPECT_EQ(s.k, c.k) << c.px << ", " << c.py;
    EXPECT_EQ(s.n, 1);
    EXPECT_EQ(s.l, 4);
    EXPECT_EQ(s.yyy, 2.0f);
  }
}

TEST(pointer_test, double_click_quits) {
  EXPECT_THROW(Picture1_DblClick(), QuitRequested);
}

}  // namespace
}  // namespace sf
