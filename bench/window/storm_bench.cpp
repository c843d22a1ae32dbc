// Whether a long session's memory stays put: the real viewer on a private Xvfb of
// 1280 x 1024 (full screen at scale 2, no window manager), driven for ten minutes by a
// storm of real input through XTEST (command keys, pointer moves, clicks into and out
// of hand-crank mode, F1, F2 and F11, one every 20 to 80 ms), read from outside as a
// system monitor would: its anonymous memory (RssAnon in /proc/<pid>/status, read after
// every action) and its pixmaps in the X server (X-Resource).
//
// A frame being made holds a few 786 kB pictures for a moment, and the allocator gives
// freed memory back to the system only now and then, so a single reading swings by
// hundreds of kB; memory kept for good lifts every reading, the lowest included. So
// each half minute's readings are summed up by their lowest, median and highest, and
// the figure that matters is how far the last half minute's lowest lies from the one
// that ends the first minute, once every frame, mode and picture has been made: the
// target is within 64 kB.
//
//   storm_bench [SECONDS [VIEWER]]   600 s by default, of this build's viewer
//
// Exits 1 if the viewer does not last the storm.
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/window/running_program.h"
#include "tests/xharness/x_harness.h"
#include "tests/xharness/x_resources.h"
#include "window/viewport.h"

namespace {

using namespace std::chrono_literals;
using sf::bench::StatusKb;
using sf::xharness::Clock;
using sf::xharness::Pixmaps;
using sf::xharness::Process;
using sf::xharness::XClient;
using sf::xharness::Xvfb;
using sf::xharness::XWindow;

constexpr auto kPeriod = 30s;
constexpr auto kFirstMinute = 60s;
constexpr long kTargetKb = 64;
// Two presses this close in time and place are a double-click, which quits.
constexpr auto kClickSpacing = 600ms;

// A half minute's readings of RssAnon, and the pixmaps at its end, with the panel and
// full screen as the storm left them.
struct Period {
  double ends_at = 0;  // seconds into the storm
  std::vector<long> rss_anon_kb;
  Pixmaps pixmaps;
  long actions = 0, passes = 0;  // so far

  long Lowest() const { return *std::min_element(rss_anon_kb.begin(), rss_anon_kb.end()); }
  long Highest() const { return *std::max_element(rss_anon_kb.begin(), rss_anon_kb.end()); }
  long Median() const {
    std::vector<long> sorted = rss_anon_kb;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

void Print(const Period& p) {
  std::printf(
      "%4.0f s  RssAnon lowest %5ld, median %5ld, highest %5ld kB (%4zu readings)  "
      "pixmaps %2ld, %7.1f kB  actions %6ld  passes %6ld\n",
      p.ends_at, p.Lowest(), p.Median(), p.Highest(), p.rss_anon_kb.size(), p.pixmaps.count,
      static_cast<double>(p.pixmaps.bytes) / 1024, p.actions, p.passes);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 600;
    if (seconds < 90) throw std::runtime_error("the storm needs at least 90 seconds");
    const std::string program = argc > 2 ? argv[2] : SF_VIEWER_PATH;
    const auto length = std::chrono::seconds(seconds);

    Xvfb xvfb({"-screen", "0", "1280x1024x24"});
    XClient x(xvfb.display_name());
    Process viewer(program, {"DISPLAY=" + xvfb.display_name()});
    const XWindow window = sf::bench::WindowOf(x, sf::kWindowTitle, viewer);
    x.Place(window, 100, 100);
    x.Focus(window);
    x.WatchPasses(window);

    std::mt19937 random(24);  // the same storm every run
    const auto pick = [&](int below) {
      return std::uniform_int_distribution<int>(0, below - 1)(random);
    };
    const std::vector<unsigned long> command_keys = {XK_plus,  XK_comma,  XK_minus, XK_asterisk,
                                                     XK_space, XK_period, XK_slash};

    std::printf("storm_bench: %ld s of keys, pointer, F1, F2 and F11 on %s (pid %d)\n", seconds,
                program.c_str(), static_cast<int>(viewer.pid()));
    const long at_start = StatusKb(viewer.pid(), "RssAnon");
    const auto start = Clock::now();
    auto last_click = start;
    long actions = 0, passes = 0;
    std::vector<Period> periods(1);
    const auto close_period = [&] {
      Period& p = periods.back();
      p.ends_at = std::chrono::duration<double>(Clock::now() - start).count();
      p.pixmaps = sf::xharness::PixmapsOf(x, window);
      p.actions = actions;
      p.passes = passes;
      Print(p);
    };

    while (Clock::now() - start < length) {
      if (viewer.Wait(0ms)) throw std::runtime_error("the viewer ended: " + viewer.StandardError());
      const auto [width, height] = x.Size(window);
      const int roll = pick(100);
      if (roll < 40) {
        x.MovePointer(window, pick(std::max(1, width)), pick(std::max(1, height)));
      } else if (roll < 70) {
        x.TypeKeysym(
            command_keys[static_cast<std::size_t>(pick(static_cast<int>(command_keys.size())))]);
      } else if (roll < 82) {
        x.TypeKeysym(XK_F1);
      } else if (roll < 92) {
        x.TypeKeysym(XK_F2);
      } else if (roll < 96) {
        if (Clock::now() - last_click > kClickSpacing) {
          x.Click();
          last_click = Clock::now();
        }
      } else {
        x.TypeKeysym(XK_F11);
      }
      ++actions;
      // The gap between actions, a pass or two; the passes completed in it are counted.
      passes += x.CountPasses(std::chrono::milliseconds(20 + pick(60)));

      periods.back().rss_anon_kb.push_back(StatusKb(viewer.pid(), "RssAnon"));
      if (Clock::now() - start >= kPeriod * static_cast<long>(periods.size())) {
        close_period();
        periods.emplace_back();
      }
    }
    if (periods.back().rss_anon_kb.empty()) {
      periods.pop_back();
    } else {
      close_period();
    }

    x.Focus(window);
    x.TypeKeysym(XK_Escape);
    const auto status = viewer.Wait(10s);

    const Period& first_minute = periods.at(kFirstMinute / kPeriod - 1);
    const Period& last = periods.back();
    const long grown = last.Lowest() - first_minute.Lowest();
    std::printf(
        "\nSummary over %ld s, %ld actions (%.1f a second), %ld passes seen between them.\n"
        "RssAnon at the start %ld kB. The half minute that ends the first minute: lowest %ld,\n"
        "median %ld kB; the last: lowest %ld, median %ld kB. The lowest since the first minute:\n"
        "%+ld kB (target: within %ld kB) %s; the median: %+ld kB.\n"
        "The viewer %s.\n",
        seconds, actions, static_cast<double>(actions) / static_cast<double>(seconds), passes,
        at_start, first_minute.Lowest(), first_minute.Median(), last.Lowest(), last.Median(), grown,
        kTargetKb, std::labs(grown) <= kTargetKb ? "met" : "MISSED",
        last.Median() - first_minute.Median(),
        status && status->exited && status->code == 0 ? "ended with 0 on Escape"
                                                      : "did not end cleanly on Escape");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "storm_bench: %s\n", error.what());
    return 1;
  }
}
