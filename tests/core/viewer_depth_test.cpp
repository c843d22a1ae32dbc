// The viewer's depth settings over a recording platform: the keys that change them, the
// note a change puts on the picture, wiggle's views by the clock, pictures woven in the
// screen's pixels and a television's halves, and the pictures each setting keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/form_activate.h"
#include "engine/quit.h"
#include "input/keyboard.h"
#include "recording_platform.h"
#include "window/keys_panel.h"
#include "window/viewer.h"
#include "window/viewport.h"

namespace sf {
namespace {

using std::chrono::milliseconds;
using Events = std::function<void(PlatformEvents&)>;

constexpr int kLoadPumps = 17;  // Form_Activate's, one after each of Image2 to Image18

// The recording platform that also keeps what the viewer made of each picture and when
// each was presented.
class DepthPlatform final : public RecordingPlatform {
 public:
  explicit DepthPlatform(FakeClock& clock) : clock_(clock) {}

  struct Taken {
    int width;
    int height;
    DecodedFrame picture;
  };
  std::map<PlatformPicture, Taken> pictures;  // every picture taken, by its name
  std::vector<std::pair<FakeClock::time_point, PlatformPicture>> presented;
  std::vector<StereoMode> modes_shown;

  PlatformPicture TakePicture(const DecodedFrame& frame, int width, int height) override {
    const PlatformPicture picture = RecordingPlatform::TakePicture(frame, width, height);
    pictures[picture] = {width, height, frame};
    return picture;
  }
  void PresentPicture(PlatformPicture picture, int x, int y, int scale) override {
    RecordingPlatform::PresentPicture(picture, x, y, scale);
    presented.emplace_back(clock_.now, picture);
  }
  void ShowsStereoMode(StereoMode mode) override { modes_shown.push_back(mode); }

  int alive() const { return taken - dropped; }
  // The log's lines from `mark` on that start with `what`.
  std::vector<std::string> Lines(std::size_t mark, std::string_view what) const {
    std::vector<std::string> lines;
    for (std::size_t i = mark; i < log.size(); ++i) {
      if (log[i].starts_with(what)) lines.push_back(log[i]);
    }
    return lines;
  }

 private:
  FakeClock& clock_;
};

// The pixel where every note's box has its top edge: the middle of the picture's width,
// the note's height and margin above the bottom.
constexpr std::size_t kNoteEdge =
    static_cast<std::size_t>(kFrameHeight - 8 - 19) * kFrameWidth + kFrameWidth / 2;
constexpr std::uint32_t kNoteEdgeColour = 0xA0A098;

// A viewer on its own, its first frame shown, driven a pump at a time.
struct Fixture {
  explicit Fixture(ViewerOptions options = {}) : platform(clock) {
    viewer.emplace(platform, clock, state, options);
    viewer->ShowFrame(viewer->HolderPicture(1));
  }
  void Pump(Events events) {
    platform.at_pump[platform.pumps + 1] = std::move(events);
    viewer->PumpEvents();
  }

  FakeClock clock;
  DepthPlatform platform;
  AnimationState state;
  std::optional<Viewer> viewer;
};

Events Function(int number, bool shift = false, int times = 1) {
  return [=](PlatformEvents& events) {
    for (int i = 0; i < times; ++i)
      events.FunctionKey(number, shift);
  };
}

Events Navigation(NavigationKey key, bool shift = false, int times = 1) {
  return [=](PlatformEvents& events) {
    for (int i = 0; i < times; ++i)
      events.NavigationKeyPressed(key, shift);
  };
}

TEST(viewer_depth_test, keys_change_the_setting_stop_at_the_limits_and_say_so) {
  struct Case {
    const char* what;
    ViewerOptions start;
    std::vector<Events> pumps;
    int convergence;
    bool swap;
    StereoMode mode;
    std::string note;
  };
  constexpr auto kRight = NavigationKey::kRight;
  constexpr auto kLeft = NavigationKey::kLeft;
  const Case cases[] = {
      {"Right", {}, {Navigation(kRight)}, 1, false, StereoMode::kCross, "convergence +1"},
      {"Left twice",
       {},
       {Navigation(kLeft, false, 2)},
       -2,
       false,
       StereoMode::kCross,
       "convergence -2"},
      {"Shift+Right",
       {.convergence = 3},
       {Navigation(kRight, true)},
       8,
       false,
       StereoMode::kCross,
       "convergence +8"},
      {"beyond the nearest stops there",
       {.convergence = 62},
       {Navigation(kRight, true)},
       kMostConvergence,
       false,
       StereoMode::kCross,
       "convergence +64"},
      {"a press at the limit stays and still says where",
       {.convergence = kLeastConvergence},
       {Navigation(kLeft)},
       kLeastConvergence,
       false,
       StereoMode::kCross,
       "convergence -64"},
      {"Home, with Shift or not",
       {.convergence = -20},
       {Navigation(NavigationKey::kHome, true)},
       0,
       false,
       StereoMode::kCross,
       "convergence 0"},
      {"F3", {}, {Function(kSwapEyesKey)}, 0, true, StereoMode::kCross, "eyes swapped"},
      {"F3 twice",
       {},
       {Function(kSwapEyesKey), Function(kSwapEyesKey)},
       0,
       false,
       StereoMode::kCross,
       "eyes as built"},
      {"Shift+F3 swaps as F3",
       {.swap = true},
       {Function(kSwapEyesKey, true)},
       0,
       false,
       StereoMode::kCross,
       "eyes as built"},
      {"Shift+F2 from the first goes round to the last",
       {},
       {Function(kNextStereoKey, true)},
       0,
       false,
       StereoMode::kTopBottomHalf,
       "top-bottom-half"},
      {"F2 from the last goes round to the first",
       {.stereo = StereoMode::kTopBottomHalf},
       {Function(kNextStereoKey)},
       0,
       false,
       StereoMode::kCross,
       "cross"},
      {"the page's selector",
       {.convergence = 4},
       {[](PlatformEvents& events) { events.StereoModeChosen(StereoMode::kWiggle); }},
       4,
       false,
       StereoMode::kWiggle,
       "wiggle"},
      {"keys kept through a mode change",
       {},
       {Navigation(kRight, true), Function(kSwapEyesKey), Function(kNextStereoKey)},
       5,
       true,
       StereoMode::kParallel,
       "parallel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.start);
    for (const Events& pump : c.pumps)
      f.Pump(pump);
    EXPECT_EQ(f.viewer->convergence(), c.convergence);
    EXPECT_EQ(f.viewer->swapped(), c.swap);
    EXPECT_EQ(f.viewer->stereo(), c.mode);
    EXPECT_EQ(f.viewer->note(), c.note);
    // The page's selector hears of every mode the picture is shown in.
    EXPECT_EQ(f.platform.modes_shown.back(), c.mode);
  }

  // A mode chosen on the page, then by the keys: the page hears of each.
  Fixture f;
  f.Pump([](PlatformEvents& events) {
    events.StereoModeChosen(StereoMode::kRows);
    events.FunctionKey(kNextStereoKey, false);
    events.FunctionKey(kNextStereoKey, true);
  });
  EXPECT_EQ(f.platform.modes_shown,
            (std::vector<StereoMode>{StereoMode::kCross, StereoMode::kRows, StereoMode::kColumns,
                                     StereoMode::kRows}));
}

TEST(viewer_depth_test, the_keys_panel_says_the_setting_now) {
  Fixture f({.stereo = StereoMode::kAnaglyph});
  f.Pump([](PlatformEvents& events) {
    events.NavigationKeyPressed(NavigationKey::kLeft, true);
    events.FunctionKey(kSwapEyesKey, false);
    events.FunctionKey(kKeysPanelKey, false);
  });
  const std::vector<std::string> text =
      KeysPanelText({.mode = StereoMode::kAnaglyph, .swap = true, .convergence = -5});
  EXPECT_EQ(text.front(), "Now: anaglyph, convergence -5, eyes swapped");
  for (const ViewerKey& key : ViewerKeys()) {
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [&](const std::string& line) {
      return line.find(key.name) == 2;
    })) << key.name;
  }
  // The panel drawn is the one for the setting now, over the anaglyph with its shift.
  const DecodedFrame expected =
      WithKeysPanel(ComposeStereo(DecodeBuiltinFrame(1),
                                  {.mode = StereoMode::kAnaglyph, .swap = true, .convergence = -5})
                        .pictures.front(),
                    {.mode = StereoMode::kAnaglyph, .swap = true, .convergence = -5});
  EXPECT_TRUE(f.viewer->panel_shown());
  EXPECT_EQ(f.platform.pictures.rbegin()->second.picture.pixels, expected.pixels);
}

TEST(viewer_depth_test, each_picture_is_made_again_once_for_a_new_setting_and_none_is_leaked) {
  Fixture f({.stereo = StereoMode::kAnaglyph});
  DepthPlatform& platform = f.platform;
  const auto turn = [&] {
    for (int holder = 1; holder <= kFrameCount; ++holder)
      f.viewer->ShowFrame(f.viewer->HolderPicture(holder));
  };
  turn();
  turn();
  EXPECT_EQ(platform.taken, kFrameCount) << "each frame once";

  struct Step {
    const char* what;
    Events keys;
    bool made_again;
  };
  const Step steps[] = {
      {"nearer", Navigation(NavigationKey::kRight), true},
      {"back where it was: made again, not kept", Navigation(NavigationKey::kLeft), true},
      {"already at the default", Navigation(NavigationKey::kHome), false},
      {"swapped", Function(kSwapEyesKey), true},
      {"another mode", Function(kNextStereoKey), true},
      {"wiggle: two views a frame", Function(kNextStereoKey, false, 5), true},
      {"a convergence wiggle does not use", Navigation(NavigationKey::kRight), true},
      {"left: no convergence to apply", Function(kNextStereoKey, true, 2), true},
      {"so none to make again for", Navigation(NavigationKey::kRight), false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = platform.taken;
    f.Pump(step.keys);
    // What the old setting made is gone at once; the note is on the one frame shown.
    EXPECT_EQ(platform.alive(),
              step.made_again
                  ? 1
                  : (f.viewer->stereo() == StereoMode::kWiggle ? 2 : 1) * kFrameCount + 1);
    f.clock.now += kNoteTime;
    turn();
    turn();
    const int per_frame = f.viewer->stereo() == StereoMode::kWiggle ? 2 : 1;
    EXPECT_EQ(platform.taken - before, step.made_again ? 1 + per_frame * kFrameCount : 1);
    EXPECT_EQ(platform.alive(), per_frame * kFrameCount) << "the note's picture gone";
  }
  EXPECT_EQ(f.viewer->stereo(), StereoMode::kLeft);
  f.viewer.reset();
  EXPECT_EQ(platform.dropped, platform.taken);
}

// The viewer driven by the engine's own loop on its loop clock, each frame the loop
// shows recorded with the time it was shown.
struct Loop {
  explicit Loop(ViewerOptions options) : platform(clock), viewer(platform, clock, state, options) {}

  class Recorder final : public WindowPort {
   public:
    explicit Recorder(Loop& loop) : loop_(loop) {}
    const Picture& HolderPicture(int holder) override { return loop_.viewer.HolderPicture(holder); }
    void ShowFrame(const Picture& picture) override {
      loop_.frames.emplace_back(picture.holder, loop_.clock.now);
      loop_.viewer.ShowFrame(picture);
    }
    void PumpEvents() override { loop_.viewer.PumpEvents(); }

   private:
    Loop& loop_;
  };

  // Runs start-up and the loop with `script` at its pumps, until Escape at `last`.
  void Run(const std::map<int, Events>& script, int last) {
    for (const auto& [pump, events] : script)
      platform.at_pump[pump] = events;
    platform.at_pump[last] = [](PlatformEvents& events) { events.Character(kEscape); };
    Recorder recorder(*this);
    EXPECT_THROW(Form_Activate(state, recorder, viewer.loop_clock()), QuitRequested);
  }
  // The time of pump `pump`, once the loop has run.
  void Mark(int pump, FakeClock::time_point& at) {
    const Events then = platform.at_pump.count(pump) != 0 ? platform.at_pump[pump] : Events();
    platform.at_pump[pump] = [this, then, &at](PlatformEvents& events) {
      at = clock.now;
      if (then) then(events);
    };
  }

  FakeClock clock;
  DepthPlatform platform;
  AnimationState state;
  Viewer viewer;
  std::vector<std::pair<int, FakeClock::time_point>> frames;
};

Events Typed(char c) {
  return [c](PlatformEvents& events) { events.Character(static_cast<std::uint8_t>(c)); };
}

TEST(viewer_depth_test, wiggle_never_changes_the_engines_frames_or_their_times) {
  // Runs, a new pace from the pointer, stops and steps, a depth key: the same input.
  const std::map<int, Events> script = {
      {kLoadPumps + 3, [](PlatformEvents& events) { events.Move(300, 200, 0, 0); }},
      {kLoadPumps + 8, Typed('-')},
      {kLoadPumps + 12, Typed('*')},
      {kLoadPumps + 14, Typed('.')},
      {kLoadPumps + 16, Navigation(NavigationKey::kRight, true)},
      {kLoadPumps + 20, Typed('/')},
      {kLoadPumps + 24, Typed('+')},
  };
  const auto run = [&](StereoMode mode) {
    Loop loop({.stereo = mode, .wiggle_rate = kMostWiggleRate});
    loop.Run(script, kLoadPumps + 40);
    return loop.frames;
  };
  const auto cross = run(StereoMode::kCross);
  const auto wiggle = run(StereoMode::kWiggle);
  ASSERT_EQ(cross.size(), 41u);
  EXPECT_EQ(wiggle, cross);
}

TEST(viewer_depth_test, wiggle_changes_views_by_the_clock_while_the_engine_stands) {
  constexpr int kRate = 6;
  const auto period = std::chrono::nanoseconds(std::chrono::seconds(1)) / kRate;
  Loop loop({.stereo = StereoMode::kWiggle, .wiggle_rate = kRate});
  FakeClock::time_point stopped{};
  int taken = 0;
  std::size_t presents = 0;
  loop.platform.at_pump[kLoadPumps + 2] = [&](PlatformEvents& events) {
    stopped = loop.clock.now;
    events.Character('*');
  };
  loop.platform.at_pump[kLoadPumps + 4] = [&](PlatformEvents&) {
    taken = loop.platform.taken;
    presents = loop.platform.presented.size();
  };
  loop.Run({}, kLoadPumps + 40);  // 36 passes at the start-up pace stopped: 4.5 s

  // From the first pass that stood still on: nothing made, every change at its time.
  EXPECT_EQ(loop.platform.taken, taken) << "no picture made while the engine stands";
  const std::vector<std::pair<FakeClock::time_point, PlatformPicture>> changes(
      loop.platform.presented.begin() + static_cast<std::ptrdiff_t>(presents),
      loop.platform.presented.end());
  ASSERT_GE(changes.size(), 20u);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    const auto since = changes[i].first - FakeClock::time_point{};
    EXPECT_EQ(since % period, std::chrono::nanoseconds(0)) << "on the wiggle's beat";
    if (i > 0) {
      EXPECT_EQ(changes[i].first - changes[i - 1].first, period) << "none missed, none extra";
      EXPECT_NE(changes[i].second, changes[i - 1].second);
    }
    if (i > 1) {
      EXPECT_EQ(changes[i].second, changes[i - 2].second) << "the two views in turn";
    }
  }
  EXPECT_GT(changes.front().first, stopped);
  EXPECT_GT(loop.clock.now - changes.back().first, std::chrono::nanoseconds(0));
  EXPECT_LE(loop.clock.now - changes.back().first, period);
}

TEST(viewer_depth_test, a_note_shows_at_once_and_goes_on_time_while_the_engine_stands) {
  Loop loop({});
  FakeClock::time_point pressed{};
  loop.platform.at_pump[kLoadPumps + 2] = Typed('*');
  loop.platform.at_pump[kLoadPumps + 4] = [&](PlatformEvents& events) {
    pressed = loop.clock.now;
    events.NavigationKeyPressed(NavigationKey::kRight, false);
  };
  loop.platform.at_pump[kLoadPumps + 5] = [&](PlatformEvents&) {
    EXPECT_EQ(loop.viewer.note(), "convergence +1");
  };
  loop.Run({}, kLoadPumps + 30);

  // Drawn into the picture straight after the pump it was pressed in.
  const auto note = std::find_if(
      loop.platform.pictures.rbegin(), loop.platform.pictures.rend(), [](const auto& taken) {
        return taken.second.picture.pixels.at(kNoteEdge) == kNoteEdgeColour;
      });
  ASSERT_NE(note, loop.platform.pictures.rend()) << "a picture with the note";
  const std::string drawn = "draw " + std::to_string(note->first) + " at 2,2 x1";
  EXPECT_NE(std::find(loop.platform.log.begin(), loop.platform.log.end(), drawn),
            loop.platform.log.end());
  // Gone kNoteTime later to the nanosecond, though no frame changes: the picture without
  // it presented, and the note's picture dropped.
  const auto gone = std::find_if(loop.platform.presented.begin(), loop.platform.presented.end(),
                                 [&](const auto& p) { return p.first > pressed; });
  ASSERT_NE(gone, loop.platform.presented.end());
  EXPECT_EQ(gone->first, pressed + kNoteTime);
  EXPECT_NE(loop.platform.pictures.at(gone->second).picture.pixels.at(kNoteEdge), kNoteEdgeColour);
  EXPECT_EQ(loop.platform.alive(), 1) << "the one frame shown, made again for the new setting";
  EXPECT_TRUE(loop.viewer.note().empty());
}

TEST(viewer_depth_test, woven_pictures_are_in_the_screens_pixels_and_follow_its_parity) {
  // The picture's top-left lies (4, 4) into the client area at scale 2.
  struct Move {
    int x, y;      // the client area's place on the screen
    bool redrawn;  // a new picture for it
  };
  struct Case {
    StereoMode mode;
    std::vector<Move> moves;
  };
  const Case cases[] = {
      {StereoMode::kRows, {{100, 200, false}, {100, 201, true}, {101, 201, false}, {7, 8, true}}},
      {StereoMode::kColumns, {{100, 200, false}, {100, 201, false}, {101, 201, true}}},
      {StereoMode::kCheckerboard,
       {{100, 200, false}, {101, 200, true}, {101, 201, true}, {100, 202, false}}},
  };
  const DecodedFrame pair = DecodeBuiltinFrame(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(StereoModeName(c.mode));
    Fixture f({.scale = 2, .stereo = c.mode});
    DepthPlatform& platform = f.platform;
    const auto last = [&] { return platform.pictures.rbegin(); };
    const auto expect_woven = [&](int x, int y, bool swap) {
      const StereoPictures woven = ComposeStereo(
          pair, {.mode = c.mode, .swap = swap, .scale = 2, .screen_x = x, .screen_y = y});
      EXPECT_EQ(last()->second.width, 2 * kFrameWidth);
      EXPECT_EQ(last()->second.height, 2 * kFrameHeight);
      EXPECT_EQ(last()->second.picture.pixels, woven.pictures.front().pixels);
    };
    // Where the system never said, counted from the picture's own top-left.
    expect_woven(0, 0, false);
    EXPECT_EQ(platform.Lines(0, "draw").back(),
              "draw " + std::to_string(last()->first) + " at 4,4 x1");

    for (const Move& move : c.moves) {
      SCOPED_TRACE(std::to_string(move.x) + "," + std::to_string(move.y));
      const int taken = platform.taken;
      const std::size_t mark = platform.log.size();
      f.Pump([=](PlatformEvents& events) { events.ScreenPositionChanged(move.x, move.y); });
      EXPECT_EQ(platform.taken - taken, move.redrawn ? 1 : 0);
      EXPECT_EQ(platform.Lines(mark, "draw").size(), move.redrawn ? 1u : 0u);
      expect_woven(move.x + 4, move.y + 4, false);
      EXPECT_EQ(platform.alive(), 1) << "one picture, for the frame shown";
    }
    // F3 is the parity flipped.
    f.Pump(Function(kSwapEyesKey));
    f.clock.now += kNoteTime;
    f.viewer->ShowFrame(f.viewer->HolderPicture(1));
    expect_woven(c.moves.back().x + 4, c.moves.back().y + 4, true);

    // Each frame shown is woven when shown, into the memory of the last.
    const int taken = platform.taken;
    f.viewer->ShowFrame(f.viewer->HolderPicture(2));
    f.viewer->ShowFrame(f.viewer->HolderPicture(2));
    EXPECT_EQ(platform.taken - taken, 1);
    EXPECT_EQ(platform.Lines(0, "present").back(),
              "present " + std::to_string(last()->first) + " at 4,4 x1");
    f.viewer.reset();
    EXPECT_EQ(platform.dropped, platform.taken);
  }

  // Full screen at scale 2 on a screen a pixel wider and taller each side than the
  // picture: centred at (1, 1), an odd row, which is the screen's parity.
  Fixture f({.stereo = StereoMode::kRows});
  f.Pump([](PlatformEvents& events) {
    events.ScreenPositionChanged(10, 10);
    events.Resized(2 * kFrameWidth + 2, 2 * kFrameHeight + 2, true);
    events.ScreenPositionChanged(0, 0);
  });
  EXPECT_EQ(f.platform.pictures.rbegin()->second.width, 2 * kFrameWidth);
  EXPECT_EQ(f.platform.Lines(0, "draw").back(),
            "draw " + std::to_string(f.platform.pictures.rbegin()->first) + " at 1,1 x1");
  EXPECT_EQ(f.platform.pictures.rbegin()->second.picture.pixels,
            ComposeStereo(DecodeBuiltinFrame(1),
                          {.mode = StereoMode::kRows, .scale = 2, .screen_x = 1, .screen_y = 1})
                .pictures.front()
                .pixels);
}

TEST(viewer_depth_test, a_televisions_halves_are_centred_each_in_its_half_of_the_full_screen) {
  struct Case {
    StereoMode mode;
    int width, height;  // each half's, in frame pixels
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {StereoMode::kSideBySideHalf, 256, 384, {"at 224,156 x2", "at 1184,156 x2"}},
      {StereoMode::kTopBottomHalf, 512, 192, {"at 448,78 x2", "at 448,618 x2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StereoModeName(c.mode));
    Fixture f({.stereo = c.mode});
    DepthPlatform& platform = f.platform;
    const DecodedFrame whole =
        ComposeStereo(DecodeBuiltinFrame(1), {.mode = c.mode}).pictures.front();
    EXPECT_EQ(platform.pictures.rbegin()->second.picture.pixels, whole.pixels) << "in a window";

    std::size_t mark = platform.log.size();
    f.Pump([](PlatformEvents& events) { events.Resized(1920, 1080, true); });
    const std::vector<std::string> drawn = platform.Lines(mark, "draw");
    ASSERT_EQ(drawn.size(), 2u);
    for (std::size_t part = 0; part < 2; ++part) {
      const auto& [picture, taken] =
          *std::next(platform.pictures.rbegin(), 1 - static_cast<int>(part));
      EXPECT_EQ(drawn[part], "draw " + std::to_string(picture) + " " + c.drawn[part]);
      ASSERT_EQ(taken.width, c.width);
      ASSERT_EQ(taken.height, c.height);
      // The half of the whole picture it is.
      const int left = c.width < kFrameWidth ? static_cast<int>(part) * c.width : 0;
      const int top = c.height < kFrameHeight ? static_cast<int>(part) * c.height : 0;
      for (int y = 0; y < c.height; y += 37) {
        for (int x = 0; x < c.width; x += 41) {
          EXPECT_EQ(taken.picture.pixels[static_cast<std::size_t>(y * c.width + x)],
                    whole.pixels[static_cast<std::size_t>((top + y) * kFrameWidth + left + x)]);
        }
      }
    }
    EXPECT_EQ(platform.alive(), 2);

    // A new frame: both halves drawn at once, the next refresh asked for.
    mark = platform.log.size();
    f.viewer->ShowFrame(f.viewer->HolderPicture(2));
    const std::vector<std::string> next(platform.log.begin() + static_cast<std::ptrdiff_t>(mark),
                                        platform.log.end());
    ASSERT_EQ(next.size(), 4u);
    EXPECT_TRUE(next[0].ends_with(c.drawn[0]));
    EXPECT_TRUE(next[1].ends_with(c.drawn[1]));
    EXPECT_EQ(next[2], "request refresh");

    // Back in a window: one picture again.
    mark = platform.log.size();
    f.Pump([](PlatformEvents& events) { events.Resized(516, 386, false); });
    EXPECT_EQ(platform.Lines(mark, "draw"),
              std::vector<std::string>{"draw " + std::to_string(platform.pictures.rbegin()->first) +
                                       " at 2,2 x1"});
    EXPECT_EQ(platform.alive(), 1);
    f.viewer.reset();
    EXPECT_EQ(platform.dropped, platform.taken);
  }
}

}  // namespace
}  // namespace sf
