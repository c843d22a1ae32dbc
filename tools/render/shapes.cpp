// Ray-solid intersection, carving and the object hierarchy.
#include "tools/render/shapes.h"

#include <numeric>

namespace sf::render {
namespace {

constexpr double kFar = 1e30;

Vec3 Axis(int axis, double sign) {
  Vec3 v;
  v[axis] = sign;
  return v;
}

// A with B removed: B's faces bound the remains, facing the other way.
void Subtract(Spans& spans, const Span& b) {
  // Each span of `spans` is cut by b in turn, so the result stays sorted. For example, A = [2, 10]
  // minus B = [4, 6] leaves [2, 4], ending on B's entry, and [6, 10], starting at B's exit. Both
  // new faces carry B's normal turned round and B's material. A span that B covers wholly yields
  // nothing, and `out` never holds more than kCapacity spans.
  Spans out;
  for (int i = 0; i < spans.count; ++i) {
    const Span& a = spans.span[i];
    // B ends before A starts, or starts after A ends, so A is kept whole. Touching counts as
    // apart.
    if (b.out.t <= a.in.t || b.in.t >= a.out.t) {
      if (out.count < Spans::kCapacity) out.span[out.count++] = a;
      continue;
    }
    // Part of A lies before B, and that piece ends where B begins.
    if (b.in.t > a.in.t && out.count < Spans::kCapacity) {
      out.span[out.count++] = {a.in, {b.in.t, -b.in.normal, b.in.material}};
    }
    // Part of A lies after B, and that piece starts where B ends. When B sits inside A, this piece
    // and the one above are both kept.
    if (b.out.t < a.out.t && out.count < Spans::kCapacity) {
      out.span[out.count++] = {{b.out.t, -b.out.normal, b.out.material}, a.out};
    }
  }
  spans = out;
}

// A ray prepared for many box tests. A zero direction component becomes a tiny one:
// 0 * inf would give NaN where the ray lies in a box's face.
struct BoxProbe {
  explicit BoxProbe(const Ray& ray)
      : origin(ray.origin), inv{Inverse(ray.dir.x), Inverse(ray.dir.y), Inverse(ray.dir.z)} {}
  static double Inverse(double d) { return 1.0 / (d == 0 ? 1e-300 : d); }
  Vec3 origin, inv;
};

// Gives the nearer of the two face crossings along one axis, and SlabFar the farther. Taking min
// and max makes the result independent of the sign of the direction.
double SlabNear(double lo, double hi, double o, double inv) {
  return std::min((lo - o) * inv, (hi - o) * inv);
}
double SlabFar(double lo, double hi, double o, double inv) {
  return std::max((lo - o) * inv, (hi - o) * inv);
}

// Whether the ray meets the box between 0 and t_max.
bool SlabHit(const Vec3& lo, const Vec3& hi, const BoxProbe& p, double t_max) {
  // The latest entry over the three slabs, and never earlier than the ray's start at 0, so boxes
  // behind the origin are rejected.
  const double t0 = std::max({SlabNear(lo.x, hi.x, p.origin.x, p.inv.x),
                              SlabNear(lo.y, hi.y, p.origin.y, p.inv.y),
                              SlabNear(lo.z, hi.z, p.origin.z, p.inv.z), 0.0});
  // The earliest exit is capped at t_max, so a box lying wholly beyond the nearest hit found so
  // far fails the test.
  const double t1 =
      std::min({SlabFar(lo.x, hi.x, p.origin.x, p.inv.x), SlabFar(lo.y, hi.y, p.origin.y, p.inv.y),
                SlabFar(lo.z, hi.z, p.origin.z, p.inv.z), t_max});
  return t0 <= t1;
}

}  // namespace

Shape Shape::Box(Vec3 lo, Vec3 hi, int material) {
  Shape s;
  s.kind = ShapeKind::kBox;
  s.lo = lo;
  s.hi = hi;
  s.material = material;
  return s;
}

// Only lo[axis] and hi[axis] are set, from `from` and `to`. The cross-axis components of lo and hi
// are left as constructed, and Bounds replaces them from the centre and radius.
Shape Shape::Cylinder(int axis, double c0, double c1, double radius, double from, double to,
                      int material) {
  Shape s;
  s.kind = ShapeKind::kCylinder;
  s.axis = axis;
  s.c0 = c0;
  s.c1 = c1;
  s.radius = radius;
  s.lo[axis] = from;
  s.hi[axis] = to;
  s.material = material;
  return s;
}

Shape Shape::HalfSpace(Vec3 normal, double d, int material) {
  Shape s;
  s.kind = ShapeKind::kHalfSpace;
  s.normal = Normalize(normal);
  s.d = d;
  s.material = material;
  return s;
}

// Returns false on a miss. Otherwise `out` holds the entry and exit crossings with outward
// normals, and either one may lie behind the origin or at plus or minus kFar.
bool Shape::Intersect(const Ray& r, Span& out) const {
  switch (kind) {
    case ShapeKind::kBox: {
      Crossing in{-kFar, {}, material};
      Crossing ex{kFar, {}, material};
      // Slab method: the entry is the latest slab entry and the exit the earliest slab exit. With
      // origin x = 0, direction +1 and a box from x = 2 to 5, t_lo = 2 with normal -x and t_hi = 5
      // with normal +x. With direction -1 the two values swap and the entry normal becomes +x.
      for (int a = 0; a < 3; ++a) {
        const double o = r.origin[a];
        const double step = r.dir[a];
        // A ray parallel to this slab is either always inside it, which puts no limit on t, or
        // never inside it, which is a miss.
        if (step == 0) {
          if (o < lo[a] || o > hi[a]) return false;
          continue;
        }
        double t_lo = (lo[a] - o) / step;
        double t_hi = (hi[a] - o) / step;
        double n_lo = -1;
        if (t_lo > t_hi) {
          std::swap(t_lo, t_hi);
          n_lo = 1;
        }
        if (t_lo > in.t) in = {t_lo, Axis(a, n_lo), material};
        if (t_hi < ex.t) ex = {t_hi, Axis(a, -n_lo), material};
      }
      // The slab intervals do not overlap, so the ray passes beside the box.
      if (in.t > ex.t) return false;
      out = {in, ex};
      return true;
    }
    case ShapeKind::kCylinder: {
      // The two cross axes, in the same cyclic order that c0 and c1 follow.
      const int a1 = (axis + 1) % 3;
      const int a2 = (axis + 2) % 3;
      const double u = r.origin[a1] - c0;
      const double v = r.origin[a2] - c1;
      const double du = r.dir[a1];
      const double dv = r.dir[a2];
      // The squared distance from the axis along the ray is qa t^2 + 2 qb t + (u^2 + v^2), and the
      // wall lies where it equals radius^2. So qb is half the usual linear coefficient, and the
      // discriminant below drops its factor of four.
      const double qa = du * du + dv * dv;
      const double qb = u * du + v * dv;
      const double qc = u * u + v * v - radius * radius;
      Crossing in{-kFar, {}, material};
      Crossing ex{kFar, {}, material};
      // A ray parallel to the axis stays at one distance from it, so it is inside the wall for
      // every t when qc <= 0 and never otherwise.
      if (qa < 1e-18) {
        if (qc > 0) return false;
      } else {
        const double disc = qb * qb - qa * qc;
        if (disc < 0) return false;
        const double root = std::sqrt(disc);
        // The numerically stable pair of roots.
        const double q = qb >= 0 ? -(qb + root) : -(qb - root);
        // The product of the roots is qc / qa, so the second root is found without subtracting
        // close numbers. For example, radius 1, u = -3, v = 0, du = 1 and dv = 0 give qa = 1, qb =
        // -3, qc = 8, disc = 1 and q = 4. Then t0 = 4 and t1 = 2, swapped to 2 and 4: the walls at
        // u = -1 and u = 1.
        double t0 = q / qa;
        // q is 0 only when qb and disc are both 0, which is a ray touching the wall at t = 0. Both
        // roots are then 0.
        double t1 = q != 0 ? qc / q : -t0;
        if (t0 > t1) std::swap(t0, t1);
        // The outward wall normal at t is the offset from the axis divided by the radius, so it
        // has unit length on the wall.
        auto side = [&](double t) {
          Vec3 n;
          n[a1] = (u + t * du) / radius;
          n[a2] = (v + t * dv) / radius;
          return n;
        };
        in = {t0, side(t0), material};
        ex = {t1, side(t1), material};
      }
      // The caps clip the wall's interval the same way a box slab does, with cap normals along the
      // axis.
      const double o = r.origin[axis];
      const double step = r.dir[axis];
      if (step == 0) {
        if (o < lo[axis] || o > hi[axis]) return false;
      } else {
        double t_lo = (lo[axis] - o) / step;
        double t_hi = (hi[axis] - o) / step;
        double n_lo = -1;
        if (t_lo > t_hi) {
          std::swap(t_lo, t_hi);
          n_lo = 1;
        }
        if (t_lo > in.t) in = {t_lo, Axis(axis, n_lo), material};
        if (t_hi < ex.t) ex = {t_hi, Axis(axis, -n_lo), material};
      }
      if (in.t > ex.t) return false;
      out = {in, ex};
      return true;
    }
    case ShapeKind::kHalfSpace: {
      // A point is inside when Dot(normal, p) <= d, so dist > 0 means the origin is inside. For
      // example, normal (0, 1, 0), d = 0, origin y = 5 and direction -y give denom = -1, dist = -5
      // and t = 5: the ray enters there and stays inside.
      const double denom = Dot(normal, r.dir);
      const double dist = d - Dot(normal, r.origin);
      // A ray parallel to the plane is either wholly inside or wholly outside.
      if (std::abs(denom) < 1e-15) {
        if (dist < 0) return false;
        out = {{-kFar, normal, material}, {kFar, normal, material}};
        return true;
      }
      const double t = dist / denom;
      // A ray moving along the normal has been inside since -kFar and leaves at t. A ray moving
      // against it enters at t and never leaves.
      if (denom > 0) {
        out = {{-kFar, -normal, material}, {t, normal, material}};
      } else {
        out = {{t, normal, material}, {kFar, -normal, material}};
      }
      return true;
    }
  }
  return false;
}

void Shape::Bounds(Vec3& lo_out, Vec3& hi_out) const {
  if (kind == ShapeKind::kCylinder) {
    const int a1 = (axis + 1) % 3;
    const int a2 = (axis + 2) % 3;
    lo_out = lo;
    hi_out = hi;
    lo_out[a1] = c0 - radius;
    hi_out[a1] = c0 + radius;
    lo_out[a2] = c1 - radius;
    hi_out[a2] = c1 + radius;
    return;
  }
  lo_out = lo;
  hi_out = hi;
}

// The world box is found by mapping the eight corners of the local box through `place` and
// bounding them. Each corner's bits choose lo or hi per axis, so corner 5 is (hi.x, lo.y, hi.z).
// This must run before ObjectTree::Build reads world_lo and world_hi.
void Object::Finish() {
  Vec3 lo, hi;
  base.Bounds(lo, hi);
  world_lo = {kFar, kFar, kFar};
  world_hi = {-kFar, -kFar, -kFar};
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
    const Vec3 w = place.Apply(p);
    world_lo = Min(world_lo, w);
    world_hi = Max(world_hi, w);
  }
}

// The ray is taken into the object's frame, and the base span is clipped by each carving in turn.
// The first crossing past t_min in the sorted spans is returned, with its normal taken back to
// world coordinates.
bool Object::Hit(const Ray& world, double t_min, double t_max, Crossing& hit) const {
  const Ray local{place.Inverse(world.origin), place.InverseVector(world.dir)};
  Spans spans;
  if (!base.Intersect(local, spans.span[0])) return false;
  // Subtract only shrinks spans, so a base span outside (t_min, t_max) can never yield a hit.
  if (spans.span[0].out.t <= t_min || spans.span[0].in.t >= t_max) return false;
  spans.count = 1;
  for (const Shape& cut : carve) {
    Span b;
    if (cut.Intersect(local, b)) Subtract(spans, b);
    // Everything along the ray has been carved away.
    if (spans.count == 0) return false;
  }
  for (int i = 0; i < spans.count; ++i) {
    const Span& s = spans.span[i];
    // When the ray starts inside a span, the entry is not past t_min, so the exit is the crossing
    // seen.
    const Crossing* c = s.in.t > t_min ? &s.in : s.out.t > t_min ? &s.out : nullptr;
    if (c == nullptr) continue;
    // Spans are sorted, so when the first usable crossing reaches t_max, no crossing lies within
    // the window.
    if (c->t >= t_max) return false;
    hit = {c->t, place.ApplyToVector(c->normal), c->material};
    return true;
  }
  return false;
}

// Finish must run before Build, which reads each object's world box. With no objects no node is
// made, and Walk finds nothing.
ObjectTree::ObjectTree(std::vector<Object> objects) : objects_(std::move(objects)) {
  for (Object& o : objects_)
    o.Finish();
  if (!objects_.empty()) Build(0, static_cast<int>(objects_.size()));
}

// Builds nodes in preorder and returns the index of the node covering objects_[first, first +
// count). count must be at least 1, and each leaf holds one object. For example, five objects
// split into two on the left and three on the right.
int ObjectTree::Build(int first, int count) {
  const int index = static_cast<int>(nodes_.size());
  // The slot is taken before recursing so that a parent precedes its children. The recursion may
  // reallocate nodes_, so fields are written by index afterwards rather than through a reference
  // held across the calls.
  nodes_.push_back({});
  Vec3 lo{kFar, kFar, kFar};
  Vec3 hi{-kFar, -kFar, -kFar};
  for (int i = first; i < first + count; ++i) {
    lo = Min(lo, objects_[i].world_lo);
    hi = Max(hi, objects_[i].world_hi);
  }
  nodes_[index].lo = lo;
  nodes_[index].hi = hi;
  if (count == 1) {
    nodes_[index].first = first;
    return index;
  }
  const Vec3 extent = hi - lo;
  // The split is along the longest side of the node's box, with ties going to x, then y.
  const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
  // This is twice the centre along the axis, and the factor of two leaves the sort order
  // unchanged.
  auto centre = [axis](const Object& o) { return o.world_lo[axis] + o.world_hi[axis]; };
  const auto begin = objects_.begin() + first;
  // stable_sort keeps the tree, and so every pixel, independent of the library's sort.
  std::stable_sort(begin, begin + count,
                   [&](const Object& a, const Object& b) { return centre(a) < centre(b); });
  const int half = count / 2;
  const int left = Build(first, half);
  const int right = Build(first + half, count - half);
  nodes_[index].left = left;
  nodes_[index].right = right;
  nodes_[index].axis = axis;
  return index;
}

// Depth-first traversal with an explicit stack. For kAny the first hit ends the search and `hit`
// is never written, so it may be null. Otherwise each hit lowers t_max, which lets SlabHit skip
// boxes farther away than the nearest hit so far.
template <bool kAny>
bool ObjectTree::Walk(const Ray& ray, double t_max, Crossing* hit) const {
  if (nodes_.empty()) return false;
  const BoxProbe probe(ray);
  // Crossings this close to the ray's start are ignored.
  constexpr double kMinT = 1e-6;
  bool found = false;
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    if (!SlabHit(node.lo, node.hi, probe, t_max)) continue;
    if (node.left < 0) {
      Crossing c;
      if (objects_[node.first].Hit(ray, kMinT, t_max, c)) {
        if (kAny) return true;
        *hit = c;
        t_max = c.t;
        found = true;
      }
      continue;
    }
    // Nearer child first, so that its hit can rule out most of the farther one.
    const bool flip = ray.dir[node.axis] < 0;
    // The child pushed last is popped first. For a negative direction that is the right child,
    // whose centres are higher along the axis.
    stack[top++] = flip ? node.left : node.right;
    stack[top++] = flip ? node.right : node.left;
  }
  return found;
}

bool ObjectTree::Nearest(const Ray& ray, double t_max, Crossing& hit) const {
  return Walk<false>(ray, t_max, &hit);
}

// Stops at the first object met before t_max, which need not be the nearest.
bool ObjectTree::Blocked(const Ray& ray, double t_max) const {
  return Walk<true>(ray, t_max, nullptr);
}

}  // namespace sf::render
