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

DecodedFrame Black() {
  DecodedFrame frame;
  frame.pixels.assign(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, 0);
  return frame;
}

std::size_t Index(int x, int y) {
  return static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x);
}

// Draws `view`'s covered columns with the canvas's first column at column `left` of `out`.
void Draw(const DecodedFrame& pair, const Placed& view, const Views& views, DecodedFrame& out,
          int left) {
  for (int y = 0; y < kFrameHeight; ++y) {
    std::copy_n(pair.pixels.begin() +
                    static_cast<std::ptrdiff_t>(Index(view.source_left + views.first - view.at, y)),
                views.end - views.first,
                out.pixels.begin() + static_cast<std::ptrdiff_t>(Index(left + views.first, y)));
  }
}

// One eye's view placed as `left` and `right` place theirs, centred on black.
DecodedFrame Alone(const DecodedFrame& pair, const Placed& view, const Views& views) {
  DecodedFrame out = Black();
  Draw(pair, view, views, out, kCentredLeft);
  return out;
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

DecodedFrame Anaglyph(const DecodedFrame& pair, const Views& views, const AnaglyphMatrices& m) {
  DecodedFrame out = Black();
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int u = views.first; u < views.end; ++u) {
      out.pixels[Index(kCentredLeft + u, y)] =
          Mix(m, pair.pixels[Index(views.for_left.source_left + u - views.for_left.at, y)],
              pair.pixels[Index(views.for_right.source_left + u - views.for_right.at, y)]);
    }
  }
  return out;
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
DecodedFrame Halves(const DecodedFrame& first, const DecodedFrame& second, bool side_by_side) {
  DecodedFrame out = Black();
  const DecodedFrame* eyes[] = {&first, &second};
  if (side_by_side) {
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const DecodedFrame& eye = *eyes[x / kViewWidth];
        const int from = 2 * (x % kViewWidth);
        out.pixels[Index(x, y)] = Mean(eye.pixels[Index(from, y)], eye.pixels[Index(from + 1, y)]);
      }
    }
  } else {
    constexpr int kHalfHeight = kFrameHeight / 2;
    for (int y = 0; y < kFrameHeight; ++y) {
      const DecodedFrame& eye = *eyes[y / kHalfHeight];
      const int from = 2 * (y % kHalfHeight);
      for (int x = 0; x < kFrameWidth; ++x)
        out.pixels[Index(x, y)] = Mean(eye.pixels[Index(x, from)], eye.pixels[Index(x, from + 1)]);
    }
  }
  return out;
}

// The two eyes' pictures woven in the screen's own pixels: `even` on the screen rows
// (columns, squares) whose number is even counting from the screen's top-left, `odd` on
// the rest. Built at the scale the screen shows, since scaling a woven picture would give
// each eye whole blocks of the other's rows; at scale 2 and above each frame row covers
// an even and an odd screen row, so each eye still sees every row of its view.
DecodedFrame Weave(const DecodedFrame& even, const DecodedFrame& odd, StereoMode mode, int scale,
                   int screen_x, int screen_y) {
  const auto width = static_cast<std::size_t>(kFrameWidth) * static_cast<std::size_t>(scale);
  DecodedFrame out;
  out.pixels.resize(width * static_cast<std::size_t>(kFrameHeight) *
                    static_cast<std::size_t>(scale));
  const DecodedFrame* eyes[] = {&even, &odd};
  // One screen row for each parity of the screen's row number, made from a frame row
  // when it is first needed, then copied to each screen row of that parity.
  std::array<std::vector<std::uint32_t>, 2> lines{std::vector<std::uint32_t>(width),
                                                  std::vector<std::uint32_t>(width)};
  for (int y = 0; y < kFrameHeight; ++y) {
    std::array<bool, 2> made{false, false};
    for (int i = 0; i < scale; ++i) {
      const int row = y * scale + i;
      const auto parity = static_cast<std::size_t>((screen_y + row) & 1);
      std::vector<std::uint32_t>& line = lines[parity];
      if (!made[parity]) {
        made[parity] = true;
        std::size_t at = 0;
        for (int x = 0; x < kFrameWidth; ++x) {
          for (int j = 0; j < scale; ++j, ++at) {
            const int column = screen_x + static_cast<int>(at);
            const int eye = mode == StereoMode::kRows ? static_cast<int>(parity)
                            : mode == StereoMode::kColumns
                                ? column & 1
                                : (column + static_cast<int>(parity)) & 1;
            line[at] = eyes[eye]->pixels[Index(x, y)];
          }
        }
      }
      std::copy(
          line.begin(), line.end(),
          out.pixels.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(row)));
    }
  }
  return out;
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

StereoPictures ComposeStereo(DecodedFrame pair, const StereoSettings& settings) {
  const StereoModeInfo& info = StereoModeInfoOf(settings.mode);
  const int shift = info.fuses ? info.default_shift + ClampedConvergence(settings.convergence) : 0;
  const Views views = Arrange(shift, settings.swap);
  StereoPictures shown;
  auto& pictures = shown.pictures;
  switch (settings.mode) {
    case StereoMode::kCross:
    case StereoMode::kParallel: {
      if (settings.mode == StereoMode::kCross && shift == 0 && !settings.swap) {
        pictures.push_back(std::move(pair));  // as built in
        break;
      }
      const bool cross = settings.mode == StereoMode::kCross;
      DecodedFrame out = Black();
      Draw(pair, views.for_right, views, out, cross ? 0 : kViewWidth);
      Draw(pair, views.for_left, views, out, cross ? kViewWidth : 0);
      pictures.push_back(std::move(out));
      break;
    }
    case StereoMode::kAnaglyph:
      pictures.push_back(Anaglyph(pair, views, kRedCyanDubois));
      break;
    case StereoMode::kAnaglyphGray:
      pictures.push_back(Anaglyph(pair, views, kRedCyanGray));
      break;
    case StereoMode::kGreenMagenta:
      pictures.push_back(Anaglyph(pair, views, kGreenMagentaDubois));
      break;
    case StereoMode::kAmberBlue:
      pictures.push_back(Anaglyph(pair, views, kAmberBlueDubois));
      break;
    case StereoMode::kLeft:
      pictures.push_back(Alone(pair, views.for_left, views));
      break;
    case StereoMode::kRight:
      pictures.push_back(Alone(pair, views.for_right, views));
      break;
    case StereoMode::kWiggle:
      // Placed as the anaglyph places them, so that the scene's middle depth stays still
      // and the near and far parts rock about it.
      pictures.push_back(Alone(pair, views.for_left, views));
      pictures.push_back(Alone(pair, views.for_right, views));
      break;
    case StereoMode::kRows:
    case StereoMode::kColumns:
    case StereoMode::kCheckerboard: {
      const int scale = std::max(1, settings.scale);
      shown.width = kFrameWidth * scale;
      shown.height = kFrameHeight * scale;
      pictures.push_back(Weave(Alone(pair, views.for_left, views),
                               Alone(pair, views.for_right, views), settings.mode, scale,
                               settings.screen_x, settings.screen_y));
      break;
    }
    case StereoMode::kSideBySideHalf:
    case StereoMode::kTopBottomHalf:
      pictures.push_back(Halves(Alone(pair, views.for_left, views),
                                Alone(pair, views.for_right, views),
                                settings.mode == StereoMode::kSideBySideHalf));
      break;
  }
  return shown;
}

DecodedFrame ShowInMode(DecodedFrame frame, StereoMode mode) {
  return std::move(ComposeStereo(std::move(frame), {.mode = mode}).pictures.front());
}

}  // namespace sf
