// Wine processes for the Windows program's real-window tests and its benchmark.
#include "tests/win32/wine_harness.h"

#include <signal.h>

#include <cstdlib>

namespace sf::wine {
namespace {

// wine-run with `arguments` after the prefix, to its end.
void RunToEnd(const std::vector<std::string>& arguments) {
  // Waits up to an hour for wine-run to finish, and ignores how it ended.
  xharness::Process(SF_WINE_RUN, {}, arguments, {.own_group = true}).Wait(std::chrono::hours(1));
}

}  // namespace

std::string DefaultPrefix() {
  return SF_WINE_PREFIX;
}

void StopWine(const std::string& prefix) {
  RunToEnd({prefix, "--stop"});
}

void SetScreenDpi(const std::string& prefix, int dpi) {
  StopWine(prefix);
  RunToEnd({prefix, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
            "REG_DWORD", "/d", std::to_string(dpi), "/f"});
  StopWine(prefix);  // the registry written back, and no session left on any display
}

void KeepWineUp() {
  RunToEnd({DefaultPrefix(), "--persist"});  // the server forks into the background
}

WineProgram::WineProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& display, Session session, const std::string& prefix,
                         const Surroundings& surroundings)
    : session_(session), prefix_(prefix) {
  if (session_ == Session::kOwn) StopWine(prefix_);  // a fresh session on this display
  std::vector<std::string> wine_arguments = {prefix_, program};
  wine_arguments.insert(wine_arguments.end(), arguments.begin(), arguments.end());
  // DISPLAY goes after the caller's variables.
  std::vector<std::string> environment = surroundings.environment;
  environment.push_back("DISPLAY=" + display);
  process_ = std::make_unique<xharness::Process>(
      SF_WINE_RUN, environment, wine_arguments,
      xharness::ProcessOptions{.directory = surroundings.directory, .own_group = true});
}

WineProgram::~WineProgram() {
  // The program's process is ended before the session is stopped.
  process_.reset();
  if (session_ == Session::kOwn) StopWine(prefix_);  // it would outlive the Xvfb it showed on
}

std::optional<Exit> WineProgram::Wait(std::chrono::milliseconds timeout) {
  const std::optional<xharness::ExitStatus> status = process_->Wait(timeout);
  if (!status) return std::nullopt;
  // A run ended by a signal reports 128 plus its number: SIGKILL, 9, gives 137.
  return Exit{status->exited ? status->code : 128 + status->code, status->max_rss_kb};
}

Exit WineProgram::Kill() {
  process_->Signal(SIGKILL);
  // After SIGKILL the process must end, so the wait's result is taken as present.
  return *Wait(std::chrono::hours(1));
}

std::string WineProgram::Output() const {
  // The two streams are joined whole, not interleaved as they were written.
  return process_->StandardOutput() + process_->StandardError();
}

Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  // Pictures of different sizes, or empty ones, get the worst score, 255 on both counts, so
  // NearestFrame never picks them.
  if (a.size() != b.size() || a.empty()) return {255, 255.0};
  Difference d;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only the three low bytes, the colour channels, are compared; the top byte is ignored.
    for (int shift : {0, 8, 16}) {
      const int delta = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                 static_cast<int>((b[i] >> shift) & 0xFF));
      sum += static_cast<std::uint64_t>(delta);
      if (delta > d.max) d.max = delta;
    }
  }
  // Averaged over three channels per pixel: two pixels with one channel 6 apart give 6 / 6 = 1.0.
  d.mean = static_cast<double>(sum) / (3.0 * static_cast<double>(a.size()));
  return d;
}

Match NearestFrame(const std::vector<DecodedFrame>& frames,
                   const std::vector<std::uint32_t>& pixels) {
  Match best;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const double mean = Compare(frames[i].pixels, pixels).mean;
    // The comparison is strict, so ties keep the earlier frame, and a picture scoring 255 leaves
    // frame at -1.
    if (mean < best.mean) best = {static_cast<int>(i), mean};
  }
  return best;
}

}  // namespace sf::wine
