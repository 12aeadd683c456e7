// World-space points and faces of one box, and the crossings of a segment with a
// sphere: the pieces the box tests against spheres, boxes and planes share.
// Everything lives in the caller's stack arrays.
#pragma once

#include <cmath>

#include "physics/collision/box_tables.h"
#include "physics/collision/collision_math.h"

namespace kro {

inline float component(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// The first count box points (8 corners, 14 with the face centres): centre +
// sign_i x extent_i x axis_i in the box's local frame, then through world.
inline void boxPoints(const Vec3& centre, const Vec3 axes[3], const Vec3& extents,
                      const Matrix4& world, int count, Vec3* out) {
  for (int k = 0; k < count; ++k) {
    const float* s = boxPointSigns[k];
    Vec3 p = add(centre, scale(axes[0], s[0] * extents.x));
    p = add(p, scale(axes[1], s[1] * extents.y));
    p = add(p, scale(axes[2], s[2] * extents.z));
    out[k] = times(p, world);
  }
}

// The outward unit normals of the six faces from the local axes turned by rotation.
inline void boxFaceNormals(const Vec3 axes[3], const Matrix4& rotation, Vec3 out[kBoxFaceCount]) {
  for (int f = 0; f < kBoxFaceCount; ++f) {
    const BoxFaceFrame& frame = boxFaceFrames[f];
    out[f] = unit(scale(times(axes[frame.normalAxis], rotation), frame.normalSign));
  }
}

// True when p lies over face f: no edge of the corner quad has p on its outer side.
inline bool overBoxFace(const Vec3 points[], int f, const Vec3& normal, const Vec3& p) {
  const uint8_t* quad = boxFaces[f];
  for (int k = 0; k < 4; ++k) {
    const Vec3& corner = points[quad[k]];
    const Vec3& next = points[quad[(k + 1) & 3]];
    if (dot(cross(sub(next, corner), sub(p, corner)), normal) > 0.0f) return false;
  }
  return true;
}

// Calls found(x) where the segment from p to q meets the sphere's surface: the
// larger root first, then the smaller, each when 0 <= t <= 1. A tangent segment
// gives the same point twice. A segment of no length has no crossing.
template <typename Found>
void segmentSphereCrossings(const Vec3& p, const Vec3& q, const Vec3& centre, float radius,
                            Found&& found) {
  const Vec3 e = sub(q, p);
  const Vec3 f = sub(p, centre);
  const float qa = dot(e, e);
  const float qb = dot(f, e);
  const float qc = dot(f, f) - radius * radius;
  const float disc = qb * qb - qa * qc;
  if (disc < 0.0f || qa == 0.0f) return;
  const float root = std::sqrt(disc);
  const float ts[2] = {(root - qb) / qa, (-qb - root) / qa};
  for (const float t : ts) {
    if (t >= 0.0f && t <= 1.0f) found(add(p, scale(e, t)));
  }
}

}  // namespace kro
