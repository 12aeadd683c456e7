// Small by-value Vec3 helpers shared by the loop triangulator and the lightmap
// charting. Internal to the geometry code; arithmetic in single precision.
#pragma once

#include "foundation/vec.h"

namespace kro {

inline Vec3 sub3(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline float dot3(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross3(const Vec3& a, const Vec3& b) { return a.cross(b.x, b.y, b.z); }

// The unit vector of v; a zero vector stays zero.
inline Vec3 unit3(Vec3 v) {
  v.normalize();
  return v;
}

}  // namespace kro
