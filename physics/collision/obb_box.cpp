// A box node of body A's tree against box body B: the six face axes with the
// margin, the least-penetration record of a leaf, then both clipping passes.
#include "physics/collision/box_clipping.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/prop.h"

namespace kro {
namespace {

// The face side of a box for clipping: world unit axes through the rotation,
// outward normals normalised, rectangles from the raw half extents.
void clipFaces(const Vec3* points, const Vec3 localAxes[3], const Matrix4& rotation,
               const Vec3& centre, const Vec3& half, ClipFaces& out) {
  // Only the pointer is kept, so the caller's point array must outlive out.
  out.points = points;
  for (int k = 0; k < 3; ++k) out.axes[k] = times(localAxes[k], rotation);
  boxFaceNormals(localAxes, rotation, out.normals);
  out.centre = centre;
  out.half = half;
}

}  // namespace

// Zero as soon as one face axis separates the boxes. Otherwise modes other than 1 return 1 at
// once, while mode 1 returns 1 only if a clipping pass reports a crossing, so overlap alone is not
// enough there.
uint32_t EnvPhysic::obbNodeVsBox(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  const Prop& bodyA = *props[a];
  const Prop& box = *props[b];
  const float m = contactMargin;
  const Vec3 extentsA = node->halfExtents.plus(m, m, m);
  const Vec3 extentsB = box.halfExtents.plus(m, m, m);
  const Vec3 centreA = times(node->centre, bodyA.world);
  Vec3 u[6];
  for (int k = 0; k < 3; ++k) {
    u[k] = scale(times(node->axes[k], bodyA.rotation), component(extentsA, k));
    u[3 + k] = scale(times(box.boxAxes[k], box.rotation), component(extentsB, k));
  }
  const Vec3 d = sub(box.position, centreA);
  float least = norm(d);
  Vec3 leastAxisFound = u[1];
  for (const Vec3& candidate : u) {
    const Vec3 n = unit(candidate);
    float depth = 0.0f;
    // Both boxes' reach along n less the centre distance along it. With margin 0, aligned boxes of
    // half extent 1 whose centres are 1.5 apart in x give 1 + 1 - 1.5 = 0.5 on x; a depth of
    // exactly 0 still counts as touching.
    for (const Vec3& half : u) depth += absFloat(dot(n, half));
    depth -= absFloat(dot(n, d));
    if (depth < 0.0f) return 0;
    if (depth < least) {
      least = depth;
      leastAxisFound = n;
    }
  }
  // Written before the mode check, so an overlap-only query fills the record too. Other kinds
  // leave the earlier values in place.
  if (node->kind == 2 || node->kind == 3) {
    leastDepth = least;
    leastAxis = leastAxisFound;
  }
  if (mode != 1) return 1;

  Vec3 pointsA[kBoxPointCount];
  Vec3 pointsB[kBoxPointCount];
  // The node's centre is in body A's frame, whereas box B sits at its body's origin, hence the
  // zero centre below.
  boxPoints(node->centre, node->axes, extentsA, bodyA.world, kBoxPointCount, pointsA);
  boxPoints(Vec3(0.0f, 0.0f, 0.0f), box.boxAxes, extentsB, box.world, kBoxPointCount, pointsB);
  ClipFaces facesA{};
  ClipFaces facesB{};
  clipFaces(pointsA, node->axes, bodyA.rotation, centreA, node->halfExtents, facesA);
  clipFaces(pointsB, box.boxAxes, box.rotation, box.position, box.halfExtents, facesB);
  bool found = false;
  clipSegmentsAgainstFaces(facesB, pointsA, CrossingForm::kQuotient,
                           [&](int f, int, const Vec3& x, float, float) {
                             appendContact(facesB.normals[f], x, kContactBody, b);
                             found = true;
                           });
  // A's outward normals are negated so that contacts of both passes point from B towards A.
  clipSegmentsAgainstFaces(facesA, pointsB, CrossingForm::kQuotient,
                           [&](int f, int, const Vec3& x, float, float) {
                             appendContact(negated(facesA.normals[f]), x, kContactBody, b);
                             found = true;
                           });
  return found ? 1 : 0;
}

}  // namespace kro
