// A platform that records what the viewer asks of it, in order, and plays back chosen
// native events at chosen pumps: the viewer's decisions (scale, paint order, pacing,
// the held Quit) seen without a window system. Beside it, a system that hands over a
// settings file and keeps what the program tells.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "window/ending.h"
#include "window/platform.h"
#include "window/refresh_pacer.h"
#include "window/system.h"

namespace sf {

class RecordingPlatform : public Platform {
 public:
  std::optional<std::string> no_window_system;  // Connect's error, if there is none
  double dpi = 96;
  std::optional<ScreenRoom> room;
  std::optional<std::string> cannot_scale;  // for every scale above 1
  bool knows_refreshes = true;
  // Called at pump number N (from 1) with the viewer's events.
  std::map<int, std::function<void(PlatformEvents&)>> at_pump;

  std::vector<std::string> log;  // one line a call, e.g. "fill 808080 0,0 515x1"
  int connects = 0;
  int pumps = 0;
  int taken = 0;
  // Like a browser, it can make a built-in frame a picture from its JPEG itself.
  bool takes_builtin_frames = false;
  int taken_builtin = 0;
  int dropped = 0;

  // Apart from the log, so that the window's calls start at its first line.
  void Connect() override {
    ++connects;
    EXPECT_EQ(connects, 1) << "connected again";
    if (no_window_system) throw WindowError(*no_window_system);
  }
  double Dpi() override {
    ExpectConnected("Dpi");
    return dpi;
  }
  std::optional<ScreenRoom> Room() override {
    ExpectConnected("Room");
    return room;
  }
  bool FillsRoom() const override { return false; }
  std::optional<std::string> CannotScale(int scale) override {
    ExpectConnected("CannotScale");
    return scale > 1 ? cannot_scale : std::nullopt;
  }
  DoubleClickRules double_clicks;  // in window pixels
  DoubleClickRules DoubleClicks() override {
    ExpectConnected("DoubleClicks");
    return double_clicks;
  }

  void Open(std::string_view window_title, int width, int height, std::uint32_t,
            PlatformEvents& viewer_events) override {
    ExpectConnected("Open");
    log.push_back("open " + std::to_string(width) + "x" + std::to_string(height));
    title = window_title;
    events = &viewer_events;
  }
  void AwaitVisible() override { log.push_back("visible"); }
  void SetClientSize(int width, int height) override {
    log.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
  }
  void SetFullScreen(bool on) override { log.push_back(on ? "full screen" : "windowed"); }
  PlatformPicture TakePicture(const DecodedFrame& frame, int width, int height) override {
    EXPECT_EQ(frame.pixels.size(),
              static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    ++taken;
    first_pixels.push_back(frame.pixels.at(0));
    return static_cast<PlatformPicture>(100 + taken);
  }
  std::optional<PlatformPicture> TakeBuiltinFrame(int holder) override {
    if (!takes_builtin_frames) return std::nullopt;
    ++taken_builtin;
    return static_cast<PlatformPicture>(900 + holder);
  }
  void DropPicture(PlatformPicture) override { ++dropped; }
  void FillRect(std::uint32_t colour, const Rect& r) override {
    char text[64];
    std::snprintf(text, sizeof text, "fill %06x %d,%d %dx%d", colour, r.x, r.y, r.width, r.height);
    log.push_back(text);
  }
  void DrawPicture(PlatformPicture picture, int x, int y, int scale) override {
    log.push_back("draw " + std::to_string(picture) + " at " + std::to_string(x) + "," +
                  std::to_string(y) + " x" + std::to_string(scale));
  }
  void Flush() override { log.push_back("flush"); }
  void PresentPicture(PlatformPicture picture, int x, int y, int scale) override {
    log.push_back("present " + std::to_string(picture) + " at " + std::to_string(x) + "," +
                  std::to_string(y) + " x" + std::to_string(scale));
  }
  bool KnowsRefreshes() override { return knows_refreshes; }
  std::chrono::nanoseconds RefreshPeriod() override { return kAssumedRefreshPeriod; }
  void RequestRefresh() override { log.push_back("request refresh"); }
  bool AwaitRefresh(std::chrono::steady_clock::time_point) override {
    log.push_back("await refresh");
    return true;
  }
  void ShowsStereoMode(StereoMode) override {}
  void PumpEvents() override {
    ++pumps;
    log.push_back("pump");
    if (const auto it = at_pump.find(pumps); it != at_pump.end()) it->second(*events);
  }

  std::string title;
  PlatformEvents* events = nullptr;
  std::vector<std::uint32_t> first_pixels;  // of each picture taken

 private:
  void ExpectConnected(const char* call) const {
    EXPECT_EQ(connects, 1) << call << " before Connect";
  }
};

class RecordingSystem : public System {
 public:
  bool proportional = false;
  std::optional<std::string> settings_path;
  std::optional<std::string> settings_text;
  std::vector<std::pair<Message, std::string>> told;
  FakeClock clock;

  CountClock& Clock() override { return clock; }
  std::optional<std::string> SettingsPath() override { return settings_path; }
  FileText ReadFile(const std::string& path, std::size_t longest) override {
    if (!settings_text || path != settings_path) return {};
    return {FileText::State::kRead,
            settings_text->substr(0, longest),
            settings_text->size() > longest,
            {}};
  }
  void Tell(std::string_view text, Message kind) override { told.emplace_back(kind, text); }
  bool TellsInProportionalFont() const override { return proportional; }
};

// What a log gained from `start` on: the calls one event or pass made.
inline std::vector<std::string> From(const std::vector<std::string>& log, std::size_t start) {
  return {log.begin() + static_cast<std::ptrdiff_t>(start), log.end()};
}

}  // namespace sf
