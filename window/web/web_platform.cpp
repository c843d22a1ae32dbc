// The web backend's C++ half: each primitive is one call into the page's half
// (page/), which does the work with the DOM and the canvas.
#include "window/web/web_platform.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "frames/decode_browser.h"
#include "input/keyboard.h"
#include "window/command_line.h"
#include "window/ending.h"
#include "window/refresh_pacer.h"
#include "window/viewer_keys.h"
#include "window/web/page_events.h"
#include "window/web/web_system.h"

namespace sf {
namespace {

// Each of these only forwards to the page's script, where the page's state lives.
EM_JS(double, sf_page_dpi, (), { return SFPage.dpi(); });
EM_JS(void, sf_page_open, (const char* title, int width, int height, std::uint32_t background),
      { SFPage.open(UTF8ToString(title), width, height, background); });
EM_JS(void, sf_page_set_size, (int width, int height), { SFPage.setSize(width, height); });
EM_JS(void, sf_page_set_full_screen, (int on), { SFPage.setFullScreen(on != 0); });
EM_JS(int, sf_page_take_picture, (const std::uint32_t* rgba, int width, int height),
      { return SFPage.takePicture(rgba, width, height); });
EM_JS(void, sf_page_drop_picture, (int picture), { SFPage.dropPicture(picture); });
EM_JS(void, sf_page_fill, (std::uint32_t colour, int x, int y, int width, int height),
      { SFPage.fill(colour, x, y, width, height); });
EM_JS(void, sf_page_draw, (int picture, int x, int y, int scale),
      { SFPage.draw(picture, x, y, scale); });
EM_JS(void, sf_page_present, (int picture, int x, int y, int scale),
      { SFPage.present(picture, x, y, scale); });
EM_ASYNC_JS(void, sf_page_await_shown, (), { await SFPage.awaitShown(); });
EM_JS(void, sf_page_ask_refresh, (), { SFPage.askRefresh(); });
EM_JS(int, sf_page_refresh_pending, (), { return SFPage.refreshPending(); });
EM_ASYNC_JS(int, sf_page_await_refresh, (double milliseconds),
            { return await SFPage.awaitRefresh(milliseconds); });
EM_JS(int, sf_page_next_event, (double* out), { return SFPage.nextEvent(out); });
EM_JS(void, sf_page_finish, (int exit_code, int told), { SFPage.finish(exit_code, told); });
EM_JS(void, sf_page_describe_key, (const char* term, const char* help),
      { SFPage.describeKey(UTF8ToString(term), UTF8ToString(help)); });
EM_JS(void, sf_page_offer_stereo_mode, (const char* name),
      { SFPage.offerStereoMode(UTF8ToString(name)); });
EM_JS(void, sf_page_show_stereo_mode, (int index), { SFPage.showStereoMode(index); });
EM_JS(void, sf_page_room, (int* size), {
  const room = SFPage.room();
  HEAP32[size >> 2] = room[0];
  HEAP32[(size >> 2) + 1] = room[1];
});
EM_JS(int, sf_page_query_count, (), { return SFPage.queryArguments().length; });
EM_JS(int, sf_page_query_argument, (int index, char* buffer, int size),
      { return SFPage.queryArgument(index, buffer, size); });

int ToInt(double value) {
  return static_cast<int>(value);
}

}  // namespace

void WebPlatform::Connect() {
  // The page is there before the program starts.
}

double WebPlatform::Dpi() {
  return sf_page_dpi();
}

std::optional<ScreenRoom> WebPlatform::Room() {
  // What the page leaves the picture beside its own controls, in device pixels.
  int size[2] = {0, 0};
  sf_page_room(size);
  return ScreenRoom{{size[0], size[1]}, {}};
}

std::optional<std::string> WebPlatform::CannotScale(int) {
  return std::nullopt;
}

DoubleClickRules WebPlatform::DoubleClicks() {
  return {};  // the browser counts clicks itself; this is for a browser that does not
}

void WebPlatform::Open(std::string_view title, int width, int height, std::uint32_t background,
                       PlatformEvents& events) {
  events_ = &events;
  // The page's own help and selector say what the program has: its one key table, its
  // viewer keys and its stereo modes.
  for (const CommandKey& key : kCommandKeys)
    sf_page_describe_key(std::string(key.term).c_str(), std::string(key.help).c_str());
  for (const ViewerKey& key : ViewerKeys())
    sf_page_describe_key(std::string(key.name).c_str(), std::string(key.help).c_str());
  for (const StereoModeInfo& mode : StereoModes())
    sf_page_offer_stereo_mode(std::string(mode.name).c_str());
  sf_page_open(std::string(title).c_str(), width, height, background);
  opened_ = true;
}

void WebPlatform::AwaitVisible() {
  // A canvas keeps what is drawn on it, shown or not.
}

void WebPlatform::SetClientSize(int width, int height) {
  sf_page_set_size(width, height);
}

void WebPlatform::SetFullScreen(bool on) {
  sf_page_set_full_screen(on ? 1 : 0);
}

PlatformPicture WebPlatform::TakePicture(const DecodedFrame& frame, int width, int height) {
  // The page reads width x height pixels from the heap: never past the frame's own.
  if (width <= 0 || height <= 0 ||
      frame.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw WindowError("a picture of " + std::to_string(frame.pixels.size()) + " pixels is not " +
                      std::to_string(width) + " x " + std::to_string(height));
  }
  // A canvas takes R, G, B, A bytes: a little-endian word 0xAABBGGRR.
  std::vector<std::uint32_t> rgba(frame.pixels.size());
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    const std::uint32_t p = frame.pixels[i];
    rgba[i] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  }
  return static_cast<PlatformPicture>(sf_page_take_picture(rgba.data(), width, height));
}

std::optional<PlatformPicture> WebPlatform::TakeBuiltinFrame(int holder) {
  // The browser's decoder draws straight into a picture of the page's: reading its
  // pixels back through a canvas, and the program's work on them, would hold up the
  // first frame for longer than the decoding itself takes.
  return static_cast<PlatformPicture>(
      DecodeFrameJpegForPage(BuiltinFrameJpeg(holder), BuiltinFrameName(holder)));
}

void WebPlatform::DropPicture(PlatformPicture picture) {
  sf_page_drop_picture(static_cast<int>(picture));
}

void WebPlatform::FillRect(std::uint32_t colour, const Rect& rect) {
  sf_page_fill(colour, rect.x, rect.y, rect.width, rect.height);
}

void WebPlatform::DrawPicture(PlatformPicture picture, int x, int y, int scale) {
  sf_page_draw(static_cast<int>(picture), x, y, scale);
  drawn_ = true;
}

void WebPlatform::Flush() {
  // The browser shows what the canvas holds whenever the loop waits. The first frame
  // is waited for: the loop goes on to take every other frame, and work on the page's
  // thread meanwhile would hold the first one back from the screen.
  if (drawn_ && !shown_) {
    shown_ = true;
    sf_page_await_shown();
  }
}

void WebPlatform::PresentPicture(PlatformPicture picture, int x, int y, int scale) {
  sf_page_present(static_cast<int>(picture), x, y, scale);
}

bool WebPlatform::KnowsRefreshes() {
  return true;  // requestAnimationFrame
}

std::chrono::nanoseconds WebPlatform::RefreshPeriod() {
  return kAssumedRefreshPeriod;  // unused: requestAnimationFrame paces
}

void WebPlatform::RequestRefresh() {
  sf_page_ask_refresh();
}

bool WebPlatform::AwaitRefresh(std::chrono::steady_clock::time_point deadline) {
  // Most passes find the refresh already come (the loop slept past it): no suspension.
  if (!sf_page_refresh_pending()) return true;
  const double left = MillisecondsUntil(deadline);
  return left > 0 && sf_page_await_refresh(left) != 0;
}

void WebPlatform::PumpEvents() {
  PlatformEvents& events = *events_;
  // Fields as the page's script queues them.
  double e[6];
  for (auto kind = static_cast<PageEvent>(sf_page_next_event(e)); kind != PageEvent::kNone;
       kind = static_cast<PageEvent>(sf_page_next_event(e))) {
    switch (kind) {
      case PageEvent::kCharacter:
        events.Character(static_cast<std::uint32_t>(e[0]));
        break;
      case PageEvent::kPress:
        events.Press(ToInt(e[0]), ToInt(e[1]), ToInt(e[2]), ToInt(e[3]),
                     std::chrono::milliseconds(static_cast<long long>(e[4])));
        break;
      case PageEvent::kRelease:
        events.Release(ToInt(e[0]), ToInt(e[1]), ToInt(e[2]));
        break;
      case PageEvent::kMove:
        events.Move(ToInt(e[0]), ToInt(e[1]), ToInt(e[2]), ToInt(e[3]));
        break;
      case PageEvent::kDamaged:
        events.Damaged();
        break;
      case PageEvent::kDensityChanged:
        events.DensityChanged(e[0]);
        break;
      case PageEvent::kFunctionKey:
        events.FunctionKey(ToInt(e[0]), e[1] != 0);
        break;
      case PageEvent::kNavigationKey:
        switch (static_cast<PageKey>(ToInt(e[0]))) {
          case PageKey::kLeft:
            events.NavigationKeyPressed(NavigationKey::kLeft, e[1] != 0);
            break;
          case PageKey::kRight:
            events.NavigationKeyPressed(NavigationKey::kRight, e[1] != 0);
            break;
          case PageKey::kHome:
            events.NavigationKeyPressed(NavigationKey::kHome, e[1] != 0);
            break;
        }
        break;
      case PageEvent::kResized:
        events.Resized(ToInt(e[0]), ToInt(e[1]), e[2] != 0);
        break;
      case PageEvent::kFullScreenSetBySystem:
        events.FullScreenSetBySystem(e[0] != 0);
        break;
      case PageEvent::kStereoChosen: {
        const auto modes = StereoModes();
        const auto index = static_cast<std::size_t>(ToInt(e[0]));
        if (index < modes.size()) events.StereoModeChosen(modes[index].mode);
        break;
      }
      default:
        break;
    }
  }
}

void WebPlatform::ShowsStereoMode(StereoMode mode) {
  // The modes are numbered in their table's order, which is StereoMode's.
  sf_page_show_stereo_mode(static_cast<int>(mode));
}

void WebPlatform::Finish(int exit_code, bool told) {
  sf_page_finish(exit_code, told ? 1 : 0);
}

std::vector<std::string> QueryArguments() {
  std::vector<std::string> args;
  const int count = sf_page_query_count();
  for (int i = 0; i < count; ++i) {
    std::string arg(static_cast<std::size_t>(sf_page_query_argument(i, nullptr, 0)), '\0');
    sf_page_query_argument(i, arg.data(), static_cast<int>(arg.size()) + 1);
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace sf
