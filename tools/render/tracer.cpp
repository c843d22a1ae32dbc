// Shading and sampling of the frame renderer.
#include "tools/render/tracer.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <thread>

namespace sf::render {
namespace {

struct Surface {
  Vec3 albedo;      // linear RGB
  double specular;  // strength of the highlights
  double shininess;
  double metal;  // how much of a bright studio surround the surface mirrors
};

Vec3 Linear(double r, double g, double b) {
  auto f = [](double c) { return std::pow(c / 255.0, 2.2); };
  return {f(r), f(g), f(b)};
}

Surface MakeSurface(int material) {
  switch (material) {
    case kPiston:
      return {Linear(214, 178, 126), 0.25, 30, 0.05};
    case kRing:
      return {Linear(112, 100, 88), 0.5, 60, 0.15};
    case kYoke:
      return {Linear(200, 160, 104), 0.2, 24, 0.04};
    case kYokeSlot:
      return {Linear(112, 84, 52), 0.15, 24, 0.0};
    case kCrank:
      return {Linear(150, 152, 158), 0.8, 70, 0.45};
    case kLiner:
      return {Linear(70, 168, 80), 0.15, 20, 0.0};
    case kLinerInside:
      return {Linear(34, 96, 40), 0.1, 16, 0.0};
    default:
      return {Linear(255, 0, 255), 0, 1, 0};
  }
}

const Surface& SurfaceOf(int material) {
  static const auto table = [] {
    std::array<Surface, kMaterialCount> t;
    for (int m = 0; m < kMaterialCount; ++m)
      t[m] = MakeSurface(m);
    return t;
  }();
  return table[material];
}

// The base-2 van der Corput sequence: bit-reversed s as a fraction.
double RadicalInverse2(unsigned bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return bits * (1.0 / 4294967296.0);
}

struct Sample {
  double px, py;  // offset inside the pixel
  double lu, lv;  // point on the key light's disc
  double au, av;  // direction of the ambient-occlusion ray, on the unit square
};

// A multiplier that shuffles 0..n-1 without repeats.
int Shuffler(int n, int from) {
  while (std::gcd(from, n) != 1)
    ++from;
  return from;
}

// One fixed pattern for every pixel: a Hammersley set for the pixel offsets (well
// spread for edges of any slope) and shuffled copies of it on the light's disc and for
// the occlusion rays, so that neither lines up with the pixel offsets.
std::vector<Sample> SamplePattern(int per_axis) {
  const int n = per_axis * per_axis;
  const int light_step = Shuffler(n, 7);
  const int occlusion_step = Shuffler(n, 11);
  std::vector<Sample> pattern(n);
  for (int s = 0; s < n; ++s) {
    const int l = (s * light_step + 5) % n;
    const double radius = std::sqrt((l + 0.5) / n);
    const double angle = 2 * kPi * RadicalInverse2(static_cast<unsigned>(l));
    const int a = (s * occlusion_step + 3) % n;
    pattern[s] = {(s + 0.5) / n,
                  RadicalInverse2(static_cast<unsigned>(s)) + 0.5 / n,
                  radius * std::cos(angle),
                  radius * std::sin(angle),
                  (a + 0.5) / n,
                  RadicalInverse2(static_cast<unsigned>(a)) + 0.5 / n};
  }
  return pattern;
}

class Shader {
 public:
  Shader(const ObjectTree& tree, const Lights& lights) : tree_(tree), lights_(lights) {
    const Vec3 k = lights.key_dir;
    key_u_ = Normalize(Cross(k, std::abs(k.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0}));
    key_v_ = Cross(k, key_u_);
  }

  Vec3 Trace(const Ray& ray, const Sample& sample) const {
    return Shade(ray, sample).value_or(Vec3{});  // black background
  }

  // The colour where the ray meets the engine; nothing where it misses.
  std::optional<Vec3> Shade(const Ray& ray, const Sample& sample) const {
    Crossing hit;
    if (!tree_.Nearest(ray, 1e9, hit)) return std::nullopt;
    const Surface& s = SurfaceOf(hit.material);
    Vec3 n = Normalize(hit.normal);
    if (Dot(n, ray.dir) > 0) n = -n;
    const Vec3 p = ray.origin + ray.dir * hit.t;
    const Vec3 view = -ray.dir;

    const Vec3 key =
        Normalize(lights_.key_dir + (key_u_ * sample.lu + key_v_ * sample.lv) * lights_.key_spread);
    double key_seen = 0;
    const double key_n = Dot(n, key);
    if (key_n > 0 && !tree_.Blocked({p + n * 0.02, key}, 1e9)) key_seen = 1;

    // A soft sky from above and a dim floor, so that surfaces facing down still read,
    // darkened where nearby parts hide it: that is what makes the depth read.
    const double ambient = (0.11 + 0.06 * n.y) * Openness(p, n, sample);
    Vec3 colour = s.albedo * (ambient + 1.1 * key_seen * key_n +
                              0.3 * std::max(0.0, Dot(n, lights_.fill_dir)));
    const double spec_key = key_seen * Highlight(n, key, view, s.shininess);
    const double spec_fill = 0.3 * Highlight(n, lights_.fill_dir, view, s.shininess);
    const Vec3 tint = Vec3{1, 1, 1} * (1 - s.metal) + s.albedo * s.metal * 1.6;
    colour += tint * (s.specular * (spec_key + spec_fill));
    if (s.metal > 0) {
      // Mirrored surround: bright above the horizon, dark below, for the metal look.
      const Vec3 mirror = ray.dir - n * (2 * Dot(ray.dir, n));
      const double sky = std::clamp(0.5 + 0.9 * mirror.y, 0.0, 1.0);
      colour += s.albedo * (s.metal * 0.45 * sky * sky);
    }
    return colour;
  }

 private:
  // 1 if the sample's (cosine-distributed) direction leaves the surface unhindered
  // for a few centimetres, else 0: over all samples, ambient occlusion.
  double Openness(Vec3 p, Vec3 n, const Sample& sample) const {
    const Vec3 t = Normalize(Cross(n, std::abs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0}));
    const Vec3 b = Cross(n, t);
    const double r = std::sqrt(sample.au);
    const double phi = 2 * kPi * sample.av;
    const Vec3 dir = t * (r * std::cos(phi)) + b * (r * std::sin(phi)) +
                     n * std::sqrt(std::max(0.0, 1 - sample.au));
    return tree_.Blocked({p + n * 0.02, dir}, kOcclusionReach) ? 0.0 : 1.0;
  }

  static constexpr double kOcclusionReach = 60;  // millimetres

  static double Highlight(Vec3 n, Vec3 light, Vec3 view, double shininess) {
    const Vec3 half = Normalize(light + view);
    const double c = Dot(n, half);
    if (c <= 0 || Dot(n, light) <= 0) return 0;
    return std::pow(c, shininess) * (shininess + 8) / (8 * kPi) * 0.5;
  }

  const ObjectTree& tree_;
  const Lights& lights_;
  Vec3 key_u_, key_v_;
};

std::uint8_t Encode(double linear) {
  const double c = std::pow(std::clamp(linear, 0.0, 1.0), 1 / 2.2);
  return static_cast<std::uint8_t>(std::lround(c * 255));
}

// Rows are dealt out in turn to `threads` lanes; `row(y)` must depend on nothing but y.
template <typename RowFn>
void ForEachRow(int first, int last, int threads, const RowFn& row) {
  auto work = [&](int lane, int lanes) {
    for (int y = first + lane; y < last; y += lanes)
      row(y);
  };
  const int lanes = std::max(1, threads);
  std::vector<std::thread> helpers;
  for (int lane = 1; lane < lanes; ++lane)
    helpers.emplace_back(work, lane, lanes);
  work(0, lanes);
  for (std::thread& t : helpers)
    t.join();
}

}  // namespace

RgbaImage RenderView(std::vector<Object> objects, const Lights& lights, const View& view, int width,
                     int height, int samples_per_axis, int threads) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  const ObjectTree tree(std::move(objects));
  const Shader shader(tree, lights);
  const std::vector<Sample> pattern = SamplePattern(samples_per_axis);
  ForEachRow(0, height, threads, [&](int y) {
    for (int x = 0; x < width; ++x) {
      Vec3 sum;
      int covered = 0;
      for (const Sample& s : pattern) {
        if (const auto colour = shader.Shade(PrimaryRay(view, x + s.px, y + s.py), s)) {
          sum += *colour;
          ++covered;
        }
      }
      std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      if (covered == 0) continue;  // transparent black
      // Straight (not premultiplied) alpha: the colour is that of the covered samples
      // alone, and the coverage goes into alpha.
      sum = sum * (1.0 / covered);
      out[0] = Encode(sum.x);
      out[1] = Encode(sum.y);
      out[2] = Encode(sum.z);
      out[3] = static_cast<std::uint8_t>(
          std::lround(255.0 * covered / static_cast<double>(pattern.size())));
    }
  });
  return image;
}

RgbImage Renderer::RenderFrame(int frame, const RenderOptions& options) const {
  RgbImage image;
  image.width = kFrameWidth;
  image.height = kImageHeight;
  image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);

  const ObjectTree tree(BuildEngine(dims, frame, rig.toward_viewer()));
  const Shader shader(tree, lights);
  const std::vector<Sample> pattern = SamplePattern(options.samples_per_axis);
  const View views[2] = {EyeView(rig, Eye::kRight), EyeView(rig, Eye::kLeft)};
  const int first = std::clamp(options.first_row, 0, kImageHeight);
  const int last = std::clamp(options.first_row + options.row_count, first, kImageHeight);

  ForEachRow(first, last, options.threads, [&](int y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const View& view = views[x < kHalfWidth ? 0 : 1];
      const double hx = x % kHalfWidth;
      Vec3 sum;
      for (const Sample& s : pattern) {
        sum += shader.Trace(PrimaryRay(view, hx + s.px, y + s.py), s);
      }
      sum = sum * (1.0 / static_cast<double>(pattern.size()));
      std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(y) * kFrameWidth + x) * 3];
      out[0] = Encode(sum.x);
      out[1] = Encode(sum.y);
      out[2] = Encode(sum.z);
    }
  });
  return image;
}

}  // namespace sf::render
