// Measures a stereo frame from its pixels alone: where the picture's content lies in
// each half, and how far the right half's scene is displaced against the left half's
// in a band of rows (block matching), so the tests judge the pictures as a viewer
// would rather than trusting the renderer's own numbers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace sf::frames_test {

inline constexpr int kWidth = 512;
inline constexpr int kHalf = 256;
inline constexpr int kHeight = 384;

inline int Luma(std::uint32_t rgb) {
  return (299 * static_cast<int>((rgb >> 16) & 255) + 587 * static_cast<int>((rgb >> 8) & 255) +
          114 * static_cast<int>(rgb & 255)) /
         1000;
}

// Rows and columns of one half holding anything brighter than JPEG's near-black noise.
struct Extent {
  int top = kHeight, bottom = -1, left = kHalf, right = -1;
  bool empty() const { return bottom < 0; }
};

inline Extent ContentExtent(const std::vector<std::uint32_t>& pixels, int half,
                            int threshold = 24) {
  Extent e;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kHalf; ++x) {
      if (Luma(pixels[y * kWidth + half * kHalf + x]) < threshold) continue;
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
    }
  }
  return e;
}

struct Offset {
  double leftward = 0;  // how much further left the right half's scene lies
  double vertical = 0;  // how much lower it lies
  int blocks = 0;       // blocks with enough detail to match
};

// Matches 16 x 16 blocks of the left half whose rows start in [y0, y1) against the
// right half, over shifts of 0..63 pixels left and up to 4 up or down, and returns
// the median of the best shifts.
inline Offset MeasureOffset(const std::vector<std::uint32_t>& pixels, int y0, int y1) {
  constexpr int kBlock = 16;
  constexpr int kMaxShift = 63;
  constexpr int kMaxRise = 4;
  std::vector<int> luma(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i)
    luma[i] = Luma(pixels[i]);
  auto at = [&](int x, int y) { return luma[y * kWidth + x]; };
  std::vector<int> shifts, rises;
  for (int by = std::max(y0, kMaxRise); by < y1 && by + kBlock + kMaxRise <= kHeight;
       by += kBlock / 2) {
    for (int bx = kMaxShift; bx + kBlock <= kHalf; bx += kBlock / 2) {
      // Only blocks with real edges in them say anything about the shift.
      int lo = 255, hi = 0;
      for (int y = by; y < by + kBlock; ++y) {
        for (int x = bx; x < bx + kBlock; ++x) {
          lo = std::min(lo, at(x, y));
          hi = std::max(hi, at(x, y));
        }
      }
      if (hi - lo < 60) continue;
      long best = std::numeric_limits<long>::max();
      int best_shift = 0, best_rise = 0;
      for (int rise = -kMaxRise; rise <= kMaxRise; ++rise) {
        for (int shift = 0; shift <= kMaxShift; ++shift) {
          long cost = 0;
          for (int y = by; y < by + kBlock && cost < best; ++y) {
            for (int x = bx; x < bx + kBlock; ++x) {
              cost += std::abs(at(x, y) - at(kHalf + x - shift, y + rise));
            }
          }
          if (cost < best) {
            best = cost;
            best_shift = shift;
            best_rise = rise;
          }
        }
      }
      shifts.push_back(best_shift);
      rises.push_back(best_rise);
    }
  }
  Offset result;
  result.blocks = static_cast<int>(shifts.size());
  if (shifts.empty()) return result;
  auto median = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
  };
  result.leftward = median(shifts);
  result.vertical = median(rises);
  return result;
}

}  // namespace sf::frames_test
