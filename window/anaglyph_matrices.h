// The colour mixes for each kind of anaglyph glasses: each output channel (rows: red,
// green, blue) as a weighted sum of the left eye's view's red, green and blue and of the
// right eye's. Least-squares mixes, rather than copying channels, let each eye see its
// own view with its colours as near as the filters allow and with less rivalry.
#pragma once

#include <array>

namespace sf {

using ColourMatrix = std::array<std::array<double, 3>, 3>;

struct AnaglyphMatrices {
  ColourMatrix from_left_eye;
  ColourMatrix from_right_eye;
};

// Red-cyan, red over the left eye: E. Dubois, "A projection method to generate anaglyph
// stereo images", Proc. IEEE ICASSP 2001, vol. 3, pp. 1661-1664, the least-squares
// matrices for red-cyan glasses. Another red-cyan set has been published since; this is
// the one the anaglyph has always shown.
inline constexpr AnaglyphMatrices kRedCyanDubois{
    {{{0.456, 0.500, 0.176}, {-0.040, -0.038, -0.016}, {-0.015, -0.021, -0.005}}},
    {{{-0.043, -0.088, -0.002}, {0.378, 0.734, -0.018}, {-0.072, -0.113, 1.226}}},
};

// Red-cyan from each view's luminance (Rec. 601 luma weights): red carries the left
// eye's grey picture and green and blue the right eye's. No colour, but the two eyes see
// the same brightness, the least rivalry an anaglyph has.
inline constexpr AnaglyphMatrices kRedCyanGray{
    {{{0.299, 0.587, 0.114}, {0, 0, 0}, {0, 0, 0}}},
    {{{0, 0, 0}, {0.299, 0.587, 0.114}, {0.299, 0.587, 0.114}}},
};

// Green-magenta (TrioScopic-type glasses), green over the left eye: E. Dubois's
// least-squares matrices for green-magenta glasses, published on his page "Anaglyph
// stereo", University of Ottawa, School of Electrical Engineering and Computer Science
// (www.site.uottawa.ca/~edubois/anaglyph/).
inline constexpr AnaglyphMatrices kGreenMagentaDubois{
    {{{-0.062, -0.158, -0.039}, {0.284, 0.668, 0.143}, {-0.015, -0.027, 0.021}}},
    {{{0.529, 0.705, 0.024}, {-0.016, -0.015, -0.065}, {0.009, 0.075, 0.937}}},
};

// Amber-blue (ColorCode 3-D glasses), amber over the left eye: E. Dubois's least-squares
// matrices for amber-blue glasses, from the same page.
inline constexpr AnaglyphMatrices kAmberBlueDubois{
    {{{1.062, -0.205, 0.299}, {-0.026, 0.908, 0.068}, {-0.038, -0.173, 0.022}}},
    {{{-0.016, -0.123, -0.017}, {0.006, 0.062, -0.017}, {0.094, 0.185, 0.911}}},
};

}  // namespace sf
