// A sphere (a sphere body or a sphere-tree node) against one fixed-object
// triangle: box culling, then the face, the edges, or the whole triangle inside.
#include "physics/collision/box_geometry.h"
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
                                     uint32_t mode) {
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
  bool cornerInside = false;
  for (const Vec3& corner : tri.v) {
    if (norm(sub(corner, p)) < r) cornerInside = true;
  }
  if (cornerInside) touch = true;
  const Vec3& n = tri.n;
  const float s = tri.height(p, n);
  // A centre behind the face never touches it.
  if (s < 0.0f || !touch) return 0;

  const auto append = [&](const Vec3& point, float depth) {
    if (mode != 1) return;
    const int32_t index = appendContact(n, point, kContactTriangle, tri.tag);
    if (index >= 0) contactDepth[index] = depth;
  };
  uint32_t result = 0;
  const Vec3 deepest = sub(p, scale(n, r));
  if (r > s && tri.insideAbove(deepest, n, 0.0f)) {
    result = 1;
    append(deepest, r - s);
  } else {
    for (int i = 0; i < 3; ++i) {
      // A degenerate edge (coincident corners) has no crossing and is skipped.
      segmentSphereCrossings(tri.v[i], tri.v[i == 2 ? 0 : i + 1], p, r, [&](const Vec3& hit) {
        result = 1;
        append(hit, 0.0f);
      });
    }
  }
  // A triangle wholly inside the sphere: one contact at the centre of its box.
  if (cornerInside && result == 0) {
    result = 1;
    append(tri.boxCentre, 0.0f);
  }
  return result;
}

}  // namespace kro
