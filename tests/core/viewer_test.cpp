// The shared viewer over a recording platform: what it decides for every system (the
// scale, the paint order, the frame cache, pacing, a Quit from inside a pump, the
// program's flow) without a window system.
#include "window/viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "engine/quit.h"
#include "input/keyboard.h"
#include "recording_platform.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/viewport.h"

namespace sf {
namespace {

TEST(viewer_test, scale_from_the_option_or_the_density_that_fits) {
  struct Case {
    std::optional<int> option;
    double dpi;
    std::optional<ScreenRoom> room;
    bool can_scale;
    int scale;
  };
  const Case cases[] = {
      {std::nullopt, 96, std::nullopt, true, 1},
      {std::nullopt, 192, std::nullopt, true, 2},
      {std::nullopt, 288, ScreenRoom{{2000, 1200}, {}}, true, 3},
      {std::nullopt, 288, ScreenRoom{{1300, 900}, {}}, true, 2},  // 3 would not fit; 2 does
      {std::nullopt, 192, ScreenRoom{{800, 560}, {}}, true, 1},  // an 800 x 600 screen with a panel
      {std::nullopt, 192, ScreenRoom{{1032, 772}, {}}, true, 2},  // exactly fits
      {std::nullopt, 192, std::nullopt, false, 1},   // cannot scale: plain pixels, silently
      {4, 96, ScreenRoom{{800, 560}, {}}, true, 4},  // asked for: obeyed as asked
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    FakeClock clock;
    platform.dpi = c.dpi;
    platform.room = c.room;
    if (!c.can_scale) platform.cannot_scale = "no RENDER";
    AnimationState state;
    Viewer viewer(platform, clock, state, {.scale = c.option});
    EXPECT_EQ(viewer.scale(), c.scale) << c.dpi << " dpi";
    EXPECT_EQ(platform.log.at(0), "open " + std::to_string(kClientWidth * c.scale) + "x" +
                                      std::to_string(kClientHeight * c.scale));
    EXPECT_EQ(platform.title, kWindowTitle);
  }
}

TEST(viewer_test, a_scale_asked_for_that_cannot_be_drawn_is_an_error_naming_why) {
  RecordingPlatform platform;
  FakeClock clock;
  platform.cannot_scale = "cannot open libXrender.so.1: no such file";
  AnimationState state;
  try {
    Viewer viewer(platform, clock, state, {.scale = 2});
    FAIL() << "opened";
  } catch (const WindowError& error) {
    EXPECT_STREQ(error.what(), "cannot open libXrender.so.1: no such file; try --scale 1");
  }
  EXPECT_TRUE(platform.log.empty()) << "no window";
}

TEST(viewer_test, frames_are_taken_once_in_their_mode_and_dropped_with_the_viewer) {
  RecordingPlatform platform;
  FakeClock clock;
  {
    AnimationState state;
    Viewer viewer(platform, clock, state, {.scale = std::nullopt, .stereo = StereoMode::kLeft});
    const Picture& first = viewer.HolderPicture(7);
    EXPECT_EQ(&viewer.HolderPicture(7), &first);
    EXPECT_EQ(first.holder, 7);
    EXPECT_EQ(platform.taken, 1);
    // The left eye's view alone is centred on black: its first pixel is black.
    EXPECT_EQ(platform.first_pixels.at(0), 0u);
  }
  EXPECT_EQ(platform.dropped, 1);
}

TEST(viewer_test, paints_the_border_then_the_frame_and_skips_a_same_frame_redraw) {
  RecordingPlatform platform;
  FakeClock clock;
  AnimationState state;
  Viewer viewer(platform, clock, state, {.scale = 2});
  const Picture& one = viewer.HolderPicture(1);
  const Picture& two = viewer.HolderPicture(2);

  std::size_t mark = platform.log.size();
  viewer.ShowFrame(one);  // the first: painted whole once the window is visible
  std::vector<std::string> first = From(platform.log, mark);
  ASSERT_EQ(first.size(), 9u);
  EXPECT_EQ(first[0], "visible");
  EXPECT_EQ(first[1], "fill 808080 0,0 1030x2");  // the border lines, at the scale
  EXPECT_EQ(first[7], "draw 101 at 4,4 x2");
  EXPECT_EQ(first[8], "flush");

  mark = platform.log.size();
  viewer.ShowFrame(two);
  viewer.ShowFrame(two);
  viewer.ShowFrame(one);
  EXPECT_EQ(From(platform.log, mark),
            (std::vector<std::string>{"present 102 at 4,4 x2", "flush",  // no refresh to wait for
                                      "await refresh", "request refresh", "flush",  // same frame
                                      "await refresh", "present 101 at 4,4 x2", "flush"}));

  // An exposure paints it all again, with the frame shown now.
  platform.at_pump[1] = [](PlatformEvents& events) { events.Damaged(); };
  mark = platform.log.size();
  viewer.PumpEvents();
  const std::vector<std::string> repaint = From(platform.log, mark);
  ASSERT_EQ(repaint.size(), 8u);
  EXPECT_EQ(repaint[7], "draw 101 at 4,4 x2");
}

TEST(viewer_test, without_refreshes_of_its_own_a_platform_is_paced_by_the_clock) {
  RecordingPlatform platform;
  FakeClock clock;
  platform.knows_refreshes = false;
  AnimationState state;
  Viewer viewer(platform, clock, state, {});
  const Picture& one = viewer.HolderPicture(1);
  const Picture& two = viewer.HolderPicture(2);
  viewer.ShowFrame(one);
  const std::size_t mark = platform.log.size();
  clock.waits.clear();
  for (int pass = 0; pass < 4; ++pass)
    viewer.ShowFrame(pass % 2 == 0 ? two : one);
  viewer.ShowFrame(one);  // the same: nothing drawn, the slot still waited for
  EXPECT_EQ(std::count(platform.log.begin() + static_cast<std::ptrdiff_t>(mark), platform.log.end(),
                       std::string("flush")),
            5);
  EXPECT_EQ(
      std::count_if(platform.log.begin() + static_cast<std::ptrdiff_t>(mark), platform.log.end(),
                    [](const std::string& line) { return line.starts_with("present"); }),
      4);
  EXPECT_EQ(clock.waits.size(), 5u);
}

TEST(viewer_test, a_quit_inside_a_pump_ends_it_after_the_pump_and_no_handler_runs_after) {
  RecordingPlatform platform;
  FakeClock clock;
  AnimationState state;
  Viewer viewer(platform, clock, state, {});
  platform.at_pump[1] = [](PlatformEvents& events) {
    events.Character('+');
    events.Character(27);  // Escape
    events.Character('-');
  };
  EXPECT_THROW(viewer.PumpEvents(), QuitRequested);
  EXPECT_EQ(state.n, kRunForward) << "the key after Escape was never handled";

  platform.at_pump[2] = [](PlatformEvents& events) { events.CloseRequested(); };
  EXPECT_THROW(viewer.PumpEvents(), QuitRequested);
}

TEST(viewer_test, pointer_positions_are_divided_by_the_scale_and_clicks_counted) {
  RecordingPlatform platform;
  FakeClock clock;
  AnimationState state;
  Viewer viewer(platform, clock, state, {.scale = 3});
  using std::chrono::milliseconds;
  platform.at_pump[1] = [](PlatformEvents& events) {
    // A click in the interior enters hand-crank mode; a move then cranks by pixel rows
    // of the picture, not of the screen.
    events.Press(kLeftButton, 3 * 100, 3 * 100, 0, milliseconds(1000));
    events.Release(kLeftButton, 3 * 100, 3 * 100);
    events.Move(3 * 100 + 2, 3 * 100 + 2, 0, 0);  // still picture pixel 100
    events.Move(3 * 100, 3 * 99, 0, 0);           // up one picture pixel
  };
  viewer.PumpEvents();
  EXPECT_EQ(state.nm, 1);
  EXPECT_EQ(state.n, kStepBack);
  EXPECT_FLOAT_EQ(state.yyy, (99 - kInteriorTop) / 25.6f);

  // Two presses within the desktop's time and distance are a double-click: it quits.
  platform.at_pump[2] = [](PlatformEvents& events) {
    events.Press(kLeftButton, 600, 600, 0, milliseconds(5000));
    events.Release(kLeftButton, 600, 600);
    events.Press(kLeftButton, 603, 600, 0, milliseconds(5300));
  };
  EXPECT_THROW(viewer.PumpEvents(), QuitRequested);
}

TEST(viewer_test, the_desktops_double_click_distance_is_rounded_up_to_picture_pixels) {
  // 7 window pixels at scale 2 are 3.5 of the picture's: 4 still pair, 5 do not.
  for (const auto& [second_apart, quits] : {std::pair{8, true}, std::pair{10, false}}) {
    const int apart = second_apart;  // a lambda may not capture a structured binding
    RecordingPlatform platform;
    FakeClock clock;
    platform.double_clicks.distance = 7;
    AnimationState state;
    Viewer viewer(platform, clock, state, {.scale = 2});
    platform.at_pump[1] = [apart](PlatformEvents& events) {
      using std::chrono::milliseconds;
      events.Press(kLeftButton, 400, 400, 0, milliseconds(1000));
      events.Release(kLeftButton, 400, 400);
      events.Press(kLeftButton, 400 + apart, 400, 0, milliseconds(1100));
    };
    if (quits) {
      EXPECT_THROW(viewer.PumpEvents(), QuitRequested) << apart;
    } else {
      EXPECT_NO_THROW(viewer.PumpEvents()) << apart;
    }
  }
}

TEST(viewer_test, the_program_flow_tells_help_version_and_bad_options) {
  struct Case {
    std::vector<std::string_view> args;
    bool proportional;
    int exit_code;
    System::Message kind;
    std::string text;
  };
  const Case cases[] = {
      {{"--help"}, false, 0, System::Message::kInformation, HelpText(HelpLayout::kTerminal)},
      {{"-h"}, true, 0, System::Message::kInformation, HelpText(HelpLayout::kProportional)},
      {{"-V"}, false, 0, System::Message::kInformation, VersionText()},
      {{"--scale", "0"},
       false,
       kExitUsage,
       System::Message::kError,
       "straight-four: --scale takes a whole number from 1 to 8, not \"0\"\n"
       "Try 'straight-four --help'."},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    RecordingSystem system;
    system.proportional = c.proportional;
    EXPECT_EQ(RunViewer(platform, system, c.args), c.exit_code);
    ASSERT_EQ(system.told.size(), 1u);
    EXPECT_EQ(system.told[0].first, c.kind);
    EXPECT_EQ(system.told[0].second, c.text);
    EXPECT_EQ(platform.connects, 0) << "no window system asked for";
    EXPECT_TRUE(platform.log.empty()) << "no window";
  }

  // A run that quits says nothing and ends with 0; one that fails says why, once.
  RecordingPlatform quits;
  RecordingSystem quits_system;
  quits.at_pump[1] = [](PlatformEvents& events) { events.Character(27); };
  EXPECT_EQ(RunViewer(quits, quits_system, {}), kExitQuit);
  EXPECT_TRUE(quits_system.told.empty());
  EXPECT_EQ(quits.dropped, 2) << "Image1 and Image2 were taken, and are given back";
}

TEST(viewer_test, a_run_that_cannot_start_says_why_once_and_fails) {
  struct Case {
    const char* what;
    std::optional<std::string> no_window_system;
    std::vector<std::string_view> args;
    std::string told;
  };
  const Case cases[] = {
      // Told as such, even where the scale asked for could not be drawn either.
      {"no window system",
       "cannot open the X display (DISPLAY is not set)",
       {"--scale=2"},
       "straight-four: cannot open the X display (DISPLAY is not set)"},
      {"a scale that cannot be drawn",
       std::nullopt,
       {"--scale=2"},
       "straight-four: the X display cannot scale pictures (no RENDER extension); try "
       "--scale 1"},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    RecordingSystem system;
    platform.no_window_system = c.no_window_system;
    platform.cannot_scale = "the X display cannot scale pictures (no RENDER extension)";
    EXPECT_EQ(RunViewer(platform, system, c.args), kExitFailure) << c.what;
    EXPECT_EQ(platform.connects, 1) << c.what;
    EXPECT_TRUE(platform.log.empty()) << c.what << ": no window";
    ASSERT_EQ(system.told.size(), 1u) << c.what;
    EXPECT_EQ(system.told[0].first, System::Message::kError) << c.what;
    EXPECT_EQ(system.told[0].second, c.told) << c.what;
  }
}

}  // namespace
}  // namespace sf

namespace sf {
namespace {

TEST(viewer_test, full_screen_takes_the_largest_whole_scale_centred) {
  struct Case {
    ScreenSize screen;
    Layout layout;
  };
  const Case cases[] = {
      {{1920, 1080}, {2, (1920 - 1024) / 2 - 4, (1080 - 768) / 2 - 4}},
      {{3840, 2160}, {5, (3840 - 2560) / 2 - 10, (2160 - 1920) / 2 - 10}},
      {{1024, 768}, {2, -4, -4}},  // exactly the picture: no room for the border
      {{800, 600}, {1, (800 - 512) / 2 - 2, (600 - 384) / 2 - 2}},
  };
  for (const Case& c : cases) {
    const Layout got = FullScreenLayout(c.screen);
    EXPECT_EQ(got.scale, c.layout.scale) << c.screen.width;
    EXPECT_EQ(got.left, c.layout.left) << c.screen.width;
    EXPECT_EQ(got.top, c.layout.top) << c.screen.width;
  }
}

// A system that can make a built-in frame a picture straight from its JPEG is asked only
// for a frame shown just as it is built in; any change the program makes to it (another
// mode, the views exchanged or moved, the panel over it) goes through its own pixels.
TEST(viewer_test, a_frame_is_taken_as_built_in_only_where_nothing_changes_it) {
  struct Case {
    const char* what;
    ViewerOptions options;
    bool panel;
    bool as_built_in;
  };
  const Case cases[] = {
      {"cross-eyed", {}, false, true},
      {"at scale 3", {.scale = 3}, false, true},
      {"the views exchanged", {.swap = true}, false, false},
      {"the views moved", {.convergence = 2}, false, false},
      {"anaglyph", {.stereo = StereoMode::kAnaglyph}, false, false},
      {"the panel over it", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingPlatform platform;
    platform.takes_builtin_frames = true;
    FakeClock clock;
    AnimationState state;
    Viewer viewer(platform, clock, state, c.options);
    const Picture& one = viewer.HolderPicture(1);
    if (c.panel) {
      viewer.ShowFrame(one);
      platform.at_pump[1] = [](PlatformEvents& events) {
        events.FunctionKey(kKeysPanelKey, false);
      };
      viewer.PumpEvents();
      ASSERT_TRUE(viewer.panel_shown());
      const Picture& two = viewer.HolderPicture(2);  // kept as built in, for later
      const int before = platform.taken_builtin, made_before = platform.taken;
      viewer.ShowFrame(two);
      EXPECT_EQ(platform.taken_builtin, before);
      EXPECT_EQ(platform.taken, made_before + 1);  // the panel drawn into the program's own
      continue;
    }
    viewer.ShowFrame(one);
    EXPECT_EQ(platform.taken_builtin, c.as_built_in ? 1 : 0);
    EXPECT_EQ(platform.taken, c.as_built_in ? 0 : 1);
  }
}

TEST(viewer_test, function_keys_show_the_panel_switch_the_mode_and_fill_the_screen) {
  RecordingPlatform platform;
  FakeClock clock;
  AnimationState state;
  Viewer viewer(platform, clock, state, {});
  const Picture& one = viewer.HolderPicture(1);
  viewer.ShowFrame(one);
  const int taken = platform.taken;

  // F1: the frame with the panel over it; a command key acts and takes it away.
  platform.at_pump[1] = [](PlatformEvents& events) { events.FunctionKey(kKeysPanelKey, false); };
  viewer.PumpEvents();
  EXPECT_TRUE(viewer.panel_shown());
  EXPECT_EQ(platform.taken, taken + 1);
  platform.at_pump[2] = [](PlatformEvents& events) { events.Character('+'); };
  viewer.PumpEvents();
  EXPECT_FALSE(viewer.panel_shown());
  EXPECT_EQ(state.n, kRunForward);

  // F2 goes through every mode in their order and comes back to cross-eyed; Shift+F2
  // goes back. A frame is put into the new mode once, when next shown.
  std::vector<StereoMode> modes;
  const int count = static_cast<int>(StereoModes().size());
  for (int i = 0; i < count; ++i) {
    platform.at_pump[3 + i] = [](PlatformEvents& events) {
      events.FunctionKey(kNextStereoKey, false);
    };
    viewer.PumpEvents();
    modes.push_back(viewer.stereo());
  }
  std::vector<StereoMode> in_order;
  for (std::size_t i = 1; i <= StereoModes().size(); ++i)
    in_order.push_back(StereoModes()[i % StereoModes().size()].mode);
  EXPECT_EQ(modes, in_order);
  platform.at_pump[3 + count] = [](PlatformEvents& events) {
    events.FunctionKey(kNextStereoKey, true);
    events.FunctionKey(kNextStereoKey, true);
    events.FunctionKey(kNextStereoKey, false);
  };
  viewer.PumpEvents();
  EXPECT_EQ(viewer.stereo(), StereoModes().back().mode) << "one back from cross, round the end";
  platform.at_pump[4 + count] = [](PlatformEvents& events) {
    events.FunctionKey(kNextStereoKey, false);
  };
  viewer.PumpEvents();
  ASSERT_EQ(viewer.stereo(), StereoMode::kCross);
  const int before = platform.taken;
  viewer.ShowFrame(one);
  viewer.ShowFrame(one);
  EXPECT_EQ(platform.taken, before) << "the last repaint already made it";

  // F11 asks the platform; the viewer lays out once the platform says it is done. The
  // pointer then reaches the rules in the picture's own pixels.
  platform.at_pump[5 + count] = [](PlatformEvents& events) {
    events.FunctionKey(kFullScreenKey, false);
  };
  viewer.PumpEvents();
  EXPECT_EQ(platform.log.back(), "full screen");
  platform.at_pump[6 + count] = [](PlatformEvents& events) {
    events.Resized(1920, 1080, true);
    // The picture's top-left pixel in full screen is (448, 156) at scale 2.
    events.Press(kLeftButton, 448, 156, 1, std::chrono::milliseconds(0));
    events.Release(kLeftButton, 449, 157);
  };
  const std::size_t mark = platform.log.size();
  viewer.PumpEvents();
  EXPECT_EQ(viewer.scale(), 2);
  EXPECT_EQ(state.nm, 1) << "a click on the picture";
  EXPECT_NE(std::find(platform.log.begin() + static_cast<std::ptrdiff_t>(mark), platform.log.end(),
                      "fill 000000 0,0 1920x156"),
            platform.log.end());
  EXPECT_NE(
      std::find_if(platform.log.begin() + static_cast<std::ptrdiff_t>(mark), platform.log.end(),
                   [](const std::string& line) { return line.ends_with(" at 448,156 x2"); }),
      platform.log.end());

  // The window manager ends full screen: the window's own size and scale again.
  platform.at_pump[7 + count] = [](PlatformEvents& events) { events.Resized(516, 386, false); };
  viewer.PumpEvents();
  EXPECT_EQ(viewer.scale(), 1);
}

TEST(viewer_test, exactly_the_characters_that_act_take_the_keys_panel_away) {
  RecordingPlatform platform;
  FakeClock clock;
  AnimationState state;
  Viewer viewer(platform, clock, state, {});
  const auto pump = [&](std::function<void(PlatformEvents&)> call) {
    platform.at_pump[platform.pumps + 1] = std::move(call);
    viewer.PumpEvents();
  };
  // The 8-bit set and the code points just past it, which would wrap onto its keys as
  // a char. Escape last: it quits.
  constexpr int kUnchanged = 99;  // a code no key leaves, so a command shows
  for (std::uint32_t code = 0; code < 0x200; ++code) {
    if (code == kEscape) continue;
    if (!viewer.panel_shown())
      pump([](PlatformEvents& events) { events.FunctionKey(kKeysPanelKey, false); });
    state.n = kUnchanged;
    pump([code](PlatformEvents& events) { events.Character(code); });
    EXPECT_EQ(viewer.panel_shown(), state.n == kUnchanged) << "code " << code;
  }
  if (!viewer.panel_shown())
    pump([](PlatformEvents& events) { events.FunctionKey(kKeysPanelKey, false); });
  EXPECT_THROW(pump([](PlatformEvents& events) { events.Character(kEscape); }), QuitRequested);
  EXPECT_FALSE(viewer.panel_shown());
}

TEST(viewer_test, f11_asks_the_opposite_of_its_last_ask_and_starts_from_the_systems_own_change) {
  // What the platform has reported by the time of the presses does not count: its
  // answers may lag any number of asks behind.
  using Events = std::function<void(PlatformEvents&)>;
  const auto presses = [](int count) {
    return [count](PlatformEvents& events) {
      for (int i = 0; i < count; ++i)
        events.FunctionKey(kFullScreenKey, false);
    };
  };
  const auto resized = [](bool full) {
    return [full](PlatformEvents& events) {
      events.Resized(full ? 1920 : 516, full ? 1080 : 386, full);
    };
  };
  const auto by_system = [](bool full) {
    return [full](PlatformEvents& events) {
      events.FullScreenSetBySystem(full);
      events.Resized(full ? 1920 : 516, full ? 1080 : 386, full);
    };
  };
  struct Case {
    const char* name;
    std::vector<Events> pumps;
    std::vector<std::string> asks;
  };
  const Case cases[] = {
      {"one", {presses(1)}, {"full screen"}},
      {"two", {presses(2)}, {"full screen", "windowed"}},
      {"three", {presses(3)}, {"full screen", "windowed", "full screen"}},
      {"four", {presses(4)}, {"full screen", "windowed", "full screen", "windowed"}},
      {"five", {presses(5)}, {"full screen", "windowed", "full screen", "windowed", "full screen"}},
      {"the answer to the first of two comes late",
       {presses(2), resized(true), presses(1)},
       {"full screen", "windowed", "full screen"}},
      {"the window manager's own full screen", {by_system(true), presses(1)}, {"windowed"}},
      {"the browser's Escape",
       {presses(1), resized(true), by_system(false), presses(1)},
       {"full screen", "full screen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlatform platform;
    FakeClock clock;
    AnimationState state;
    Viewer viewer(platform, clock, state, {});
    for (std::size_t i = 0; i < c.pumps.size(); ++i)
      platform.at_pump[static_cast<int>(i) + 1] = c.pumps[i];
    for (std::size_t i = 0; i < c.pumps.size(); ++i)
      viewer.PumpEvents();
    std::vector<std::string> asks;
    std::copy_if(
        platform.log.begin(), platform.log.end(), std::back_inserter(asks),
        [](const std::string& line) { return line == "full screen" || line == "windowed"; });
    EXPECT_EQ(asks, c.asks);
  }
}

TEST(viewer_test, the_settings_file_gives_defaults_under_the_command_line) {
  RecordingPlatform platform;
  RecordingSystem system;
  system.settings_path = "/home/u/.config/straight-four/straight-four.conf";
  system.settings_text = "stereo = anaglyph\nscale = 2\nfullscreen = maybe\n";
  platform.at_pump[1] = [](PlatformEvents& events) { events.Character(27); };
  const std::string_view args[] = {"--scale", "3"};
  EXPECT_EQ(RunViewer(platform, system, args), kExitQuit);
  EXPECT_EQ(platform.log.at(0), "open 1548x1158") << "--scale 3 over the file's 2";
  ASSERT_EQ(system.told.size(), 1u);
  EXPECT_EQ(system.told[0].first, System::Message::kWarning);
  EXPECT_EQ(system.told[0].second,
            "straight-four: /home/u/.config/straight-four/straight-four.conf:3: fullscreen takes "
            "yes or no, not \"maybe\"; using no");
  // The file's stereo mode: the left half of Image1 is black beside the red-cyan view.
  EXPECT_EQ(platform.first_pixels.at(0), 0u);
}

}  // namespace
}  // namespace sf
