// A sphere (a sphere body or a sphere-tree node) against one fixed-object
// triangle: box culling, then one contact at the point of the triangle nearest
// the centre: on the face, or on an edge or corner that is a real edge of the
// surface. Edges the triangle shares with a face in its plane or rising above
// it (flat or concave) belong to the surface's face, not to its shape.
#include "physics/collision/fixed_triangle.h"
#include "physics/env_physic.h"

namespace kro {
namespace {

// The world axes, the three face diagonals and the space diagonal, normalised
// as the test does it.
const Vec3 kCullAxes[7] = {
    unit(Vec3(1, 0, 0)), unit(Vec3(0, 1, 0)), unit(Vec3(0, 0, 1)), unit(Vec3(1, 1, 0)),
    unit(Vec3(1, 0, 1)), unit(Vec3(0, 1, 1)), unit(Vec3(1, 1, 1)),
};

}  // namespace

uint32_t EnvPhysic::sphereVsTriangle(float x, float y, float z, float r, const MeshFace* face,
                                     uint32_t mode, uint8_t flatEdges) {
  const FixedTriangle tri(*face);
  const Vec3 p(x, y, z);
  const Vec3 t = sub(tri.boxCentre, p);
  bool touch = true;
  for (const Vec3& l : kCullAxes) {
    const float reach = absFloat(l.x * tri.boxHalf.x) + absFloat(l.y * tri.boxHalf.y) +
                        absFloat(l.z * tri.boxHalf.z) + r;
    if (reach - absFloat(dot(l, t)) < 0.0f) {
      touch = false;
      break;
    }
  }
  for (const Vec3& corner : tri.v) {
    if (norm(sub(corner, p)) < r) touch = true;
  }
  const Vec3& n = tri.n;
  const float s = tri.height(p, n);
  // A centre behind the face never touches it.
  if (s < 0.0f || !touch || !(r > s)) return 0;

  const auto contact = [&](const Vec3& normal, float depth) {
    if (mode != 1) return;
    const Vec3 point = sub(p, scale(normal, r));  // the sphere's deepest point along the normal
    const int32_t index = appendContact(normal, point, kContactTriangle, tri.tag);
    if (index >= 0) contactDepth[index] = depth;
  };
  // The face: the sphere's deepest point towards it lies over the triangle.
  const Vec3 deepest = sub(p, scale(n, r));
  const FaceClaim claim(tri, flatEdges, r);
  if (claim.over(deepest)) {
    contact(n, r - s);
    return 1;
  }

  // Otherwise the nearest point of the triangle is on its border.
  int nearestEdge = 0;
  float nearestT = 0.0f;
  Vec3 nearest{};
  float nearestDistance = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float ti = 0.0f;
    const Vec3 q = nearestOnSegment(tri.v[i], tri.v[i == 2 ? 0 : i + 1], p, ti);
    const float distance = norm(sub(p, q));
    if (i == 0 || distance < nearestDistance) {
      nearestEdge = i;
      nearestT = ti;
      nearest = q;
      nearestDistance = distance;
    }
  }
  if (!(nearestDistance < r)) return 0;
  // A flat edge, or a corner between two, is left to the face beyond it.
  bool flat = claim.isFlat(nearestEdge);
  if (nearestT == 0.0f) flat = flat && claim.isFlat(nearestEdge == 0 ? 2 : nearestEdge - 1);
  if (nearestT == 1.0f) flat = flat && claim.isFlat(nearestEdge == 2 ? 0 : nearestEdge + 1);
  if (flat) return 0;
  // A real edge or corner pushes the sphere straight away from it, by as much
  // as the sphere reaches past it.
  const Vec3 away = nearestDistance > 0.0f ? scale(sub(p, nearest), 1.0f / nearestDistance) : n;
  contact(away, r - nearestDistance);
  return 1;
}

}  // namespace kro
