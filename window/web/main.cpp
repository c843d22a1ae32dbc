// straight-four in a browser: the page's address query is the command line, and the
// program's end is said on the page, where a desktop program would exit.
#include <string>
#include <string_view>
#include <vector>

#include "window/viewer.h"
#include "window/web/web_platform.h"
#include "window/web/web_system.h"

int main() {
  const std::vector<std::string> query = sf::QueryArguments();
  const std::vector<std::string_view> args(query.begin(), query.end());
  sf::WebSystem system;
  sf::WebPlatform platform;
  const int exit_code = sf::RunViewer(platform, system, args, sf::OptionForm::kAddress);
  platform.Finish(exit_code, system.told());
  return exit_code;
}
