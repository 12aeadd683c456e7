// Capsule body against capsule body: the side contacts of the near-parallel or
// the skew case, then the crossings of each side line with the other's flat caps.
#include "foundation/math/math_globals.h"
#include "physics/collision/box_tables.h"
#include "physics/collision/capsule_axis.h"
#include "physics/env_physic.h"

namespace kro {
namespace {

// Axes whose cosine exceeds this are handled as parallel.
constexpr float kNearParallelCosine = 0.9f;

struct Capsule {
  Vec3 p;  // centre
  Vec3 a;  // unit world axis
  float h;  // half length
  float r;
};

Capsule capsuleOf(const Prop& prop) {
  return {prop.position, capsuleWorldAxis(prop), prop.capsuleLength * 0.5f, prop.boundingRadius};
}

Vec3 projectOntoAxisPlane(const Vec3& planePoint, const Vec3& q, const Vec3& normal) {
  Vec3 out{};
  return projectPointOntoPlane(out, planePoint.x, planePoint.y, planePoint.z, q.x, q.y, q.z,
                               normal.x, normal.y, normal.z);
}

// The side line of capsule x: the segment on its surface along its axis, on the
// side the unit perpendicular w points away from.
void sideLine(const Capsule& x, const Vec3& w, Vec3& e1, Vec3& e2) {
  const Vec3 along = scale(x.a, x.h);
  const Vec3 out = scale(w, x.r);
  e1 = sub(add(x.p, along), out);
  e2 = sub(sub(x.p, along), out);
}

// Where the segment e1-e2 crosses the cap plane through c with normal m, within
// the cap disc of radius r. The strict sign test keeps f2 - f1 away from 0.
bool crossesCap(const Vec3& e1, const Vec3& e2, const Vec3& c, const Vec3& m, float r, float eps,
                Vec3& crossing) {
  const float f1 = dot(m, sub(e1, c));
  const float f2 = dot(m, sub(e2, c));
  if (!(f1 * f2 < 0.0f)) return false;
  const float t = -f1 / (f2 - f1);
  if (!(-eps < t && t < 1.0f + eps)) return false;
  crossing = add(e1, scale(sub(e2, e1), t));
  return norm(sub(crossing, c)) < r;
}

}  // namespace

uint32_t EnvPhysic::collideCapsuleCapsule(uint32_t a, uint32_t b, uint32_t mode) {
  const float eps = tolerances.point;
  const Capsule ca = capsuleOf(*props[a]);
  const Capsule cb = capsuleOf(*props[b]);
  uint32_t touch = 0;
  const auto sideContact = [&](const Vec3& normal, const Vec3& point) {
    touch = 1;
    if (mode == 0) return;
    const int32_t index = appendContact(normal, point, kContactBody, b);
    if (index >= 0) contactDepth[index] = 0.0f;
  };

  if (absFloat(dot(ca.a, cb.a)) > kNearParallelCosine) {
    // Near-parallel: B's top end centre, centre and bottom end centre, each
    // where it lies within A's length, give the same contact on B's surface
    // towards A. Coincident centres leave the normal zero.
    const Vec3 d = sub(ca.p, cb.p);
    const float dist = norm(d);
    Vec3 n(0.0f, 0.0f, 0.0f);
    if (dist > 0.0f) n = scale(d, 1.0f / dist);
    const Vec3 along = scale(cb.a, cb.h);
    const Vec3 axisPoints[3] = {add(cb.p, along), cb.p, sub(cb.p, along)};
    for (const Vec3& k : axisPoints) {
      const Vec3 level = projectOntoAxisPlane(k, ca.p, ca.a);
      if (norm(sub(level, ca.p)) < ca.h && ca.r + cb.r > dist) {
        sideContact(n, add(cb.p, scale(n, cb.r)));
      }
    }
  } else {
    // Skew: B's side line facing A against A's infinite cylinder.
    const Vec3 d = unit(sub(cb.p, ca.p));
    Vec3 w = unit(cross(cross(cb.a, d), cb.a));
    if (absFloat(dot(cb.a, d)) > 1.0f - eps) w.set(0.0f, 0.0f, 0.0f);
    Vec3 s1{};
    Vec3 s2{};
    sideLine(cb, w, s1, s2);
    const Vec3 g1 = sub(projectOntoAxisPlane(s1, ca.p, ca.a), s1);
    const Vec3 g2 = sub(projectOntoAxisPlane(s2, ca.p, ca.a), s2);
    if (norm(g1) < ca.r && norm(g2) < ca.r) {
      sideContact(negated(d), scale(add(s1, s2), 0.5f));
    } else {
      const Vec3 span = sub(g2, g1);
      const float qa = dot(span, span);
      const float qb = 2.0f * dot(g1, span);
      const float qc = dot(g1, g1) - ca.r * ca.r;
      const float disc = qb * qb - 4.0f * qa * qc;
      // qa = 0: the side line runs parallel to A's axis and has no crossing.
      if (disc >= 0.0f && qa != 0.0f) {
        const float root = std::sqrt(disc);
        const float ts[2] = {(root - qb) / (2.0f * qa), (-qb - root) / (2.0f * qa)};
        for (const float t : ts) {
          if (!(-eps < t && t < 1.0f + eps)) continue;
          const Vec3 x = add(s1, scale(sub(s2, s1), t));
          const Vec3 u = sub(x, ca.p);
          if (absFloat(dot(ca.a, u)) < ca.h) sideContact(negated(unit(u)), x);
        }
      }
    }
  }

  // End caps, in both cases. Cap contacts write no depth.
  const auto capContact = [&](const Vec3& normal, const Vec3& point) {
    touch = 1;
    if (mode != 0) appendContact(normal, point, kContactBody, b);
  };
  Vec3 e1{};
  Vec3 e2{};
  Vec3 x{};
  sideLine(ca, unit(cross(cross(ca.a, unit(sub(ca.p, cb.p))), ca.a)), e1, e2);
  const Vec3 bAlong = scale(cb.a, cb.h);
  if (crossesCap(e1, e2, add(cb.p, bAlong), cb.a, cb.r, eps, x)) capContact(cb.a, x);
  if (crossesCap(e1, e2, sub(cb.p, bAlong), negated(cb.a), cb.r, eps, x)) {
    capContact(negated(cb.a), x);
  }
  sideLine(cb, unit(cross(cross(cb.a, unit(sub(cb.p, ca.p))), cb.a)), e1, e2);
  const Vec3 aAlong = scale(ca.a, ca.h);
  if (crossesCap(e1, e2, add(ca.p, aAlong), ca.a, ca.r, eps, x)) capContact(negated(ca.a), x);
  if (crossesCap(e1, e2, sub(ca.p, aAlong), negated(ca.a), ca.r, eps, x)) capContact(ca.a, x);
  return touch;
}

}  // namespace kro
