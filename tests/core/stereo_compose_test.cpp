// What each mode makes of a pair under swapped eyes and convergence, on pairs whose
// every pixel says which view, column and row it came from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "window/stereo.h"

namespace sf {
namespace {

constexpr int kView = kFrameWidth / 2;
enum Eye { kLeftEye, kRightEye };

// A pair in which each pixel names its view, its column in the view and its row, and is
// never black: bit 23 the eye, bit 22 always set, bits 8 to 16 the row, bits 0 to 7 the
// column.
DecodedFrame TaggedPair() {
  DecodedFrame pair;
  pair.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::uint32_t eye = x < kView ? 0 : 1u << 23;  // the right eye's view comes first
      pair.pixels[static_cast<std::size_t>(y) * kFrameWidth + x] =
          eye | 1u << 22 | static_cast<std::uint32_t>(y) << 8 |
          static_cast<std::uint32_t>(x % kView);
    }
  }
  return pair;
}

struct Source {
  Eye eye;
  int x, y;
  bool operator==(const Source&) const = default;
};

Source Decoded(std::uint32_t pixel) {
  return {pixel >> 23 & 1 ? kLeftEye : kRightEye, static_cast<int>(pixel & 0xFF),
          static_cast<int>(pixel >> 8 & 0x1FF)};
}

std::uint32_t At(const StereoPictures& shown, int picture, int x, int y) {
  return shown.pictures[static_cast<std::size_t>(picture)]
      .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(shown.width) +
              static_cast<std::size_t>(x)];
}

// Screen columns [first, end) of a picture show `eye`'s view from column `from` on.
struct Span {
  Eye eye;
  int first, end, from;
  bool operator==(const Span&) const = default;
};

void PrintTo(const Span& span, std::ostream* os) {
  *os << (span.eye == kLeftEye ? "left eye's" : "right eye's") << " [" << span.first << ", "
      << span.end << ") from " << span.from;
}

// Row `y` of picture `p` as the runs of one view's consecutive columns, black left out;
// a pixel from another row ends a run and starts its own.
std::vector<Span> Spans(const StereoPictures& shown, int p, int y) {
  std::vector<Span> spans;
  for (int x = 0; x < shown.width; ++x) {
    const std::uint32_t pixel = At(shown, p, x, y);
    if (pixel == 0) continue;
    const Source source = Decoded(pixel);
    Span* last = spans.empty() ? nullptr : &spans.back();
    if (source.y == y && last != nullptr && last->eye == source.eye && last->end == x &&
        last->from + (x - last->first) == source.x) {
      ++last->end;
    } else {
      spans.push_back({source.eye, x, x + 1, source.y == y ? source.x : -1000});
    }
  }
  return spans;
}

TEST(stereo_compose_test, each_view_lands_where_its_mode_swap_and_convergence_put_it) {
  struct Case {
    StereoMode mode;
    bool swap;
    int convergence;
    std::vector<std::vector<Span>> pictures;  // the rest of each row black
  };
  // Cross and parallel start from no shift, wiggle from the frames' typical disparity,
  // 21: the left eye's view moves right by the larger half, the right eye's left.
  const Case cases[] = {
      {StereoMode::kCross, false, 0, {{{kRightEye, 0, 256, 0}, {kLeftEye, 256, 512, 0}}}},
      {StereoMode::kCross, true, 0, {{{kLeftEye, 0, 256, 0}, {kRightEye, 256, 512, 0}}}},
      {StereoMode::kParallel, false, 0, {{{kLeftEye, 0, 256, 0}, {kRightEye, 256, 512, 0}}}},
      {StereoMode::kParallel, true, 0, {{{kRightEye, 0, 256, 0}, {kLeftEye, 256, 512, 0}}}},
      // 3 further: the left eye's view 2 right, the right eye's 1 left, in its own half;
      // the columns the other view does not reach are black in both.
      {StereoMode::kCross, false, 3, {{{kRightEye, 2, 255, 3}, {kLeftEye, 258, 511, 0}}}},
      {StereoMode::kCross, true, 3, {{{kLeftEye, 2, 255, 0}, {kRightEye, 258, 511, 3}}}},
      {StereoMode::kParallel, false, 3, {{{kLeftEye, 2, 255, 0}, {kRightEye, 258, 511, 3}}}},
      {StereoMode::kParallel, true, 3, {{{kRightEye, 2, 255, 3}, {kLeftEye, 258, 511, 0}}}},
      {StereoMode::kCross, false, -5, {{{kRightEye, 3, 254, 0}, {kLeftEye, 259, 510, 5}}}},
      {StereoMode::kCross, false, -64, {{{kRightEye, 32, 224, 0}, {kLeftEye, 288, 480, 64}}}},
      {StereoMode::kCross, false, -1000, {{{kRightEye, 32, 224, 0}, {kLeftEye, 288, 480, 64}}}},
      // One view alone fuses nothing: convergence leaves it be; swap shows the other.
      {StereoMode::kLeft, false, 0, {{{kLeftEye, 128, 384, 0}}}},
      {StereoMode::kLeft, false, 9, {{{kLeftEye, 128, 384, 0}}}},
      {StereoMode::kLeft, true, 0, {{{kRightEye, 128, 384, 0}}}},
      {StereoMode::kRight, false, -9, {{{kRightEye, 128, 384, 0}}}},
      {StereoMode::kRight, true, 0, {{{kLeftEye, 128, 384, 0}}}},
      // Wiggle: each view placed alone, as the anaglyph places it, the left eye's first.
      {StereoMode::kWiggle, false, 0, {{{kLeftEye, 139, 374, 0}}, {{kRightEye, 139, 374, 21}}}},
      {StereoMode::kWiggle, true, 0, {{{kRightEye, 139, 374, 21}}, {{kLeftEye, 139, 374, 0}}}},
      {StereoMode::kWiggle, false, 1, {{{kLeftEye, 139, 373, 0}}, {{kRightEye, 139, 373, 22}}}},
      {StereoMode::kWiggle, false, 64, {{{kLeftEye, 171, 342, 0}}, {{kRightEye, 171, 342, 85}}}},
      {StereoMode::kWiggle, false, 65, {{{kLeftEye, 171, 342, 0}}, {{kRightEye, 171, 342, 85}}}},
      {StereoMode::kWiggle,
       false,
       std::numeric_limits<int>::max(),
       {{{kLeftEye, 171, 342, 0}}, {{kRightEye, 171, 342, 85}}}},
      {StereoMode::kWiggle, false, -64, {{{kLeftEye, 150, 363, 43}}, {{kRightEye, 150, 363, 0}}}},
  };
  const DecodedFrame pair = TaggedPair();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << StereoModeName(c.mode) << (c.swap ? " swapped" : "")
                                    << " convergence " << c.convergence);
    const StereoPictures shown =
        ComposeStereo(pair, {.mode = c.mode, .swap = c.swap, .convergence = c.convergence});
    ASSERT_EQ(shown.pictures.size(), c.pictures.size());
    EXPECT_EQ(shown.width, kFrameWidth);
    EXPECT_EQ(shown.height, kFrameHeight);
    for (std::size_t p = 0; p < c.pictures.size(); ++p) {
      for (const int y : {0, 200, kFrameHeight - 1})
        EXPECT_EQ(Spans(shown, static_cast<int>(p), y), c.pictures[p])
            << "picture " << p << ", row " << y;
    }
  }
}

TEST(stereo_compose_test, convergence_stops_at_its_limits) {
  const std::pair<int, int> cases[] = {
      {0, 0},
      {-64, -64},
      {64, 64},
      {-65, -64},
      {65, 64},
      {-1000, -64},
      {std::numeric_limits<int>::min(), -64},
      {std::numeric_limits<int>::max(), 64},
  };
  for (const auto& [asked, kept] : cases)
    EXPECT_EQ(ClampedConvergence(asked), kept) << asked;
}

// A black pair with one white point on row 200 of one eye's view.
DecodedFrame PointIn(Eye eye, int x) {
  DecodedFrame pair;
  pair.pixels.assign(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, 0);
  const int column = (eye == kLeftEye ? kView : 0) + x;
  pair.pixels[std::size_t{200} * kFrameWidth + static_cast<std::size_t>(column)] = 0xFFFFFF;
  return pair;
}

struct Lit {
  int picture, x, y;
  std::uint32_t colour;
  bool operator==(const Lit&) const = default;
};

void PrintTo(const Lit& lit, std::ostream* os) {
  *os << "picture " << lit.picture << " (" << lit.x << ", " << lit.y << ") " << std::hex
      << lit.colour;
}

std::vector<Lit> LitPixels(const StereoPictures& shown) {
  std::vector<Lit> lit;
  for (int p = 0; p < static_cast<int>(shown.pictures.size()); ++p) {
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        if (const std::uint32_t pixel = At(shown, p, x, y)) lit.push_back({p, x, y, pixel});
      }
    }
  }
  return lit;
}

TEST(stereo_compose_test, each_anaglyph_gives_each_eye_its_filter_and_its_place) {
  // What a point seen by one eye alone looks like: the colour of that eye's filter.
  struct Glasses {
    StereoMode mode;
    std::uint32_t left_filter, right_filter;
  };
  const Glasses glasses[] = {
      {StereoMode::kAnaglyph, 0xFF0000, 0x00FFFF},
      {StereoMode::kAnaglyphGray, 0xFF0000, 0x00FFFF},
      {StereoMode::kGreenMagenta, 0x00FF00, 0xFF00FF},
      {StereoMode::kAmberBlue, 0xFFF200, 0x000DFF},
  };
  // Where column 100 of each view lands: moved by half the shift each, the odd pixel to
  // the left eye's view, about the middle of the frame.
  struct Place {
    int convergence, left_eye_x, right_eye_x;
  };
  const Place places[] = {{0, 239, 218}, {3, 240, 216}, {-64, 207, 250}, {-99, 207, 250}};
  for (const Glasses& g : glasses) {
    for (const Place& place : places) {
      for (const bool swap : {false, true}) {
        SCOPED_TRACE(testing::Message() << StereoModeName(g.mode) << (swap ? " swapped" : "")
                                        << " convergence " << place.convergence);
        const StereoSettings settings{
            .mode = g.mode, .swap = swap, .convergence = place.convergence};
        const std::vector<Lit> left_eye{
            {0, place.left_eye_x, 200, swap ? g.right_filter : g.left_filter}};
        const std::vector<Lit> right_eye{
            {0, place.right_eye_x, 200, swap ? g.left_filter : g.right_filter}};
        EXPECT_EQ(LitPixels(ComposeStereo(PointIn(kLeftEye, 100), settings)), left_eye);
        EXPECT_EQ(LitPixels(ComposeStereo(PointIn(kRightEye, 100), settings)), right_eye);
      }
    }
  }
}

TEST(stereo_compose_test, anaglyph_colours_follow_the_published_matrices) {
  // Each expected colour worked out by hand from the published weights, unrounded.
  struct Case {
    StereoMode mode;
    std::uint32_t left_eye, right_eye;
    double red, green, blue;
  };
  const Case cases[] = {
      {StereoMode::kAnaglyph, 0xC86432, 0x3264C8, 138.65, 76.1, 224.95},
      {StereoMode::kAnaglyph, 0x78B43C, 0x5A28DC, 147.45, 46.82, 252.84},
      {StereoMode::kAnaglyphGray, 0xC86432, 0x3264C8, 124.2, 96.45, 96.45},
      {StereoMode::kAnaglyphGray, 0x78B43C, 0x5A28DC, 148.38, 75.47, 75.47},
      {StereoMode::kGreenMagenta, 0xC86432, 0x3264C8, 71.6, 115.45, 190.7},
      {StereoMode::kGreenMagenta, 0x78B43C, 0x5A28DC, 42.87, 146.56, 204.55},
      {StereoMode::kAmberBlue, 0xC86432, 0x3264C8, 190.35, 92.1, 181.6},
      {StereoMode::kAmberBlue, 0x78B43C, 0x5A28DC, 98.38, 163.68, 181.9},
      // Past the ends, a channel stops at 0 or 255.
      {StereoMode::kAmberBlue, 0xFFFFFF, 0x000000, 255, 242.25, 0},
      {StereoMode::kGreenMagenta, 0x000000, 0xFFFFFF, 255, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << StereoModeName(c.mode) << std::hex << " " << c.left_eye << " " << c.right_eye);
    DecodedFrame pair;
    pair.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    for (std::size_t i = 0; i < pair.pixels.size(); ++i)
      pair.pixels[i] = i % kFrameWidth < kView ? c.right_eye : c.left_eye;
    const std::uint32_t shown = At(ComposeStereo(pair, {.mode = c.mode}), 0, kView, 200);
    EXPECT_NEAR(shown >> 16 & 0xFF, c.red, 1);
    EXPECT_NEAR(shown >> 8 & 0xFF, c.green, 1);
    EXPECT_NEAR(shown & 0xFF, c.blue, 1);
  }
}

TEST(stereo_compose_test, wiggle_keeps_the_middle_depth_still) {
  // A point at the convergence's disparity stands in the same place in both pictures;
  // nearer and farther points rock by their distance from it about the middle of their
  // two images, where they stood before.
  for (const int convergence : {0, 5, -20}) {
    const int pivot = kAnaglyphShift + convergence;
    for (const int off : {0, 6, -6}) {
      SCOPED_TRACE(testing::Message()
                   << "convergence " << convergence << ", " << off << " from the pivot");
      DecodedFrame pair;
      pair.pixels.assign(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, 0);
      pair.pixels[200 * kFrameWidth + 120] = 0xFFFFFF;                        // right eye's
      pair.pixels[200 * kFrameWidth + kView + 120 - pivot - off] = 0xFFFFFF;  // left eye's
      const auto lit =
          LitPixels(ComposeStereo(pair, {.mode = StereoMode::kWiggle, .convergence = convergence}));
      ASSERT_EQ(lit.size(), 2u);
      EXPECT_EQ(lit[0].picture, 0);
      EXPECT_EQ(lit[1].picture, 1);
      EXPECT_EQ(lit[1].x - lit[0].x, off);
      EXPECT_NEAR((lit[0].x + lit[1].x) / 2.0,
                  (kFrameWidth - kView) / 2.0 + 120 - (pivot + off) / 2.0, 0.5);
    }
  }
}

TEST(stereo_compose_test, interleaved_modes_give_each_eye_its_screen_parity_at_every_scale) {
  // The left eye's view on the screen's even rows (columns; squares whose column plus
  // row is even), counted from the screen's top-left wherever the picture lies; swapped,
  // the other way round. Views placed as the anaglyph places them.
  struct Origin {
    int x, y;
  };
  const Origin origins[] = {{0, 0}, {1, 0}, {0, 1}, {-1, 3}, {1281, 720}};
  struct Shift {
    int convergence, left_eye_at, right_eye_at;  // where each view's column 0 lands
  };
  const Shift shifts[] = {{0, 139, 118}, {3, 140, 116}};
  const DecodedFrame pair = TaggedPair();
  for (const StereoMode mode :
       {StereoMode::kRows, StereoMode::kColumns, StereoMode::kCheckerboard}) {
    for (const int scale : {1, 2, 3}) {
      for (const Origin& origin : origins) {
        for (const bool swap : {false, true}) {
          for (const Shift& shift : shifts) {
            SCOPED_TRACE(testing::Message()
                         << StereoModeName(mode) << " at scale " << scale << " from (" << origin.x
                         << ", " << origin.y << ")" << (swap ? " swapped" : "") << " convergence "
                         << shift.convergence);
            const StereoPictures shown = ComposeStereo(pair, {.mode = mode,
                                                              .swap = swap,
                                                              .convergence = shift.convergence,
                                                              .scale = scale,
                                                              .screen_x = origin.x,
                                                              .screen_y = origin.y});
            ASSERT_EQ(shown.pictures.size(), 1u);
            ASSERT_EQ(shown.width, kFrameWidth * scale);
            ASSERT_EQ(shown.height, kFrameHeight * scale);
            ASSERT_EQ(shown.pictures[0].pixels.size(), static_cast<std::size_t>(shown.width) *
                                                           static_cast<std::size_t>(shown.height));
            // A band of columns across the middle, every row of it, and what each eye
            // sees of the view's rows and columns there.
            std::set<int> rows_seen[2], columns_seen[2];
            int wrong = 0;
            for (int y = 0; y < shown.height; ++y) {
              for (int x = kView * scale - 4 * scale; x < kView * scale + 4 * scale; ++x) {
                const int screen_x = origin.x + x, screen_y = origin.y + y;
                const int sum = mode == StereoMode::kRows      ? screen_y
                                : mode == StereoMode::kColumns ? screen_x
                                                               : screen_x + screen_y;
                const Eye eye = (sum % 2 == 0) != swap ? kLeftEye : kRightEye;
                const Source expected{
                    eye, x / scale - (eye == kLeftEye ? shift.left_eye_at : shift.right_eye_at),
                    y / scale};
                const Source source = Decoded(At(shown, 0, x, y));
                if (!(source == expected) && ++wrong <= 3) {
                  ADD_FAILURE() << "screen (" << screen_x << ", " << screen_y
                                << "): " << (source.eye == kLeftEye ? "left" : "right")
                                << " eye's (" << source.x << ", " << source.y << ")";
                }
                rows_seen[source.eye].insert(source.y);
                columns_seen[source.eye].insert(source.x);
              }
            }
            // From scale 2 each frame pixel covers both parities: nothing of either
            // view is lost.
            for (const Eye eye : {kLeftEye, kRightEye}) {
              if (scale == 1) continue;
              if (mode != StereoMode::kColumns) {
                EXPECT_EQ(rows_seen[eye].size(), static_cast<std::size_t>(kFrameHeight));
              }
              EXPECT_EQ(columns_seen[eye].size(), 8u);
            }
          }
        }
      }
    }
  }
}

TEST(stereo_compose_test, television_halves_squeeze_each_eyes_whole_picture) {
  // Column 100 of each view on row 200, placed as the anaglyph places it, then halved:
  // its frame pixel shares a squeezed pixel with a black neighbour.
  struct Case {
    StereoMode mode;
    bool swap;
    int convergence;
    Lit left_eye, right_eye;
  };
  const Case cases[] = {
      {StereoMode::kSideBySideHalf, false, 0, {0, 119, 200, 0x808080}, {0, 365, 200, 0x808080}},
      {StereoMode::kSideBySideHalf, true, 0, {0, 375, 200, 0x808080}, {0, 109, 200, 0x808080}},
      {StereoMode::kSideBySideHalf, false, 3, {0, 120, 200, 0x808080}, {0, 364, 200, 0x808080}},
      {StereoMode::kTopBottomHalf, false, 0, {0, 239, 100, 0x808080}, {0, 218, 292, 0x808080}},
      {StereoMode::kTopBottomHalf, true, 0, {0, 239, 292, 0x808080}, {0, 218, 100, 0x808080}},
      {StereoMode::kTopBottomHalf, false, 3, {0, 240, 100, 0x808080}, {0, 216, 292, 0x808080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << StereoModeName(c.mode) << (c.swap ? " swapped" : "")
                                    << " convergence " << c.convergence);
    const StereoSettings settings{.mode = c.mode, .swap = c.swap, .convergence = c.convergence};
    EXPECT_EQ(LitPixels(ComposeStereo(PointIn(kLeftEye, 100), settings)),
              std::vector<Lit>{c.left_eye});
    EXPECT_EQ(LitPixels(ComposeStereo(PointIn(kRightEye, 100), settings)),
              std::vector<Lit>{c.right_eye});
  }
  // Where one view has no partner, neither shows: a lit pair leaves the same black margins
  // in each half as the anaglyph's, halved.
  DecodedFrame grey;
  grey.pixels.assign(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, 0x808080);
  const StereoPictures sbs = ComposeStereo(grey, {.mode = StereoMode::kSideBySideHalf});
  std::vector<int> lit;
  for (int x = 0; x < kFrameWidth; ++x) {
    if (At(sbs, 0, x, 200) == 0x808080) lit.push_back(x);
  }
  ASSERT_FALSE(lit.empty());
  EXPECT_EQ(lit.front(), 70);  // 139 / 2 shares its pixel with black
  EXPECT_EQ(lit.back(), 256 + 186);
  EXPECT_EQ(lit.size(), 2u * (186 - 70 + 1));
}

TEST(stereo_compose_test, pictures_made_again_in_kept_memory_are_as_new) {
  // From mode to mode, size to size and back: nothing of the last picture stays behind.
  const StereoSettings sequence[] = {
      {.mode = StereoMode::kWiggle},
      {.mode = StereoMode::kRows, .scale = 3, .screen_x = 1},
      {.mode = StereoMode::kCross, .convergence = -64},
      {.mode = StereoMode::kCheckerboard, .swap = true, .scale = 2},
      {.mode = StereoMode::kAmberBlue, .convergence = 64},
      {.mode = StereoMode::kLeft},
      {.mode = StereoMode::kWiggle, .swap = true},
  };
  const DecodedFrame pair = TaggedPair();
  StereoPictures kept;
  for (const StereoSettings& settings : sequence) {
    SCOPED_TRACE(StereoModeName(settings.mode));
    ComposeStereo(pair, settings, kept);
    const StereoPictures fresh = ComposeStereo(pair, settings);
    EXPECT_EQ(kept.width, fresh.width);
    EXPECT_EQ(kept.height, fresh.height);
    ASSERT_EQ(kept.pictures.size(), fresh.pictures.size());
    for (std::size_t p = 0; p < fresh.pictures.size(); ++p)
      EXPECT_TRUE(kept.pictures[p].pixels == fresh.pictures[p].pixels) << "picture " << p;
  }
}

}  // namespace
}  // namespace sf
