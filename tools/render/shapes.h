// Analytic solids for the frame renderer: boxes, capped cylinders and half-spaces,
// and objects made of one of them with others carved out of it (the yoke's window,
// the cut-away liners). Every solid is convex, so along a ray it is one span; carving
// splits spans, which is all the constructive geometry this scene needs.
#pragma once

#include <array>
#include <vector>

#include "tools/render/geometry.h"

namespace sf::render {

// One boundary crossing: where, the solid's outward normal there (local frame) and
// the material of the face crossed.
struct Crossing {
  double t;
  Vec3 normal;
  int material;
};

struct Span {
  Crossing in;
  Crossing out;
};

// The spans of one object along one ray, sorted and disjoint. Each carving can split
// a span in two, so the capacity bounds the number of carvings per object.
struct Spans {
  static constexpr int kCapacity = 8;
  std::array<Span, kCapacity> span;
  int count = 0;
};

enum class ShapeKind { kBox, kCylinder, kHalfSpace };

struct Shape {
  ShapeKind kind = ShapeKind::kBox;
  int material = 0;  // of the faces this shape contributes (carved faces too)
  // Box: lo..hi. Cylinder: `axis`, centre (c0, c1) in the other two axes in cyclic
  // order, radius, and lo[axis]..hi[axis]. Half-space: points p with Dot(normal, p) <= d.
  Vec3 lo, hi;
  int axis = 0;
  double c0 = 0, c1 = 0, radius = 0;
  Vec3 normal;
  double d = 0;

  static Shape Box(Vec3 lo, Vec3 hi, int material);
  static Shape Cylinder(int axis, double c0, double c1, double radius, double from, double to,
                        int material);
  static Shape HalfSpace(Vec3 normal, double d, int material);

  // The span of the ray inside this shape, if any (t may be negative or huge).
  bool Intersect(const Ray& local, Span& out) const;
  // A box around the shape in its local frame (half-spaces: none, they only carve).
  void Bounds(Vec3& lo_out, Vec3& hi_out) const;
};

// A solid: `base` with every shape in `carve` removed, placed by `place`.
struct Object {
  Shape base;
  std::vector<Shape> carve;
  Transform place;
  Vec3 world_lo, world_hi;  // filled by Finish()

  void Finish();
  // The nearest crossing with t in (t_min, t_max), normal in world coordinates.
  bool Hit(const Ray& world, double t_min, double t_max, Crossing& hit) const;
};

// A bounding-volume hierarchy over the objects of one scene.
class ObjectTree {
 public:
  explicit ObjectTree(std::vector<Object> objects);
  bool Nearest(const Ray& ray, double t_max, Crossing& hit) const;
  bool Blocked(const Ray& ray, double t_max) const;  // any hit, for shadow rays
  const std::vector<Object>& objects() const { return objects_; }

 private:
  struct Node {
    Vec3 lo, hi;
    int left = -1, right = -1;  // children, or -1 for a leaf
    int first = 0;              // a leaf's object
    int axis = 0;               // the axis an inner node's children were split along
  };
  int Build(int first, int count);
  template <bool kAny>
  bool Walk(const Ray& ray, double t_max, Crossing* hit) const;

  std::vector<Object> objects_;
  std::vector<Node> nodes_;
};

}  // namespace sf::render
