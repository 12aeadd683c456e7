// Small by-value vector helpers shared by the loop triangulator, the lightmap
// charting, the cuts of the CSG and the shadow split, and the renderer's shadow
// decals, which cut with them; arithmetic in single precision.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

inline Vec3 sub3(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline float dot3(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross3(const Vec3& a, const Vec3& b) { return a.cross(b.x, b.y, b.z); }

// The unit vector of v; a zero vector stays zero.
inline Vec3 unit3(Vec3 v) {
  v.normalize();
  return v;
}

// a x (1 - p) + b x p per component, the point at p along a cut edge.
inline Vec3 lerp3(const Vec3& a, const Vec3& b, float p) {
  const float q = 1.0f - p;
  return Vec3(a.x * q + b.x * p, a.y * q + b.y * p, a.z * q + b.z * p);
}

inline Vec2 lerp2(const Vec2& a, const Vec2& b, float p) {
  const float q = 1.0f - p;
  return Vec2(a.x * q + b.x * p, a.y * q + b.y * p);
}

}  // namespace kro
