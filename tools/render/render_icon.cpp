// render-icon: renders the program's icon at every size and writes
// straight-four-<size>.png for each and straight-four.ico holding them all, by default
// into the source tree's packaging/icons/.
//
//   render-icon [--out DIR]
//
// The same run always writes the same bytes.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/render/icon.h"
#include "tools/render/icon_files.h"

namespace {

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

int Run(int argc, char** argv) {
  std::string out_dir = SF_DEFAULT_ICONS_DIR;
  if (argc == 3 && std::string_view(argv[1]) == "--out") {
    out_dir = argv[2];
  } else if (argc != 1) {
    throw std::runtime_error("usage: render-icon [--out DIR]");
  }
  if (!std::filesystem::is_directory(out_dir)) {
    throw std::runtime_error("no such directory: " + out_dir);
  }
  std::vector<sf::render::IcoEntry> entries;
  for (int size : sf::render::kIconSizes) {
    auto png = sf::render::EncodePng(sf::render::RenderIcon(size));
    WriteFile(out_dir + "/straight-four-" + std::to_string(size) + ".png", png);
    entries.push_back({size, std::move(png)});
  }
  WriteFile(out_dir + "/straight-four.ico", sf::render::PackIco(entries));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render-icon: %s\n", e.what());
    return 1;
  }
}
