// The settings file: what each line sets, and the one warning a bad line gets.
#include "window/settings.h"

#include <gtest/gtest.h>

namespace sf {
namespace {

TEST(settings_test, reads_each_key_and_warns_once_per_bad_line) {
  struct Case {
    std::string text;
    Settings expected;
    std::vector<std::string> warnings;
  };
  const std::string f = "/home/u/.config/straight-four/straight-four.conf";
  const Case cases[] = {
      {"", {}, {}},
      {"# only a comment\n\n   \n", {}, {}},
      {"stereo = anaglyph\nscale=2\n  fullscreen =  yes  \r\n",
       {2, StereoMode::kAnaglyph, true},
       {}},
      {"fullscreen = off", {std::nullopt, std::nullopt, false}, {}},
      {"stereo = parallel\nstereo = left", {std::nullopt, StereoMode::kLeft, std::nullopt}, {}},
      {"scale = 9\nstereo = right",
       {std::nullopt, StereoMode::kRight, std::nullopt},
       {f + ":1: scale takes a whole number from 1 to 8, not \"9\"; using the screen's"}},
      {"# mine\nstereo = 3d\n",
       {},
       {f + ":2: stereo takes cross, parallel, anaglyph, left or right, not \"3d\"; using cross"}},
      {"fullscreen = maybe", {}, {f + ":1: fullscreen takes yes or no, not \"maybe\"; using no"}},
      {"colour = red\nscale 2",
       {},
       {f + ":1: no setting \"colour\" (stereo, scale and fullscreen are); ignored",
        f + ":2: \"scale 2\" is not key = value; ignored"}},
      // A later bad line for a key leaves that key at its default.
      {"stereo = left\nstereo = up",
       {},
       {f + ":2: stereo takes cross, parallel, anaglyph, "
            "left or right, not \"up\"; using cross"}},
      // Nothing from the file reaches a terminal raw, nor at full length.
      {"stereo = \x1b[2J" + std::string(100, 'z'),
       {},
       {f + ":1: stereo takes cross, parallel, anaglyph, left or right, not \"\\x1b[2J" +
        std::string(36, 'z') + "...\"; using cross"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ReadSettings read = ParseSettings(c.text, f);
    EXPECT_EQ(read.settings.scale, c.expected.scale);
    EXPECT_EQ(read.settings.stereo, c.expected.stereo);
    EXPECT_EQ(read.settings.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(read.warnings, c.warnings);
  }
}

}  // namespace
}  // namespace sf
