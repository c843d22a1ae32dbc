// Small vector and rigid-transform helpers for the frame renderer.
#pragma once

#include <algorithm>
#include <cmath>

namespace sf::render {

struct Vec3 {
  double x = 0, y = 0, z = 0;

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator*(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
  constexpr double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
};

constexpr double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 v) {
  return std::sqrt(Dot(v, v));
}
inline Vec3 Normalize(Vec3 v) {
  return v * (1.0 / Length(v));
}
inline Vec3 Min(Vec3 a, Vec3 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
inline Vec3 Max(Vec3 a, Vec3 b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

struct Ray {
  Vec3 origin;
  Vec3 dir;  // unit length, so t is a distance in every frame a rigid transform reaches
};

// A rigid placement: a rotation (world = col[0]*x + col[1]*y + col[2]*z) followed by a
// translation. Rigid, so distances along a ray are the same in both frames.
struct Transform {
  Vec3 col[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // images of the local x, y, z axes
  Vec3 offset;

  Vec3 ApplyToVector(Vec3 v) const { return col[0] * v.x + col[1] * v.y + col[2] * v.z; }
  Vec3 Apply(Vec3 p) const { return ApplyToVector(p) + offset; }
  // The inverse of a rotation is its transpose.
  Vec3 InverseVector(Vec3 v) const { return {Dot(col[0], v), Dot(col[1], v), Dot(col[2], v)}; }
  Vec3 Inverse(Vec3 p) const { return InverseVector(p - offset); }

  static Transform Translation(Vec3 t) {
    Transform m;
    m.offset = t;
    return m;
  }
  // Turns the local y axis toward the local z axis by `radians` about the x axis.
  static Transform RotationX(double radians, Vec3 t = {}) {
    Transform m;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    m.col[1] = {0, c, s};
    m.col[2] = {0, -s, c};
    m.offset = t;
    return m;
  }
};

constexpr double kPi = 3.14159265358979323846;
constexpr double Radians(double degrees) {
  return degrees * kPi / 180.0;
}

}  // namespace sf::render
