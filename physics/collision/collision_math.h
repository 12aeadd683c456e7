// By-value Vec3 arithmetic of the collision tests, in single precision and in
// the order the formulas are written, so results stay reproducible.
#pragma once

#include <cmath>

#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"

namespace kro {

inline Vec3 add(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vec3 sub(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vec3 scale(const Vec3& a, float s) { return Vec3(a.x * s, a.y * s, a.z * s); }
inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) { return a.cross(b.x, b.y, b.z); }
// 0 - component, as Vec3::negate.
inline Vec3 negated(Vec3 a) {
  a.negate();
  return a;
}
// Euclidean length in single precision.
inline float norm(const Vec3& a) { return std::sqrt(a.lengthSquared()); }
// Vec3::normalize on a copy: a zero vector stays zero.
inline Vec3 unit(Vec3 a) {
  a.normalize();
  return a;
}
// A direction through a rotation matrix (fourth row 0, 0, 0, 1) or a point
// through a world matrix: both are the row vector times the matrix.
inline Vec3 times(const Vec3& v, const Matrix4& m) { return transformPoint(v, m); }
// The point of segment a-b nearest p, and where it lies: t is 0 at a, 1 at b.
inline Vec3 nearestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p, float& t) {
  const Vec3 d = sub(b, a);
  const float dd = dot(d, d);
  t = dd > 0.0f ? dot(sub(p, a), d) / dd : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return add(a, scale(d, t));
}

}  // namespace kro
