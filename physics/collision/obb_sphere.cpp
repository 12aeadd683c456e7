// A box node of body A's tree against a sphere: sphere body B, or the explicit
// sphere of a node of B's sphere tree. Separating axes with the margin, the
// least-penetration record, then face contacts or, failing those, edge contacts.
#include "physics/collision/box_geometry.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/prop.h"

namespace kro {
namespace {

// What the two twins do differently with the sphere.
struct SphereOperand {
  Vec3 centre;
  float axisRadius;   // added in the separating-axis test
  float faceBound;    // a face takes part while its height is below this
  float probeRadius;  // the probe point lies this far below the centre
  float edgeRadius;   // segments are cut against a sphere of this radius
  bool thirdInStartAxis;  // the record starts with u0 + u1 + u2, else u0 + u1
};

uint32_t obbNodeAgainstSphere(EnvPhysic& env, const Prop& body, uint32_t b, const ObbNode& node,
                              const SphereOperand& sphere, uint32_t mode) {
  const float m = contactMargin;
  const Vec3 extents = node.halfExtents.plus(m, m, m);
  const Vec3 boxCentre = times(node.centre, body.world);
  const Vec3 u[3] = {scale(times(node.axes[0], body.rotation), extents.x),
                     scale(times(node.axes[1], body.rotation), extents.y),
                     scale(times(node.axes[2], body.rotation), extents.z)};
  const Vec3& s = sphere.centre;
  const Vec3 d = sub(s, boxCentre);
  const Vec3 candidates[7] = {u[0],          u[1],          u[2],
                              add(u[0], u[1]), add(u[0], u[2]), add(u[1], u[2]),
                              add(add(u[0], u[1]), u[2])};
  float least = norm(d);
  Vec3 leastAxis = sphere.thirdInStartAxis ? candidates[6] : candidates[3];
  for (const Vec3& candidate : candidates) {
    const Vec3 n = unit(candidate);
    const float depth = sphere.axisRadius + absFloat(dot(n, u[0])) + absFloat(dot(n, u[1])) +
                        absFloat(dot(n, u[2])) - absFloat(dot(n, d));
    if (depth < 0.0f) return 0;
    if (depth < least) {
      least = depth;
      leastAxis = n;
    }
  }
  // Branches and groups are bounds: only leaves record their penetration.
  if (node.kind == 2 || node.kind == 3) {
    env.leastDepth = least;
    env.leastAxis = leastAxis;
  }
  if (mode != 1) return 1;

  Vec3 points[kBoxPointCount];
  boxPoints(node.centre, node.axes, extents, body.world, kBoxPointCount, points);
  Vec3 normals[kBoxFaceCount];
  boxFaceNormals(node.axes, body.rotation, normals);
  // Any contact found makes the result 1, also one that found no room.
  bool found = false;
  for (int f = 0; f < kBoxFaceCount; ++f) {
    const Vec3& n = normals[f];
    const float height = dot(n, s) - dot(n, points[boxFaces[f][0]]);
    if (!(0.0f < height && height < sphere.faceBound)) continue;
    if (!overBoxFace(points, f, n, sub(s, scale(n, sphere.probeRadius)))) continue;
    env.appendContact(negated(n), sub(s, scale(n, height)), kContactBody, b);
    found = true;
  }
  if (found) return 1;
  for (const auto& segment : boxSegments) {
    segmentSphereCrossings(points[segment[0]], points[segment[1]], s, sphere.edgeRadius,
                           [&](const Vec3& x) {
                             env.appendContact(unit(sub(x, s)), x, kContactBody, b);
                             found = true;
                           });
  }
  return found ? 1 : 0;
}

}  // namespace

uint32_t EnvPhysic::obbNodeVsSphereProp(uint32_t a, uint32_t b, const ObbNode* node,
                                        uint32_t mode) {
  const Prop& sphereBody = *props[b];
  const float r = sphereBody.boundingRadius;
  const float inflated = r + contactMargin;
  const SphereOperand sphere{sphereBody.position, inflated, inflated, r, inflated, false};
  return obbNodeAgainstSphere(*this, *props[a], b, *node, sphere, mode);
}

uint32_t EnvPhysic::obbNodeVsSphere(uint32_t a, uint32_t b, const ObbNode* node, float x, float y,
                                    float z, float r, uint32_t mode) {
  const SphereOperand sphere{Vec3(x, y, z), r, r, r, r, true};
  return obbNodeAgainstSphere(*this, *props[a], b, *node, sphere, mode);
}

}  // namespace kro
