// The keys panel, drawn into a frame's pixels.
#include "window/keys_panel.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "engine/frame_format.h"
#include "input/keyboard.h"
#include "window/panel_font.h"
#include "window/viewer_keys.h"

namespace sf {
namespace {

constexpr int kMargin = 8;   // between the box's edge and its text
constexpr int kLeading = 1;  // between lines
constexpr std::uint32_t kText = 0xF0F0E8;
constexpr std::uint32_t kEdge = 0xA0A098;

// A pixel of the picture behind the box, at a quarter of its brightness: the engine
// stays visible, the text stands out.
std::uint32_t Dimmed(std::uint32_t rgb) {
  return (rgb >> 2) & 0x3F3F3F;
}

constexpr std::string_view kModeMark = "{mode}";  // in a key's text: the stereo mode now

struct PanelEntry {
  std::string_view term;
  std::string meaning;
};

// A list of the panel's: each meaning starts in one column, two spaces past the longest
// term, so that a new key with a longer name moves the column rather than its text.
void AddList(std::vector<std::string>& lines, const std::vector<PanelEntry>& entries) {
  std::size_t width = 0;
  for (const PanelEntry& entry : entries)
    width = std::max(width, entry.term.size());
  for (const PanelEntry& entry : entries) {
    std::string line = "  " + std::string(entry.term);
    line.resize(2 + width + 2, ' ');
    lines.push_back(line + entry.meaning);
  }
}

}  // namespace

std::vector<std::string> KeysPanelText(StereoMode mode) {
  std::vector<PanelEntry> keys;
  for (const CommandKey& key : kCommandKeys)
    keys.push_back({key.term, std::string(key.panel.empty() ? key.help : key.panel)});
  std::vector<PanelEntry> function_keys;
  for (const ViewerKey& key : ViewerKeys()) {
    std::string text(key.panel);
    if (const auto at = text.find(kModeMark); at != std::string::npos)
      text.replace(at, kModeMark.size(), StereoModeName(mode));
    function_keys.push_back({key.name, text});
  }

  std::vector<std::string> lines = {"Keys"};
  AddList(lines, keys);
  lines.insert(lines.end(), {
                                "Pointer",
                                "  over the picture   sets the pace",
                                "  click        hand-crank mode: each move turns the",
                                "               engine one frame, down ahead, up back;",
                                "               click again to go back to the run",
                                "  double-click quit",
                                "Function keys",
                            });
  AddList(lines, function_keys);
  return lines;
}

Rect KeysPanelBox(StereoMode mode) {
  const std::vector<std::string> lines = KeysPanelText(mode);
  std::size_t longest = 0;
  for (const std::string& line : lines)
    longest = std::max(longest, line.size());
  const int width = static_cast<int>(longest) * kPanelFontWidth + 2 * kMargin;
  const int height =
      static_cast<int>(lines.size()) * (kPanelFontHeight + kLeading) - kLeading + 2 * kMargin;
  return {(kFrameWidth - width) / 2, (kFrameHeight - height) / 2, width, height};
}

DecodedFrame WithKeysPanel(DecodedFrame frame, StereoMode mode) {
  const std::vector<std::string> lines = KeysPanelText(mode);
  const Rect box = KeysPanelBox(mode);
  const auto [left, top, width, height] = box;
  const auto at = [&](int x, int y) -> std::uint32_t& {
    return frame.pixels[static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x)];
  };

  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const bool edge = x == left || x == left + width - 1 || y == top || y == top + height - 1;
      at(x, y) = edge ? kEdge : Dimmed(at(x, y));
    }
  }
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const int y0 = top + kMargin + static_cast<int>(row) * (kPanelFontHeight + kLeading);
    for (std::size_t column = 0; column < lines[row].size(); ++column) {
      const char c = lines[row][column];
      if (c < kPanelFontFirst || c > '~') continue;
      const auto& glyph = kPanelFont[static_cast<std::size_t>(c - kPanelFontFirst)];
      const int x0 = left + kMargin + static_cast<int>(column) * kPanelFontWidth;
      for (int gy = 0; gy < kPanelFontHeight; ++gy) {
        for (int gx = 0; gx < kPanelFontWidth; ++gx) {
          if (glyph[static_cast<std::size_t>(gy)] >> (kPanelFontWidth - 1 - gx) & 1)
            at(x0 + gx, y0 + gy) = kText;
        }
      }
    }
  }
  return frame;
}

}  // namespace sf
