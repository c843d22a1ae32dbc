// The pair's two views and what each mode makes of them.
#include "window/stereo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "window/viewport.h"

namespace sf {
namespace {

constexpr int kViewWidth = kFrameWidth / 2;  // each eye's view, 256 x 384
constexpr int kRightEyeLeft = 0;             // where each view starts in a pair
constexpr int kLeftEyeLeft = kViewWidth;
constexpr int kCentredLeft = (kFrameWidth - kViewWidth) / 2;  // one view in the middle

// Where the anaglyph places each view: the left eye's moves right and the right eye's
// left, half the shift each (the odd pixel to the left eye's), so that each point of the
// scene fuses where it did before, between its two images: the engine moves in depth,
// not sideways, and stays centred. The columns at each side that the shift takes past
// the other view's edge have no partner and are left black, so the picture is
// kAnaglyphShift columns narrower than a view.
constexpr int kRightEyeAt = kCentredLeft - kAnaglyphShift / 2;
constexpr int kLeftEyeAt = kRightEyeAt + kAnaglyphShift;
constexpr int kAnaglyphLeft = kLeftEyeAt;
constexpr int kAnaglyphWidth = kViewWidth - kAnaglyphShift;
static_assert(kAnaglyphShift >= 0 && kAnaglyphShift < kViewWidth);

struct Mode {
  StereoMode mode;
  std::string_view name;
};
constexpr std::array<Mode, 5> kModes{{
    {StereoMode::kCross, "cross"},
    {StereoMode::kParallel, "parallel"},
    {StereoMode::kAnaglyph, "anaglyph"},
    {StereoMode::kLeft, "left"},
    {StereoMode::kRight, "right"},
}};

// Copies the view starting at column `from` of `pair` to column `to` of `out`.
void CopyView(const DecodedFrame& pair, int from, DecodedFrame& out, int to) {
  for (int y = 0; y < kFrameHeight; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(y) * kFrameWidth;
    std::copy_n(pair.pixels.begin() + row + from, kViewWidth, out.pixels.begin() + row + to);
  }
}

// Dubois's least-squares red-cyan matrices: each output channel mixes both views so that
// through the glasses each eye sees its own view with its colours as close as the
// filters allow, rather than the harsh rivalry of copying channels. Rows give red, green
// and blue; columns weigh the view's red, green and blue.
using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kFromLeftEye{
    {{0.456, 0.500, 0.176}, {-0.040, -0.038, -0.016}, {-0.015, -0.021, -0.005}}};
constexpr Matrix kFromRightEye{
    {{-0.043, -0.088, -0.002}, {0.378, 0.734, -0.018}, {-0.072, -0.113, 1.226}}};

std::uint32_t Anaglyph(std::uint32_t left_eye, std::uint32_t right_eye) {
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
      v += kFromLeftEye[c][k] * l[k] + kFromRightEye[c][k] * r[k];
    out = out << 8 | static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return out;
}

}  // namespace

std::vector<StereoMode> StereoModes() {
  std::vector<StereoMode> modes;
  modes.reserve(kModes.size());
  for (const Mode& m : kModes)
    modes.push_back(m.mode);
  return modes;
}

std::optional<StereoMode> StereoModeNamed(std::string_view name) {
  for (const Mode& m : kModes) {
    if (m.name == name) return m.mode;
  }
  return std::nullopt;
}

std::string_view StereoModeName(StereoMode mode) {
  for (const Mode& m : kModes) {
    if (m.mode == mode) return m.name;
  }
  return "cross";
}

DecodedFrame ShowInMode(DecodedFrame frame, StereoMode mode) {
  if (mode == StereoMode::kCross) return frame;
  DecodedFrame out;
  out.pixels.assign(static_cast<std::size_t>(kFrameWidth) * kFrameHeight, 0);  // black
  switch (mode) {
    case StereoMode::kCross:
      break;
    case StereoMode::kParallel:
      CopyView(frame, kLeftEyeLeft, out, 0);
      CopyView(frame, kRightEyeLeft, out, kViewWidth);
      break;
    case StereoMode::kLeft:
      CopyView(frame, kLeftEyeLeft, out, kCentredLeft);
      break;
    case StereoMode::kRight:
      CopyView(frame, kRightEyeLeft, out, kCentredLeft);
      break;
    case StereoMode::kAnaglyph:
      for (int y = 0; y < kFrameHeight; ++y) {
        const auto row = static_cast<std::size_t>(y) * kFrameWidth;
        for (int x = kAnaglyphLeft; x < kAnaglyphLeft + kAnaglyphWidth; ++x) {
          out.pixels[row + x] = Anaglyph(frame.pixels[row + kLeftEyeLeft + x - kLeftEyeAt],
                                         frame.pixels[row + kRightEyeLeft + x - kRightEyeAt]);
        }
      }
      break;
  }
  return out;
}

}  // namespace sf
