// Capsule body against a sphere given by centre and radius: a sphere body, a
// sphere-tree node, or (mirrored by the dispatcher) a sphere body that comes first.
#include "physics/collision/box_tables.h"
#include "physics/collision/capsule_axis.h"
#include "physics/env_physic.h"

namespace kro {

uint32_t EnvPhysic::capsuleVsSphere(uint32_t a, uint32_t b, float x, float y, float z, float r,
                                    uint32_t mode) {
  const Prop& capsule = *props[a];
  const Vec3 s(x, y, z);
  const Vec3 axis = capsuleWorldAxis(capsule);
  const Vec3& p = capsule.position;
  // The point of the axis line level with the sphere's centre.
  Vec3 level{};
  projectPointOntoPlane(level, s.x, s.y, s.z, p.x, p.y, p.z, axis.x, axis.y, axis.z);
  // Towards the capsule's centre, not towards the nearest axis point.
  const Vec3 n = unit(sub(p, s));
  if (!(r + capsule.boundingRadius > norm(sub(level, s)))) return 0;
  // Flat ends: a cylinder of radius rA + r cut at L/2 + r along the axis.
  const float along = dot(sub(s, p), axis);
  if (!(capsule.capsuleLength * 0.5f + r > absFloat(along))) return 0;
  if (mode == 0) return 1;
  const int32_t index = appendContact(n, add(s, scale(n, r)), kContactBody, b);
  if (index >= 0) contactDepth[index] = 0.0f;
  return 1;
}

}  // namespace kro
