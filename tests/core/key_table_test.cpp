// The key tables against everything that lists the keys apart from them: the manual
// page, written by hand, and the keys panel, whose box must still fit the picture.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/frame_format.h"
#include "input/keyboard.h"
#include "window/keys_panel.h"
#include "window/viewer_keys.h"

namespace sf {
namespace {

// The keys a list names, one a word: "+ or ,", "*, space or ." and "* space ." alike.
std::set<std::string> KeyWords(std::string_view list) {
  std::set<std::string> words;
  std::istringstream in{std::string(list)};
  for (std::string word; in >> word;) {
    if (word.size() > 1 && word.back() == ',') word.pop_back();
    if (word != "or") words.insert(word);
  }
  return words;
}

// The text of a roff font macro's line (".B x", ".BR a " b " c"): its arguments, quotes
// taken off, run together where the macro alternates fonts, "\-" as "-".
std::string RoffText(const std::string& line) {
  const bool alternating = line.starts_with(".BR ");
  std::string text;
  bool quoted = false;
  for (std::size_t i = line.find(' ') + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
      text += '-';
      ++i;
    } else if (c != ' ' || quoted || !alternating) {
      text += c;
    }
  }
  return text;
}

TEST(key_table_test, the_manual_page_lists_exactly_the_tables_keys) {
  std::set<std::string> table;
  for (const CommandKey& key : kCommandKeys) {
    // The term names every character that gives the command, and nothing else.
    std::set<std::string> typed;
    for (const char c : key.characters)
      typed.insert(c == ' ' ? "space" : c == kEscape ? "Escape" : std::string(1, c));
    EXPECT_EQ(KeyWords(key.term), typed) << key.term;
    table.insert(typed.begin(), typed.end());
  }
  for (const ViewerKey& key : ViewerKeys())
    table.insert(std::string(key.name));

  std::ifstream file(SF_MANUAL_PAGE);
  ASSERT_TRUE(file) << SF_MANUAL_PAGE;
  std::set<std::string> manual;
  bool in_keys = false, tag_next = false;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(".SH")) in_keys = line == ".SH KEYS";
    if (!in_keys) continue;
    if (tag_next) {
      const std::set<std::string> words = KeyWords(RoffText(line));
      manual.insert(words.begin(), words.end());
    }
    tag_next = line.starts_with(".TP");
  }
  EXPECT_EQ(manual, table);
}

TEST(key_table_test, the_keys_panel_fits_the_picture_in_every_mode) {
  for (const StereoModeInfo& info : StereoModes()) {
    const StereoMode mode = info.mode;
    SCOPED_TRACE(StereoModeName(mode));
    // The longest the line of the setting now can be.
    const Rect box = KeysPanelBox({.mode = mode, .swap = true, .convergence = -64});
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, kFrameWidth);
    EXPECT_LE(box.y + box.height, kFrameHeight);
  }
}

}  // namespace
}  // namespace sf
