// installed_first_frame: starts an installed viewer in a private Xvfb and checks that
// it opens its window and shows a built-in frame, then quits with Escape and exit code
// 0, saying nothing on stderr. The package check runs it on /usr/bin/straight-four.
//
//   installed_first_frame PATH
//
// Prints one line and exits with 0 when all of that held, 1 otherwise.
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "tests/xharness/x_harness.h"
#include "window/viewport.h"

namespace {

using namespace std::chrono_literals;
using namespace sf::xharness;

std::string Check(const std::string& viewer_path) {
  Xvfb xvfb;
  XClient x(xvfb.display_name());
  // On X11 whatever session this runs from, so that it shows in the Xvfb.
  Process viewer(viewer_path, {"DISPLAY=" + xvfb.display_name(), "STRAIGHT_FOUR_BACKEND=x11",
                               "WAYLAND_DISPLAY"});
  const auto window = x.FindWindow(sf::kWindowTitle, 30s);
  if (!window) throw std::runtime_error("no window; stderr: " + viewer.StandardError());
  x.Place(*window, 100, 100);  // no window manager here to place it or give it the focus
  x.Focus(*window);

  // The interior shows the plain background until the first frame is up.
  const FrameCatalog catalog(sf::DecodeBuiltinFrames());
  int frame = FrameCatalog::kUnknown;
  const auto deadline = Clock::now() + 30s;
  while (frame == FrameCatalog::kUnknown && Clock::now() < deadline) {
    frame = catalog.Identify(
        x.Grab(*window, sf::kInteriorLeft, sf::kInteriorTop, sf::kFrameWidth, sf::kFrameHeight));
  }
  if (frame == FrameCatalog::kUnknown) throw std::runtime_error("no built-in frame within 30 s");

  x.TypeKeysym(XK_Escape);
  const auto status = viewer.Wait(10s);
  if (!status) throw std::runtime_error("still running 10 s after Escape");
  if (!status->exited || status->code != 0) {
    throw std::runtime_error("ended with " +
                             std::string(status->exited ? "exit code " : "signal ") +
                             std::to_string(status->code));
  }
  if (!viewer.StandardError().empty()) {
    throw std::runtime_error("said on stderr: " + viewer.StandardError());
  }
  return "showed Image" + std::to_string(frame + 1) + ", quit with Escape, exit code 0";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: installed_first_frame PATH\n");
    return 1;
  }
  try {
    std::printf("%s: %s\n", argv[1], Check(argv[1]).c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
}
