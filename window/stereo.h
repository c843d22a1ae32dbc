// How a stereo pair is shown. The built-in frames are pairs for cross-eyed viewing (the
// left half is the right eye's view); the other modes serve people who view wall-eyed,
// wear coloured glasses, own a 3D screen or television, want one eye's view, or have no
// way to fuse a pair at all (wiggle). A mode changes only the pixels shown: the window,
// its scale and the input stay as they are.
//
// The anaglyph matrices are applied to the pixels' stored, gamma-encoded values, not to
// linear light. Their author worked in linear RGB, but linearising would cost two
// conversions a pixel and shift every anaglyph from the colours it has always had here,
// while the frames, mostly greys and muted metal, are where the two differ least.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame_format.h"
#include "frames/builtin_frames.h"

namespace sf {

// In the order F2 steps through them.
enum class StereoMode {
  kCross,           // as built in: left half the right eye's view, right half the left eye's
  kParallel,        // the halves swapped, for wall-eyed viewing
  kAnaglyph,        // red-cyan: red from the left eye's view, cyan from the right eye's
  kAnaglyphGray,    // red-cyan from each view's luminance
  kGreenMagenta,    // green from the left eye's view, magenta from the right eye's
  kAmberBlue,       // amber from the left eye's view, blue from the right eye's
  kLeft,            // the left eye's view alone, centred on black
  kRight,           // the right eye's view alone, centred on black
  kWiggle,          // the two views in turn, each placed as kLeft and kRight place them
  kRows,            // the left eye's view on the even screen rows, the right eye's on the odd
  kColumns,         // the same by screen columns
  kCheckerboard,    // the same by squares: even when column plus row is even
  kSideBySideHalf,  // each eye's picture squeezed to half width, the left eye's on the left
  kTopBottomHalf,   // each eye's picture squeezed to half height, the left eye's on top
};

// What a mode makes of a pair, which tells the viewer how to show it.
enum class StereoOutput {
  kFrame,         // one frame-sized picture, drawn at the window's scale
  kAlternating,   // two frame-sized pictures, shown in turn (wiggle)
  kScreenPixels,  // one picture in the screen's own pixels, drawn at scale 1 where the
                  // picture goes: it depends on the scale and on where on the screen
                  // the picture lies
  kHalves,        // one frame-sized picture whose halves a television stretches to the
                  // whole screen each: in full screen each half must be centred in its
                  // half of the screen, or the two eyes' pictures land far apart
};

// How many pixels the fusing modes that lay the views over each other move them against
// each other by default. Laid over each other as they are, the left eye's view of every
// part lies 15 to 27 pixels left of the right eye's, so the whole engine would sit
// behind the screen with wide fringes; moved together by the frames' typical disparity,
// the engine's middle depth lies in the screen plane, its near parts in front and its
// far parts behind. Measured from the built-in pairs by block matching: every frame's
// median disparity is 21 or 22 pixels, and the median over the eighteen frames is 21.
// The frames' tests measure it again, so frames rendered with another depth have to
// change it.
inline constexpr int kAnaglyphShift = 21;

struct StereoModeInfo {
  StereoMode mode;
  std::string_view name;    // as --stereo, the settings file and the page's address take it
  std::string_view serves;  // who it is for, in one line of --help
  bool fuses;               // shows both views to be seen as one: convergence applies
  int default_shift;        // the views' shift at convergence 0, in frame pixels
  StereoOutput output;
};

// Every mode, in F2's order.
std::span<const StereoModeInfo> StereoModes();
const StereoModeInfo& StereoModeInfoOf(StereoMode mode);

// The mode's name as typed, exactly (lower case), or nothing.
std::optional<StereoMode> StereoModeNamed(std::string_view name);
std::string_view StereoModeName(StereoMode mode);
// "cross, parallel, ... or top-bottom-half", for the messages about a bad name.
std::string StereoModeNames();
// The mode `steps` places on in F2's order (negative: back, as Shift+F2), round the end.
StereoMode StereoModeAfter(StereoMode mode, int steps = 1);

// Convergence: how far the views are moved against each other beyond the mode's
// default, in frame pixels. Positive moves the left eye's view right and the right
// eye's left, bringing the scene towards the viewer: in the anaglyphs and cross-eyed
// viewing that is the views further apart, in parallel viewing nearer. Beyond these
// limits a view loses a quarter of its width and the fused depth becomes a strain.
inline constexpr int kLeastConvergence = -64;
inline constexpr int kMostConvergence = 64;
int ClampedConvergence(int convergence);

// How often wiggle changes view, in changes a second.
inline constexpr int kLeastWiggleRate = 1;
inline constexpr int kMostWiggleRate = 15;
inline constexpr int kDefaultWiggleRate = 6;

struct StereoSettings {
  StereoMode mode = StereoMode::kCross;
  // The two views exchanged after they are placed: for glasses worn the other way round,
  // a passive screen of the other parity, or a pair viewed the other way.
  bool swap = false;
  int convergence = 0;  // from the mode's default; clamped to the limits above
  // For kScreenPixels modes only: the screen pixels per frame pixel, and the screen
  // position of the picture's top-left pixel (0, 0 where the system cannot tell), whose
  // parity decides which eye each screen row, column or square belongs to.
  int scale = 1;
  int screen_x = 0;
  int screen_y = 0;
};

// What a mode shows of one pair.
struct StereoPictures {
  // Each picture's size: the frame's, or kScreenPixels' frame size times the scale.
  int width = kFrameWidth;
  int height = kFrameHeight;
  // One picture; for kAlternating two, the left eye's first (the right eye's when
  // swapped). Each is width x height pixels in DecodedFrame's row-major layout.
  std::vector<DecodedFrame> pictures;
};

// `pair` (a 512 x 384 cross-eyed pair) as `settings` show it. Each fusing mode moves the
// left eye's view right and the right eye's left by half the shift each (the odd pixel
// to the left eye's), so that the scene moves in depth about its middle rather than
// sideways; the columns where a view has no partner in the other are black. Taken by
// value, so that the cross-eyed mode hands a frame back without copying it.
StereoPictures ComposeStereo(DecodedFrame pair, const StereoSettings& settings);
// The same into `into`, whose pictures' memory is used again: a picture made every frame
// (the interleaved modes, 12 MB at scale 4) then costs no fresh memory, which the system
// has to clear and map page by page.
void ComposeStereo(const DecodedFrame& pair, const StereoSettings& settings, StereoPictures& into);

// The first picture of `mode` at its default settings, at scale 1 from the screen's
// top-left: the whole of what a kFrame mode shows.
DecodedFrame ShowInMode(DecodedFrame frame, StereoMode mode);

}  // namespace sf
