// Box body against sphere body, in both orders: bounding spheres, seven axes of
// the box, then face contacts and the crossings of the box segments with the
// sphere. No margin.
#include "physics/collision/box_geometry.h"
#include "physics/env_physic.h"
#include "physics/prop.h"

namespace kro {
namespace {

// boxFirst: the box is body A and normals point from the sphere towards it;
// otherwise the sphere is body A and every normal is reversed.
uint32_t boxAgainstSphere(EnvPhysic& env, const Prop& box, const Prop& sphere, uint32_t b,
                          bool boxFirst, uint32_t mode) {
  const Vec3& s = sphere.position;
  const float r = sphere.boundingRadius;
  const Vec3 d = sub(s, box.position);
  if (box.boundingRadius + r <= norm(d)) return 0;
  Matrix4 rotation{};
  box.rotationMatrix(rotation);
  const Vec3 u[3] = {scale(times(box.boxAxes[0], rotation), box.halfExtents.x),
                     scale(times(box.boxAxes[1], rotation), box.halfExtents.y),
                     scale(times(box.boxAxes[2], rotation), box.halfExtents.z)};
  // The face axes, the axes towards the middles of three edges, and the axis
  // through corners 1 and 7 only: the other edges and corners are not tested.
  const Vec3 axes[7] = {u[0],          u[1],          u[2],
                        add(u[0], u[1]), add(u[0], u[2]), add(u[1], u[2]),
                        add(add(u[0], u[1]), u[2])};
  for (const Vec3& axis : axes) {
    const Vec3 l = unit(axis);
    const float reach =
        absFloat(dot(l, u[0])) + absFloat(dot(l, u[1])) + absFloat(dot(l, u[2])) + r;
    if (absFloat(dot(l, d)) > reach) return 0;
  }
  if (mode == 0) return 1;
  if (mode != 1) return 0;

  Matrix4 world{};
  box.worldMatrix(world);
  Vec3 points[kBoxPointCount];
  boxPoints(Vec3(0.0f, 0.0f, 0.0f), box.boxAxes, box.halfExtents, world, kBoxPointCount, points);
  Vec3 normals[kBoxFaceCount];
  boxFaceNormals(box.boxAxes, rotation, normals);
  const float side = boxFirst ? -1.0f : 1.0f;
  // Any contact found makes the result 1, also one that found no room.
  bool found = false;
  for (int f = 0; f < kBoxFaceCount; ++f) {
    const Vec3& n = normals[f];
    const float height = dot(n, s) - dot(n, points[boxFaces[f][0]]);
    if (!(0.0f < height && height < r)) continue;
    const Vec3 q = sub(s, scale(n, r));
    if (!overBoxFace(points, f, n, q)) continue;
    env.appendContact(scale(n, side), q, kContactBody, b);
    found = true;
  }
  for (const auto& segment : boxSegments) {
    segmentSphereCrossings(points[segment[0]], points[segment[1]], s, r, [&](const Vec3& x) {
      const Vec3 towardsBox = unit(sub(x, s));
      env.appendContact(boxFirst ? towardsBox : negated(towardsBox), x, kContactBody, b);
      found = true;
    });
  }
  return found ? 1 : 0;
}

}  // namespace

uint32_t EnvPhysic::collideBoxSphere(uint32_t a, uint32_t b, uint32_t mode) {
  return boxAgainstSphere(*this, *props[a], *props[b], b, true, mode);
}

uint32_t EnvPhysic::collideSphereBox(uint32_t a, uint32_t b, uint32_t mode) {
  return boxAgainstSphere(*this, *props[b], *props[a], b, false, mode);
}

}  // namespace kro
