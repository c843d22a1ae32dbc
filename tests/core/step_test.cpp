// The step rules, checked against the net effect of one pass in every state.
#include "engine/step.h"

#include <gtest/gtest.h>

namespace sf {
namespace {

// These build the four starting states: idle has n, m and mm all 0, a start-up run has only n 1, a
// forward run adds mm 1, and a reverse run adds m 1.
AnimationState Idle(int l) {
  return {.l = l};
}
AnimationState StartupRun(int l) {
  return {.l = l, .n = 1};
}
AnimationState ForwardRun(int l) {
  return {.l = l, .mm = 1, .n = 1};
}
AnimationState ReverseRun(int l) {
  return {.l = l, .m = 1, .n = 1};
}

struct RunFlags {
  int n, m, mm;
};
// These are the flags a pass can leave: n 1 with mm 1 for forward, n 1 with m 1 for reverse, and
// all 0 for idle.
constexpr RunFlags kIdle{0, 0, 0}, kForward{1, 0, 1}, kReverse{1, 1, 0};

TEST(step_test, net_effect_of_one_pass) {
  using MakeState = AnimationState (*)(int);
  const MakeState states[] = {Idle, StartupRun, ForwardRun, ReverseRun};
  const char* names[] = {"idle", "start-up run", "forward run", "reverse run"};

  struct Row {
    bool leave_command;  // false: n is left as the state has it
    int command;
    int moves[4];    // frames moved, by the state before the pass
    RunFlags after;  // for "none", the state's own flags
  };
  // With no command, idle stays put, start-up and forward runs advance 1, and a reverse run goes
  // back 1. Command -1 moves back 2 into a reverse run, and 3 moves ahead 2 into a forward run. -2
  // and 2 step once from idle or start-up but hold a running frame, leaving idle.
  const Row rows[] = {
      {false, 0, {0, +1, +1, -1}, {}},       {true, -1, {-2, -2, -2, -2}, kReverse},
      {true, 3, {+2, +2, +2, +2}, kForward}, {true, -2, {-1, -1, 0, 0}, kIdle},
      {true, 2, {+1, +1, 0, 0}, kIdle},
  };

  for (const Row& row : rows) {
    for (int i = 0; i < 4; ++i) {
      // The starting frames include both ends, 0 and 17, so each move is checked across the wrap.
      for (int from : {0, 1, 9, 16, 17}) {
        AnimationState s = states[i](from);
        const AnimationState before = s;
        // A command is written over n just before the pass. Without one, n stays as the maker set
        // it.
        if (row.leave_command) s.n = row.command;
        Step(s);
        SCOPED_TRACE(testing::Message() << "command " << (row.leave_command ? row.command : 99)
                                        << ", " << names[i] << ", l " << from);
        // l wraps modulo 18, and adding 18 brings a negative sum back into range: from 0 with -2,
        // (-2 % 18 + 18) % 18 gives 16.
        EXPECT_EQ(s.l, ((from + row.moves[i]) % 18 + 18) % 18);
        const RunFlags want =
            row.leave_command ? row.after : RunFlags{before.n, before.m, before.mm};
        EXPECT_EQ(s.n, want.n);
        EXPECT_EQ(s.m, want.m);
        EXPECT_EQ(s.mm, want.mm);
      }
    }
  }
}

TEST(step_test, sequences_from_a_state) {
  struct Case {
    const char* what;
    AnimationState start;
    int command;              // left before the first pass; 99 for none
    std::vector<int> frames;  // l after each pass
  };
  const Case cases[] = {
      {"start-up run counts through the turn and wraps",
       StartupRun(0),
       99,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 1}},
      {"'/' from idle at 0 steps back to 17 and stays", Idle(0), -2, {17, 17}},
      {"'*' from idle at 0 steps ahead to 1 and stays", Idle(0), 2, {1, 1}},
      {"'+' from idle at 17 wraps 17 + 1 + 1 to 1, then runs", Idle(17), 3, {1, 2, 3}},
      {"'-' from idle at 1 wraps 1 - 2 to 17, then runs back", Idle(1), -1, {17, 16, 15}},
      {"a stop in a forward run holds the frame reached", ForwardRun(4), -2, {4, 4}},
      {"restored n 3 with mm 0 starts a run like '+'", {.l = 5, .n = 3}, 99, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimationState s = c.start;
    // 99 is the marker for no command, so n stays as the start state set it.
    if (c.command != 99) s.n = c.command;
    std::vector<int> seen;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      Step(s);
      seen.push_back(s.l);
    }
    EXPECT_EQ(seen, c.frames);
  }
}

// A second -2 or 2 in a forward run: the first holds frame 8 and goes idle, and the same key again
// steps from there to 7 or 9, with n back at 0.
TEST(step_test, same_stop_key_again_steps_once_more) {
  for (int key : {-2, 2}) {
    AnimationState s = ForwardRun(8);
    s.n = key;
    Step(s);
    EXPECT_EQ(s.l, 8);
    s.n = key;
    Step(s);
    EXPECT_EQ(s.l, key == 2 ? 9 : 7);
    EXPECT_EQ(s.n, 0);
  }
}

}  // namespace
}  // namespace sf
