// The pair's two views and what each mode makes of them.
#include "window/stereo.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "window/anaglyph_matrices.h"

namespace sf {
namespace {

constexpr int kViewWidth = kFrameWidth / 2;  // each eye's view, 256 x 384
constexpr int kRightEyeLeft = 0;             // where each view starts in a pair
constexpr int kLeftEyeLeft = kViewWidth;
constexpr int kCentredLeft = (kFrameWidth - kViewWidth) / 2;  // one view in the middle

// Cross and parallel viewing fuse the halves as they are: their depth is already where
// the renderer put it. The modes that lay the views over each other, or show each eye a
// picture of the whole screen, start with the scene's middle depth in the screen plane.
constexpr StereoModeInfo kModes[] = {
    {StereoMode::kCross, "cross", "side by side for cross-eyed viewing (the default)", true, 0,
     StereoOutput::kFrame},
    {StereoMode::kParallel, "parallel", "side by side for wall-eyed (parallel) viewing", true, 0,
     StereoOutput::kFrame},
    {StereoMode::kAnaglyph, "anaglyph", "one picture for red-cyan glasses, red over the left eye",
     true, kAnaglyphShift, StereoOutput::kFrame},
    {StereoMode::kAnaglyphGray, "anaglyph-gray",
     "red-cyan glasses, in grey: the least strain on the eyes", true, kAnaglyphShift,
     StereoOutput::kFrame},
    {StereoMode::kGreenMagenta, "green-magenta", "green-magenta glasses, green over the left eye",
     true, kAnaglyphShift, StereoOutput::kFrame},
    {StereoMode::kAmberBlue, "amber-blue",
     "amber-blue (ColorCode 3-D) glasses, amber over the left eye", true, kAnaglyphShift,
     StereoOutput::kFrame},
    {StereoMode::kLeft, "left", "the left eye's view alone", false, 0, StereoOutput::kFrame},
    {StereoMode::kRight, "right", "the right eye's view alone", false, 0, StereoOutput::kFrame},
    {StereoMode::kWiggle, "wiggle",
     "no glasses: the two views in turn, the engine rocking in depth", true, kAnaglyphShift,
     StereoOutput::kAlternating},
    {StereoMode::kRows, "rows", "passive (polarised) 3D screens: the eyes on alternate rows", true,
     kAnaglyphShift, StereoOutput::kScreenPixels},
    {StereoMode::kColumns, "columns",
     "parallax-barrier screens, or a passive 3D screen on its side", true, kAnaglyphShift,
     StereoOutput::kScreenPixels},
    {StereoMode::kCheckerboard, "checkerboard", "DLP 3D-ready televisions", true, kAnaglyphShift,
     StereoOutput::kScreenPixels},
    {StereoMode::kSideBySideHalf, "side-by-side-half",
     "3D televisions' side-by-side input, in full screen", true, kAnaglyphShift,
     StereoOutput::kHalves},
    {StereoMode::kTopBottomHalf, "top-bottom-half",
     "3D televisions' top-and-bottom input, in full screen", true, kAnaglyphShift,
     StereoOutput::kHalves},
};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (static_cast<std::size_t>(kModes[i].mode) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "StereoModeInfoOf looks a mode up by its number");
static_assert(kAnaglyphShift + kMostConvergence < kViewWidth &&
                  -(kAnaglyphShift + kLeastConvergence) < kViewWidth,
              "the views always overlap");

int FloorHalf(int value) {
  return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// One eye's view on a view-wide canvas: where it starts in the pair, and where its first
// column lands on the canvas.
struct Placed {
  int source_left;
  int at;
};

// The two views as a mode places them: the one for the left eye (its filter, its rows,
// its half) and the one for the right, and the canvas columns [first, end) that both
// cover. Outside them a view has no partner, so both are black there.
struct Views {
  Placed for_left;
  Placed for_right;
  int first;
  int end;
};

Views Arrange(int shift, bool swap) {
  const int right_move = FloorHalf(shift);  // the odd pixel to the left eye's view
  const Placed left{kLeftEyeLeft, shift - right_move};
  const Placed right{kRightEyeLeft, -right_move};
  Views views{left, right, std::max({0, left.at, right.at}),
              std::min({kViewWidth, kViewWidth + left.at, kViewWidth + right.at})};
  // Placed first, then exchanged: a swapped pair keeps its depth in the screen plane, so
  // that glasses worn the other way round see just what the others see.
  if (swap) std::swap(views.for_left, views.for_right);
  return views;
}

using Row = std::uint32_t*;

// Row `y` of a picture `width` pixels wide.
Row RowOf(DecodedFrame& picture, std::size_t width, int y) {
  return picture.pixels.data() + width * static_cast<std::size_t>(y);
}

const std::uint32_t* PairRow(const DecodedFrame& pair, int y) {
  return pair.pixels.data() + static_cast<std::size_t>(kFrameWidth) * static_cast<std::size_t>(y);
}

// Copies `view`'s covered columns of row `y` to `out`, the canvas's first column at
// `out[0]`; the rest of `out` is left as it is.
void Draw(const DecodedFrame& pair, const Placed& view, const Views& views, int y, Row out) {
  std::copy_n(PairRow(pair, y) + view.source_left + views.first - view.at, views.end - views.first,
              out + views.first);
}

// Row `y` of one eye's view placed as `left` and `right` place theirs, centred on black.
void Alone(const DecodedFrame& pair, const Placed& view, const Views& views, int y, Row out) {
  std::fill_n(out, kFrameWidth, 0u);
  Draw(pair, view, views, y, out + kCentredLeft);
}

// Each picture black, `width` x `height`, reusing what `into` already holds.
void Blank(StereoPictures& into, std::size_t count, int width, int height) {
  into.width = width;
  into.height = height;
  into.pictures.resize(count);
  for (DecodedFrame& picture : into.pictures)
    picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

std::uint32_t Mix(const AnaglyphMatrices& m, std::uint32_t left_eye, std::uint32_t right_eye) {
  const auto channels = [](std::uint32_t rgb) {
    return std::array<double, 3>{static_cast<double>(rgb >> 16 & 0xFF),
                                 static_cast<double>(rgb >> 8 & 0xFF),
                                 static_cast<double>(rgb & 0xFF)};
  };
  const auto l = channels(left_eye);
  const auto r = channels(right_eye);
  std::uint32_t out = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    double v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v += m.from_left_eye[c][k] * l[k] + m.from_right_eye[c][k] * r[k];
    out = out << 8 | static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return out;
}

void Anaglyph(const DecodedFrame& pair, const Views& views, const AnaglyphMatrices& m,
              DecodedFrame& out) {
  for (int y = 0; y < kFrameHeight; ++y) {
    const std::uint32_t* left_eye =
        PairRow(pair, y) + views.for_left.source_left - views.for_left.at;
    const std::uint32_t* right_eye =
        PairRow(pair, y) + views.for_right.source_left - views.for_right.at;
    const Row row = RowOf(out, kFrameWidth, y) + kCentredLeft;
    for (int u = views.first; u < views.end; ++u)
      row[u] = Mix(m, left_eye[u], right_eye[u]);
  }
}

// The channels' mean, rounded half up.
std::uint32_t Mean(std::uint32_t a, std::uint32_t b) {
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8)
    out = out << 8 | (((a >> shift & 0xFF) + (b >> shift & 0xFF) + 1) / 2);
  return out;
}

// Each eye's whole picture squeezed into half the frame, the first eye's in the left (or
// top) half: a television stretches each half back to the whole screen.
void Halves(const DecodedFrame& pair, const Views& views, bool side_by_side, DecodedFrame& out) {
  std::array<std::uint32_t, kFrameWidth> first{}, second{};
  if (side_by_side) {
    for (int y = 0; y < kFrameHeight; ++y) {
      Alone(pair, views.for_left, views, y, first.data());
      Alone(pair, views.for_right, views, y, second.data());
      const Row row = RowOf(out, kFrameWidth, y);
      for (std::size_t x = 0; x < kViewWidth; ++x) {
        row[x] = Mean(first[2 * x], first[2 * x + 1]);
        row[kViewWidth + x] = Mean(second[2 * x], second[2 * x + 1]);
      }
    }
  } else {
    constexpr int kHalfHeight = kFrameHeight / 2;
    for (int y = 0; y < kFrameHeight; ++y) {
      const Placed& view = y < kHalfHeight ? views.for_left : views.for_right;
      const int from = 2 * (y % kHalfHeight);
      Alone(pair, view, views, from, first.data());
      Alone(pair, view, views, from + 1, second.data());
      const Row row = RowOf(out, kFrameWidth, y);
      for (std::size_t x = 0; x < kFrameWidth; ++x)
        row[x] = Mean(first[x], second[x]);
    }
  }
}

// The two eyes' pictures woven in the screen's own pixels: the left eye's on the screen
// rows (columns, squares) whose number is even counting from the screen's top-left, the
// right eye's on the rest. Built at the scale the screen shows, since scaling a woven
// picture would give each eye whole blocks of the other's rows; at scale 2 and above each
// frame row covers an even and an odd screen row, so each eye still sees every row of
// its view.
void Weave(const DecodedFrame& pair, const Views& views, const StereoSettings& settings, int scale,
           DecodedFrame& out) {
  const auto width = static_cast<std::size_t>(kFrameWidth) * static_cast<std::size_t>(scale);
  const bool odd_x = (settings.screen_x & 1) != 0;
  std::array<std::array<std::uint32_t, kFrameWidth>, 2> eyes{};  // a frame row of each
  for (int y = 0; y < kFrameHeight; ++y) {
    Alone(pair, views.for_left, views, y, eyes[0].data());
    Alone(pair, views.for_right, views, y, eyes[1].data());
    // The first screen row of each parity is made from the frame row; the others copy it.
    std::array<Row, 2> made{nullptr, nullptr};
    for (int i = 0; i < scale; ++i) {
      const int screen_row = y * scale + i;
      const Row row = RowOf(out, width, screen_row);
      const auto parity = static_cast<std::size_t>((settings.screen_y + screen_row) & 1);
      if (made[parity] != nullptr) {
        std::copy_n(made[parity], width, row);
        continue;
      }
      made[parity] = row;
      // Which eye the screen column `x` of this row belongs to: by row, by column, or by both.
      std::size_t at = 0;
      for (std::size_t x = 0; x < kFrameWidth; ++x) {
        for (int j = 0; j < scale; ++j, ++at) {
          const std::size_t column = (at & 1) ^ (odd_x ? 1 : 0);
          const std::size_t eye = settings.mode == StereoMode::kRows      ? parity
                                  : settings.mode == StereoMode::kColumns ? column
                                                                          : column ^ parity;
          row[at] = eyes[eye][x];
        }
      }
    }
  }
}

}  // namespace

std::span<const StereoModeInfo> StereoModes() {
  return kModes;
}

const StereoModeInfo& StereoModeInfoOf(StereoMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  assert(index < std::size(kModes));
  return kModes[index];
}

std::optional<StereoMode> StereoModeNamed(std::string_view name) {
  for (const StereoModeInfo& m : kModes) {
    if (m.name == name) return m.mode;
  }
  return std::nullopt;
}

std::string_view StereoModeName(StereoMode mode) {
  return StereoModeInfoOf(mode).name;
}

std::string StereoModeNames() {
  std::string names;
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (i > 0) names += i + 1 == std::size(kModes) ? " or " : ", ";
    names += kModes[i].name;
  }
  return names;
}

StereoMode StereoModeAfter(StereoMode mode, int steps) {
  const auto count = static_cast<int>(std::size(kModes));
  const int index = ((static_cast<int>(mode) + steps) % count + count) % count;
  return kModes[static_cast<std::size_t>(index)].mode;
}

int ClampedConvergence(int convergence) {
  return std::clamp(convergence, kLeastConvergence, kMostConvergence);
}

void ComposeStereo(const DecodedFrame& pair, const StereoSettings& settings, StereoPictures& into) {
  const StereoModeInfo& info = StereoModeInfoOf(settings.mode);
  const int shift = info.fuses ? info.default_shift + ClampedConvergence(settings.convergence) : 0;
  const Views views = Arrange(shift, settings.swap);
  switch (info.output) {
    case StereoOutput::kFrame:
    case StereoOutput::kHalves:
      Blank(into, 1, kFrameWidth, kFrameHeight);
      break;
    case StereoOutput::kAlternating:
      Blank(into, 2, kFrameWidth, kFrameHeight);
      break;
    case StereoOutput::kScreenPixels: {
      const int scale = std::max(1, settings.scale);
      Blank(into, 1, kFrameWidth * scale, kFrameHeight * scale);
      break;
    }
  }
  DecodedFrame& out = into.pictures.front();
  switch (settings.mode) {
    case StereoMode::kCross:
    case StereoMode::kParallel: {
      const bool cross = settings.mode == StereoMode::kCross;
      for (int y = 0; y < kFrameHeight; ++y) {
        const Row row = RowOf(out, kFrameWidth, y);
        Draw(pair, views.for_right, views, y, row + (cross ? 0 : kViewWidth));
        Draw(pair, views.for_left, views, y, row + (cross ? kViewWidth : 0));
      }
      break;
    }
    case StereoMode::kAnaglyph:
      Anaglyph(pair, views, kRedCyanDubois, out);
      break;
    case StereoMode::kAnaglyphGray:
      Anaglyph(pair, views, kRedCyanGray, out);
      break;
    case StereoMode::kGreenMagenta:
      Anaglyph(pair, views, kGreenMagentaDubois, out);
      break;
    case StereoMode::kAmberBlue:
      Anaglyph(pair, views, kAmberBlueDubois, out);
      break;
    case StereoMode::kLeft:
    case StereoMode::kRight:
    case StereoMode::kWiggle:
      // Wiggle places each view as the anaglyph does, so that the scene's middle depth
      // stays still and the near and far parts rock about it.
      for (int y = 0; y < kFrameHeight; ++y) {
        if (settings.mode != StereoMode::kRight)
          Draw(pair, views.for_left, views, y, RowOf(out, kFrameWidth, y) + kCentredLeft);
        if (settings.mode != StereoMode::kLeft)
          Draw(pair, views.for_right, views, y,
               RowOf(into.pictures.back(), kFrameWidth, y) + kCentredLeft);
      }
      break;
    case StereoMode::kRows:
    case StereoMode::kColumns:
    case StereoMode::kCheckerboard:
      Weave(pair, views, settings, std::max(1, settings.scale), out);
      break;
    case StereoMode::kSideBySideHalf:
    case StereoMode::kTopBottomHalf:
      Halves(pair, views, settings.mode == StereoMode::kSideBySideHalf, out);
      break;
  }
}

StereoPictures ComposeStereo(DecodedFrame pair, const StereoSettings& settings) {
  StereoPictures shown;
  if (settings.mode == StereoMode::kCross && settings.convergence == 0 && !settings.swap) {
    shown.pictures.push_back(std::move(pair));  // as built in
  } else {
    ComposeStereo(pair, settings, shown);
  }
  return shown;
}

DecodedFrame ShowInMode(DecodedFrame frame, StereoMode mode) {
  return std::move(ComposeStereo(std::move(frame), {.mode = mode}).pictures.front());
}

}  // namespace sf
