// A capsule body against one fixed-object triangle: the side line nearest the
// face, a second line towards the triangle's centroid, then the flat end caps.
#include "foundation/math/math_globals.h"
#include "physics/collision/capsule_axis.h"
#include "physics/collision/fixed_triangle.h"
#include "physics/env_physic.h"

namespace kro {
namespace {

// The f32 nearest one third.
constexpr float kCapsuleTriangleOneThird = 0.33333334f;

}  // namespace

uint32_t EnvPhysic::capsuleVsTriangle(uint32_t body, const MeshFace* face, uint32_t mode) {
  const float eps = tolerances.point;
  const Prop& capsule = *props[body];
  const FixedTriangle tri(*face);
  const Vec3 a = capsuleWorldAxis(capsule);
  const Vec3 n = unit(tri.n);
  const Vec3& p = capsule.position;
  const float r = capsule.boundingRadius;
  const Vec3 along = scale(a, capsule.capsuleLength * 0.5f);
  const Vec3 top = add(p, along);
  const Vec3 bottom = sub(p, along);
  const auto outside = [&](const Vec3& x) { return !tri.insideAbove(x, n, -eps); };
  const auto append = [&](const Vec3& point, float depth) {
    if (mode != 1) return;
    const int32_t index = appendContact(n, point, kContactTriangle, tri.tag);
    if (index >= 0) contactDepth[index] = depth;
  };
  // The line from e1 to e2 crossing the face plane inside the triangle.
  const auto crossing = [&](const Vec3& e1, const Vec3& e2, float s1, float s2, Vec3& x) {
    float t = (-1.0f / (s2 - s1)) * s1;
    if (!(-eps < t && t < 1.0f + eps)) return false;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    x = add(e1, scale(sub(e2, e1), t));
    return !outside(x);
  };

  // The side line nearest the face plane; an axis along the normal has none and
  // uses the bare end centres.
  Vec3 u = unit(cross(cross(a, n), a));
  if (absFloat(dot(n, a)) > 1.0f - eps) u.set(0.0f, 0.0f, 0.0f);
  const Vec3 e1 = sub(top, scale(u, r));
  const Vec3 e2 = sub(bottom, scale(u, r));
  if (!(tri.height(p, n) > 0.0f)) return 0;
  const float s1 = tri.height(e1, n);
  const float s2 = tri.height(e2, n);
  Vec3 x{};
  if (s1 * s2 < 0.0f) {
    if (crossing(e1, e2, s1, s2, x)) {
      // Twice the depth of the end behind the face.
      append(x, s1 < 0.0f ? -2.0f * s1 : -2.0f * s2);
      return 1;
    }
  } else if (s1 < 0.0f) {
    const float sm = tri.height(scale(add(e1, e2), 0.5f), n);
    x = sub(e1, scale(n, sm));
    if (!outside(x)) {
      append(x, -sm);
      return 1;
    }
  }

  // A second line, on the side facing the triangle's centroid.
  const Vec3 centroid = scale(add(add(tri.v[0], tri.v[1]), tri.v[2]), kCapsuleTriangleOneThird);
  const Vec3 w = unit(sub(centroid, p));
  const Vec3 f1 = sub(top, scale(w, r));
  const Vec3 f2 = sub(bottom, scale(w, r));
  const float t1 = tri.height(f1, n);
  const float t2 = tri.height(f2, n);
  if (t1 * t2 < 0.0f && crossing(f1, f2, t1, t2, x)) {
    append(x, t1 < 0.0f ? -t1 : -t2);
    return 1;
  }

  // The triangle's edges crossing the plane of either flat cap within its disc.
  uint32_t result = 0;
  const auto caps = [&](const Vec3& centre, const Vec3& m) {
    float f[3];
    for (int i = 0; i < 3; ++i) f[i] = dot(m, tri.v[i]) - dot(m, centre);
    for (int i = 0; i < 3; ++i) {
      const int j = i == 2 ? 0 : i + 1;
      if (!(f[i] * f[j] < 0.0f)) continue;
      const float t = f[i] / (f[i] - f[j]);
      if (!(-eps < t && t < 1.0f + eps)) continue;
      const Vec3 hit = add(tri.v[i], scale(sub(tri.v[j], tri.v[i]), t));
      if (norm(sub(hit, centre)) < r) {
        result = 1;
        append(hit, 0.0f);
      }
    }
  };
  caps(top, a);
  caps(bottom, negated(a));
  return result;
}

}  // namespace kro
