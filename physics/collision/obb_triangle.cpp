// Box nodes and mesh edges against one fixed-object triangle: the overlap gate
// of mesh bodies, the box-edge test and its tree walk, and the mesh-edge test.
#include "geometry/mesh/mesh_object.h"
#include "physics/collision/box_geometry.h"
#include "physics/collision/fixed_triangle.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/prop.h"

namespace kro {
namespace {

// The node's world centre and its axes scaled by the inflated half extents.
struct InflatedNode {
  Vec3 centre;
  Vec3 a[3];
};

InflatedNode inflatedNode(const Prop& body, const ObbNode& node, float margin) {
  InflatedNode out{};
  out.centre = times(node.centre, body.world);
  const Vec3 extents = node.halfExtents.plus(margin, margin, margin);
  for (int k = 0; k < 3; ++k) {
    out.a[k] = scale(times(node.axes[k], body.rotation), component(extents, k));
  }
  return out;
}

// False when one of the directions separates the node's box from the triangle's box.
bool boxesOverlap(const InflatedNode& box, const FixedTriangle& tri, const Vec3 directions[6]) {
  const Vec3 hx(tri.boxHalf.x, 0.0f, 0.0f);
  const Vec3 hy(0.0f, tri.boxHalf.y, 0.0f);
  const Vec3 hz(0.0f, 0.0f, tri.boxHalf.z);
  const Vec3 t = sub(tri.boxCentre, box.centre);
  for (int k = 0; k < 6; ++k) {
    const Vec3 l = unit(directions[k]);
    const float rBox =
        absFloat(dot(l, box.a[0])) + absFloat(dot(l, box.a[1])) + absFloat(dot(l, box.a[2]));
    const float rTri = absFloat(dot(l, hx)) + absFloat(dot(l, hy)) + absFloat(dot(l, hz));
    if (rBox + rTri - absFloat(dot(l, t)) < 0.0f) return false;
  }
  return true;
}

}  // namespace

uint32_t EnvPhysic::obbTreeTouchesTriangle(uint32_t body, const ObbNode* node,
                                           const MeshFace* face) {
  const FixedTriangle tri(*face);
  const InflatedNode box = inflatedNode(*props[body], *node, contactMargin);
  // A box centred on or behind the face never touches it.
  if (!(tri.height(box.centre, tri.n) > 0.0f)) return 0;
  const Vec3 directions[6] = {box.a[0], box.a[1], box.a[2], Vec3(tri.boxHalf.x, 0, 0),
                              Vec3(0, tri.boxHalf.y, 0), Vec3(0, 0, tri.boxHalf.z)};
  return boxesOverlap(box, tri, directions) ? 1 : 0;
}

uint32_t EnvPhysic::obbNodeVsTriangle(uint32_t body, const ObbNode* node, const MeshFace* face,
                                      uint32_t mode) {
  const Prop& prop = *props[body];
  const FixedTriangle tri(*face);
  const float m = contactMargin;
  const InflatedNode box = inflatedNode(prop, *node, m);
  const Vec3 directions[6] = {box.a[0], box.a[1], box.a[2],
                              Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  if (!boxesOverlap(box, tri, directions)) return 0;
  Vec3 corners[kBoxCornerCount];
  boxPoints(node->centre, node->axes, node->halfExtents.plus(m, m, m), prop.world,
            kBoxCornerCount, corners);
  float s[kBoxCornerCount];
  for (int k = 0; k < kBoxCornerCount; ++k) s[k] = tri.height(corners[k], tri.n);
  // Only box edges piercing the triangle count: a triangle inside the box has none.
  uint32_t result = 0;
  for (int e = 0; e < kBoxEdgeCount; ++e) {
    const int i = boxSegments[e][0];
    const int j = boxSegments[e][1];
    if (!(s[i] * s[j] < 0.0f)) continue;
    const float t = (-1.0f / (s[j] - s[i])) * s[i];
    const Vec3 x = add(corners[i], scale(sub(corners[j], corners[i]), t));
    if (!tri.insideAbove(x, tri.n, 0.0f)) continue;
    result = 1;
    if (mode != 1) continue;
    const int32_t index = appendContact(tri.n, x, kContactTriangle, tri.tag);
    if (index >= 0) contactDepth[index] = s[i] < 0.0f ? -s[i] : -s[j];
  }
  return result;
}

uint32_t EnvPhysic::obbTreeVsTriangle(uint32_t body, const ObbNode* node, const MeshFace* face,
                                      uint32_t mode) {
  // A missing link (a branch without a child, a member list cut short) adds nothing.
  const auto walk = [&](const ObbNode* next) {
    return next == nullptr ? 0u : obbTreeVsTriangle(body, next, face, mode);
  };
  switch (node->kind) {
    case 3:
      return (obbNodeVsTriangle(body, node, face, mode) + walk(node->children[1])) > 0 ? 1 : 0;
    case 4:
      return obbNodeVsTriangle(body, node, face, 0) == 1 ? walk(node->children[1]) : 0;
    case 2:
      return obbNodeVsTriangle(body, node, face, mode);
    default:
      if (obbNodeVsTriangle(body, node, face, 0) != 1) return 0;
      return (walk(node->children[1]) + walk(node->children[2])) > 0 ? 1 : 0;
  }
}

uint32_t EnvPhysic::meshEdgeVsTriangle(const MeshObject* mesh, uint32_t a, uint32_t b,
                                       const MeshFace* face, uint32_t kind, uint32_t other,
                                       uint32_t mode) {
  const FixedTriangle tri(*face);
  const Vec3& p = mesh->vertices[a].worldPosition;
  const Vec3& q = mesh->vertices[b].worldPosition;
  const float sp = tri.height(p, tri.n);
  const float sq = tri.height(q, tri.n);
  if (!(sp * sq < 0.0f)) return 0;
  const float t = 0.0f - sp / (sq - sp);
  const Vec3 x = add(scale(p, 1.0f - t), scale(q, t));
  // A crossing on a triangle edge counts as inside here.
  for (int i = 0; i < 3; ++i) {
    if (tri.edgeFunction(i, x, tri.n) < 0.0f) return 0;
  }
  if (mode != 1) return 1;
  const int32_t index = appendContact(tri.n, x, kind, other);
  if (index >= 0) contactDepth[index] = sp < 0.0f ? -sp : -sq;
  return 1;
}

}  // namespace kro
