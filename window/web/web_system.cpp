// The web system: the page's timers as the clock, and what the program tells set on the
// page. A page keeps no files.
#include "window/web/web_system.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <chrono>
#include <cmath>
#include <string>

namespace sf {
namespace {

EM_ASYNC_JS(void, sf_page_sleep, (double milliseconds), { await SFPage.sleep(milliseconds); });
EM_JS(void, sf_page_tell, (const char* text, int error),
      { SFPage.tell(UTF8ToString(text), error); });

// The page's timers sleep without spinning; the clock is performance.now().
class PageClock final : public CountClock {
 public:
  time_point Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(time_point deadline) override {
    for (double left = MillisecondsUntil(deadline); left > 0; left = MillisecondsUntil(deadline))
      sf_page_sleep(left);
  }
};

}  // namespace

double MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  return std::ceil(std::chrono::duration<double, std::milli>(left).count());
}

CountClock& WebSystem::Clock() {
  static PageClock clock;
  return clock;
}

void WebSystem::Tell(std::string_view text, Message kind) {
  told_ = true;
  sf_page_tell(std::string(text).c_str(), kind == Message::kError ? 1 : 0);
}

bool WebSystem::TellsInProportionalFont() const {
  return false;  // the page sets what it is told in a fixed-width font
}

}  // namespace sf
