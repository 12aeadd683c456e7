// Two-, three- and four-component float vectors and the small scalar helpers.
// Plain records used by every subsystem; the World keeps pools of vertices
// made of them, so they stay trivially default-constructible (`Vec3 v{}` is zero).
#pragma once

#include <cmath>

namespace kro {

struct Vec2 {
  float x;
  float y;

  Vec2() = default;
  constexpr Vec2(float xValue, float yValue) : x(xValue), y(yValue) {}

  void set(float xValue, float yValue) {
    x = xValue;
    y = yValue;
  }
};

struct Vec3 {
  float x;
  float y;
  float z;

  Vec3() = default;
  constexpr Vec3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

  void set(float xValue, float yValue, float zValue) {
    x = xValue;
    y = yValue;
    z = zValue;
  }

  Vec3 minus(float ox, float oy, float oz) const { return Vec3(x - ox, y - oy, z - oz); }
  Vec3 plus(float ox, float oy, float oz) const { return Vec3(x + ox, y + oy, z + oz); }

  // One reciprocal, three products. A zero divisor gives the IEEE infinities.
  Vec3 dividedBy(float s) const {
    const float r = 1.0f / s;
    return Vec3(x * r, y * r, z * r);
  }
  Vec3 dividedByInt(int n) const { return dividedBy(static_cast<float>(n)); }

  Vec3 cross(float ox, float oy, float oz) const {
    return Vec3(y * oz - z * oy, z * ox - x * oz, x * oy - y * ox);
  }

  // 0 - component, so a zero stays +0.
  void negate() {
    x = 0.0f - x;
    y = 0.0f - y;
    z = 0.0f - z;
  }

  float lengthSquared() const { return x * x + y * y + z * z; }

  // The distance tests of the mesh and world code compare this double.
  double length() const { return std::sqrt(static_cast<double>(lengthSquared())); }

  // A zero vector stays as it is: coincident-vertex normals rely on that.
  void normalize() {
    const float len = static_cast<float>(length());
    if (len > 0.0f) {
      const float r = 1.0f / len;
      x *= r;
      y *= r;
      z *= r;
    }
  }

  // Unit vector perpendicular to the direction in the plane of the direction and
  // (0, -1, 0), or the side vector direction x that one when wantSide is non-zero.
  // Always works with (0, -1, 0), whatever the global up vector is. A direction
  // within pointTolerance of it gives the x axis as the perpendicular.
  void setPerpendicularAxis(float dx, float dy, float dz, int wantSide, float pointTolerance);
};

struct Vec4 {
  float x;
  float y;
  float z;
  float w;

  Vec4() = default;
  constexpr Vec4(float xValue, float yValue, float zValue, float wValue)
      : x(xValue), y(yValue), z(zValue), w(wValue) {}

  void set(float xValue, float yValue, float zValue, float wValue) {
    x = xValue;
    y = yValue;
    z = zValue;
    w = wValue;
  }
  void setPoint(float xValue, float yValue, float zValue) { set(xValue, yValue, zValue, 1.0f); }

  Vec4 plus(float ox, float oy, float oz, float ow) const {
    return Vec4(x + ox, y + oy, z + oz, w + ow);
  }
};

inline Vec3 scaleVec3(float s, float x, float y, float z) { return Vec3(s * x, s * y, s * z); }

inline Vec3 scaleVec3ByInt(int n, float x, float y, float z) {
  return scaleVec3(static_cast<float>(n), x, y, z);
}

inline float absFloat(float x) { return x < 0.0f ? -x : x; }
inline double absDouble(double x) { return x < 0.0 ? -x : x; }

}  // namespace kro
