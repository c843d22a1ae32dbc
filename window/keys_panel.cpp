// The keys panel and the note, drawn into a picture's pixels.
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

constexpr int kMargin = 8;      // between the panel's edge and its text
constexpr int kNoteMargin = 3;  // between the note's edge and its text
constexpr int kNoteBottom = 8;  // between the note and the bottom of its area
constexpr int kLeading = 1;     // between lines
constexpr std::uint32_t kText = 0xF0F0E8;
constexpr std::uint32_t kEdge = 0xA0A098;

// A pixel of the picture behind a box, at a quarter of its brightness: the engine stays
// visible, the text stands out.
std::uint32_t Dimmed(std::uint32_t rgb) {
  return (rgb >> 2) & 0x3F3F3F;
}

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

// A frame's picture at a scale, drawn on in the frame's pixels.
class Canvas {
 public:
  Canvas(DecodedFrame& picture, int scale)
      : picture_(picture), scale_(scale), width_(static_cast<std::size_t>(kFrameWidth * scale)) {}

  // `box` (frame pixels) framed, each picture pixel inside it dimmed.
  void Box(const Rect& box) {
    for (int y = box.y * scale_; y < (box.y + box.height) * scale_; ++y) {
      const int frame_y = y / scale_;
      for (int x = box.x * scale_; x < (box.x + box.width) * scale_; ++x) {
        const int frame_x = x / scale_;
        const bool edge = frame_x == box.x || frame_x == box.x + box.width - 1 ||
                          frame_y == box.y || frame_y == box.y + box.height - 1;
        std::uint32_t& pixel = At(x, y);
        pixel = edge ? kEdge : Dimmed(pixel);
      }
    }
  }

  // `text` in the panel's font with its top-left at frame pixel (left, top).
  void Text(std::string_view text, int left, int top) {
    for (std::size_t column = 0; column < text.size(); ++column) {
      const char c = text[column];
      if (c < kPanelFontFirst || c > '~') continue;
      const auto& glyph = kPanelFont[static_cast<std::size_t>(c - kPanelFontFirst)];
      const int x0 = left + static_cast<int>(column) * kPanelFontWidth;
      for (int gy = 0; gy < kPanelFontHeight; ++gy) {
        for (int gx = 0; gx < kPanelFontWidth; ++gx) {
          if (glyph[static_cast<std::size_t>(gy)] >> (kPanelFontWidth - 1 - gx) & 1)
            Block(x0 + gx, top + gy, kText);
        }
      }
    }
  }

 private:
  std::uint32_t& At(int x, int y) {
    return picture_.pixels[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
  }
  void Block(int frame_x, int frame_y, std::uint32_t colour) {
    for (int y = frame_y * scale_; y < (frame_y + 1) * scale_; ++y)
      std::fill_n(&At(frame_x * scale_, y), scale_, colour);
  }

  DecodedFrame& picture_;
  int scale_;
  std::size_t width_;
};

}  // namespace

std::string ConvergenceText(int convergence) {
  return "convergence " + std::string(convergence > 0 ? "+" : "") + std::to_string(convergence);
}

std::vector<std::string> KeysPanelText(const StereoSettings& now) {
  std::vector<PanelEntry> keys;
  for (const CommandKey& key : kCommandKeys)
    keys.push_back({key.term, std::string(key.panel.empty() ? key.help : key.panel)});
  std::vector<PanelEntry> viewer_keys;
  for (const ViewerKey& key : ViewerKeys())
    viewer_keys.push_back({key.name, std::string(key.panel)});

  std::vector<std::string> lines = {
      "Now: " + std::string(StereoModeName(now.mode)) + ", " + ConvergenceText(now.convergence) +
          ", eyes " + (now.swap ? "swapped" : "as built"),
      "Keys",
  };
  AddList(lines, keys);
  lines.insert(lines.end(), {
                                "Pointer",
                                "  over the picture   sets the pace",
                                "  click        hand-crank mode: each move turns the",
                                "               engine one frame, down ahead, up back;",
                                "               click again to go back to the run",
                                "  double-click quit",
                                "Keys that type nothing",
                            });
  AddList(lines, viewer_keys);
  return lines;
}

Rect KeysPanelBox(const StereoSettings& now) {
  const std::vector<std::string> lines = KeysPanelText(now);
  std::size_t longest = 0;
  for (const std::string& line : lines)
    longest = std::max(longest, line.size());
  const int width = static_cast<int>(longest) * kPanelFontWidth + 2 * kMargin;
  const int height =
      static_cast<int>(lines.size()) * (kPanelFontHeight + kLeading) - kLeading + 2 * kMargin;
  return {(kFrameWidth - width) / 2, (kFrameHeight - height) / 2, width, height};
}

void DrawKeysPanel(DecodedFrame& picture, int scale, const StereoSettings& now) {
  const std::vector<std::string> lines = KeysPanelText(now);
  const Rect box = KeysPanelBox(now);
  Canvas canvas(picture, scale);
  canvas.Box(box);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    canvas.Text(lines[row], box.x + kMargin,
                box.y + kMargin + static_cast<int>(row) * (kPanelFontHeight + kLeading));
  }
}

DecodedFrame WithKeysPanel(DecodedFrame frame, const StereoSettings& now) {
  DrawKeysPanel(frame, 1, now);
  return frame;
}

void DrawNote(DecodedFrame& picture, int scale, const Rect& area, std::string_view text) {
  const int width =
      std::min(area.width, static_cast<int>(text.size()) * kPanelFontWidth + 2 * kNoteMargin);
  const int height = kPanelFontHeight + 2 * kNoteMargin;
  const Rect box{area.x + (area.width - width) / 2, area.y + area.height - kNoteBottom - height,
                 width, height};
  Canvas canvas(picture, scale);
  canvas.Box(box);
  // Cut to the box: a note is a few words, but an area may be narrow.
  const auto fits = static_cast<std::size_t>((width - 2 * kNoteMargin) / kPanelFontWidth);
  canvas.Text(text.substr(0, fits), box.x + kNoteMargin, box.y + kNoteMargin);
}

}  // namespace sf
