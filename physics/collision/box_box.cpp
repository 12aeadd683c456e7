// Box body against box body: bounding spheres, the six face axes without margin,
// then both clipping passes with face normals only.
#include "physics/collision/box_clipping.h"
#include "physics/env_physic.h"
#include "physics/prop.h"

namespace kro {
namespace {

// Filled in two stages: axesOf supplies what the separating test reads, clipDataOf the rest. After
// that faces.points refers to this object's own points array, so a copy would still point into the
// original.
struct WorldBox {
  Matrix4 rotation;
  Vec3 u[3];  // world axes scaled by the half extents
  Vec3 points[kBoxPointCount];
  ClipFaces faces;
};

void axesOf(const Prop& box, WorldBox& out) {
  box.rotationMatrix(out.rotation);
  for (int k = 0; k < 3; ++k) {
    out.faces.axes[k] = times(box.boxAxes[k], out.rotation);
    out.u[k] = scale(out.faces.axes[k], component(box.halfExtents, k));
  }
}

// Needs axesOf to have run on the same out, because the face normals are turned by out.rotation.
void clipDataOf(const Prop& box, WorldBox& out) {
  Matrix4 world{};
  box.worldMatrix(world);
  boxPoints(Vec3(0.0f, 0.0f, 0.0f), box.boxAxes, box.halfExtents, world, kBoxPointCount,
            out.points);
  out.faces.points = out.points;
  boxFaceNormals(box.boxAxes, out.rotation, out.faces.normals);
  out.faces.centre = box.position;
  out.faces.half = box.halfExtents;
}

}  // namespace

// Returns 0 when the boxes are found apart. Mode 1 appends contacts and returns 1 only if a
// crossing was found; other modes stop after the axis tests.
uint32_t EnvPhysic::collideBoxBox(uint32_t a, uint32_t b, uint32_t mode) {
  const Prop& boxA = *props[a];
  const Prop& boxB = *props[b];
  const Vec3 d = sub(boxB.position, boxA.position);
  // Spheres that just touch count as apart: radii 1 and 1 at distance 2 return 0.
  if (boxA.boundingRadius + boxB.boundingRadius <= norm(d)) return 0;
  WorldBox worldA{};
  WorldBox worldB{};
  axesOf(boxA, worldA);
  axesOf(boxB, worldB);
  const Vec3* candidates[6] = {&worldA.u[0], &worldA.u[1], &worldA.u[2],
                               &worldB.u[0], &worldB.u[1], &worldB.u[2]};
  for (const Vec3* candidate : candidates) {
    const Vec3 l = unit(*candidate);
    // Each u already carries its half extent, so the sum is the box's half width along l. Half
    // widths 1 and 1 with centres 2.5 apart along l give 2.5 > 2, a separating axis.
    const float ra = absFloat(dot(l, worldA.u[0])) + absFloat(dot(l, worldA.u[1])) +
                     absFloat(dot(l, worldA.u[2]));
    const float rb = absFloat(dot(l, worldB.u[0])) + absFloat(dot(l, worldB.u[1])) +
                     absFloat(dot(l, worldB.u[2]));
    if (absFloat(dot(l, d)) > ra + rb) return 0;
  }
  if (mode != 1) return 1;

  clipDataOf(boxA, worldA);
  clipDataOf(boxB, worldB);
  bool found = false;
  clipSegmentsAgainstFaces(worldB.faces, worldA.points, CrossingForm::kReciprocal,
                           [&](int f, int, const Vec3& x, float, float) {
                             appendContact(worldB.faces.normals[f], x, kContactBody, b);
                             found = true;
                           });
  // A's outward normals are negated so that both passes report normals on B's side of the contact,
  // pointing out of B towards A.
  clipSegmentsAgainstFaces(worldA.faces, worldB.points, CrossingForm::kReciprocal,
                           [&](int f, int, const Vec3& x, float, float) {
                             appendContact(negated(worldA.faces.normals[f]), x, kContactBody, b);
                             found = true;
                           });
  return found ? 1 : 0;
}

}  // namespace kro
