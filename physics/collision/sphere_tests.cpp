// The four sphere-against-sphere tests: sphere bodies, and explicit spheres that
// stand for sphere-tree nodes of body A, of body B, or of both.
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"

namespace kro {
namespace {

// Touch when reach > the centre distance. In mode 1 one contact: normal from the
// second centre towards the first, point on the first sphere's bare surface.
// Coincident centres have no direction: the normal stays zero and the point is
// the first centre.
uint32_t touchSpheres(EnvPhysic& env, const Vec3& c1, float r1, const Vec3& c2, float reach,
                      uint32_t b, uint32_t mode) {
  const Vec3 d = sub(c2, c1);
  const float dist = norm(d);
  if (!(reach > dist)) return 0;
  if (mode != 1) return 1;
  Vec3 u(0.0f, 0.0f, 0.0f);
  if (dist > 0.0f) u = scale(d, 1.0f / dist);
  env.appendContact(negated(u), add(c1, scale(u, r1)), kContactBody, b);
  return 1;
}

}  // namespace

uint32_t EnvPhysic::collideSphereSphere(uint32_t a, uint32_t b, uint32_t mode) {
  const Prop& pa = *props[a];
  const Prop& pb = *props[b];
  // The margin lets two bodies touch just before they interpenetrate; the
  // contact stays on the bare surface.
  const float reach = pa.boundingRadius + pb.boundingRadius + contactMargin;
  return touchSpheres(*this, pa.position, pa.boundingRadius, pb.position, reach, b, mode);
}

uint32_t EnvPhysic::sphereVsSphereProp(uint32_t, uint32_t b, float x, float y, float z, float r,
                                       uint32_t mode) {
  const Prop& pb = *props[b];
  return touchSpheres(*this, Vec3(x, y, z), r, pb.position, r + pb.boundingRadius, b, mode);
}

uint32_t EnvPhysic::spherePropVsSphere(uint32_t a, uint32_t b, float x, float y, float z, float r,
                                       uint32_t mode) {
  const Prop& pa = *props[a];
  return touchSpheres(*this, pa.position, pa.boundingRadius, Vec3(x, y, z), pa.boundingRadius + r,
                      b, mode);
}

uint32_t EnvPhysic::sphereVsSphere(uint32_t, uint32_t b, float x1, float y1, float z1, float r1,
                                   float x2, float y2, float z2, float r2, uint32_t mode) {
  return touchSpheres(*this, Vec3(x1, y1, z1), r1, Vec3(x2, y2, z2), r1 + r2, b, mode);
}

}  // namespace kro
