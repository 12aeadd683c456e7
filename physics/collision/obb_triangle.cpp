// Box nodes and mesh edges against one fixed-object triangle: the overlap gate
// of mesh bodies, the box-edge test and its tree walk, and the mesh-edge test.
// The box-edge test also answers the triangle's real edges and corners (where
// the surface turns away) that reach into the box, and gives a box edge that
// crosses the surface on an edge shared by two faces in one plane to the faces.
#include <cmath>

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

bool isSet(uint8_t edges, int edge) { return (edges >> edge & 1u) != 0; }

// The node's inflated box in world space: centre, unit axes, half extents.
struct BoxFrame {
  Vec3 centre;
  Vec3 axis[3];
  float half[3];
};

BoxFrame boxFrame(const Prop& body, const ObbNode& node, float margin) {
  BoxFrame out{};
  out.centre = times(node.centre, body.world);
  for (int k = 0; k < 3; ++k) {
    out.axis[k] = times(node.axes[k], body.rotation);
    out.half[k] = component(node.halfExtents, k) + margin;
  }
  return out;
}

// The deepest point of segment a-b inside the box, measured as the distance
// the box has to move along n before the point leaves it: false when the
// segment misses the box or only touches its surface.
bool deepestInBox(const BoxFrame& box, const Vec3& a, const Vec3& b, const Vec3& n, Vec3& point,
                  float& depth) {
  float from = 0.0f;
  float to = 1.0f;
  float start[3] = {};
  float along[3] = {};
  float direction[3] = {};  // of the point relative to the box while the box moves along n
  for (int k = 0; k < 3; ++k) {
    start[k] = dot(sub(a, box.centre), box.axis[k]);
    along[k] = dot(sub(b, a), box.axis[k]);
    direction[k] = -dot(n, box.axis[k]);
    // Clip the segment to the slab |x| <= half.
    if (absFloat(along[k]) < 1e-12f) {
      if (absFloat(start[k]) > box.half[k]) return false;
      continue;
    }
    float u0 = (-box.half[k] - start[k]) / along[k];
    float u1 = (box.half[k] - start[k]) / along[k];
    if (u0 > u1) {
      const float swap = u0;
      u0 = u1;
      u1 = swap;
    }
    from = u0 > from ? u0 : from;
    to = u1 < to ? u1 : to;
  }
  if (!(from <= to)) return false;
  // The distance to the slab the point leaves by is linear along the segment,
  // f_k(u) = c_k + g_k u; the exit distance is the least of them, so its
  // largest value lies at an end of the clipped segment or where two meet.
  float c[3] = {};
  float g[3] = {};
  bool used[3] = {};
  for (int k = 0; k < 3; ++k) {
    used[k] = absFloat(direction[k]) > 1e-6f;
    if (!used[k]) continue;
    const float wall = direction[k] > 0.0f ? box.half[k] : -box.half[k];
    c[k] = (wall - start[k]) / direction[k];
    g[k] = -along[k] / direction[k];
  }
  const auto exitAt = [&](float u) {
    float least = INFINITY;
    for (int k = 0; k < 3; ++k) {
      if (used[k] && c[k] + g[k] * u < least) least = c[k] + g[k] * u;
    }
    return least;
  };
  float bestU = from;
  float best = exitAt(from);
  const auto consider = [&](float u) {
    if (!(u >= from && u <= to)) return;
    const float e = exitAt(u);
    if (e > best) {
      best = e;
      bestU = u;
    }
  };
  consider(to);
  for (int k = 0; k < 3; ++k) {
    for (int l = k + 1; l < 3; ++l) {
      if (!used[k] || !used[l] || !(absFloat(g[k] - g[l]) > 1e-12f)) continue;
      consider((c[l] - c[k]) / (g[k] - g[l]));
    }
  }
  if (!(best > 0.0f) || best == INFINITY) return false;
  point = add(a, scale(sub(b, a), bestU));
  depth = best;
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
                                      uint32_t mode, uint8_t flatEdges, uint8_t realEdges) {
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
  // Box edges piercing the triangle; a triangle inside the box has none unless
  // it has real edges.
  const BoxFrame frame = boxFrame(prop, *node, m);
  float least = frame.half[0];
  if (frame.half[1] < least) least = frame.half[1];
  if (frame.half[2] < least) least = frame.half[2];
  const FaceClaim claim(tri, flatEdges, least);
  uint32_t result = 0;
  for (int e = 0; e < kBoxEdgeCount; ++e) {
    const int i = boxSegments[e][0];
    const int j = boxSegments[e][1];
    if (!(s[i] * s[j] < 0.0f)) continue;
    const float t = (-1.0f / (s[j] - s[i])) * s[i];
    const Vec3 x = add(corners[i], scale(sub(corners[j], corners[i]), t));
    if (!claim.over(x)) continue;
    result = 1;
    if (mode != 1) continue;
    const int32_t index = appendContact(tri.n, x, kContactTriangle, tri.tag);
    if (index >= 0) contactDepth[index] = s[i] < 0.0f ? -s[i] : -s[j];
  }
  // Real edges (and the corners on them) reaching into the box hold it up
  // along the face's normal, by as far as the box reaches past them.
  for (int i = 0; i < 3; ++i) {
    if (!isSet(realEdges, i)) continue;
    Vec3 point{};
    float depth = 0.0f;
    if (!deepestInBox(frame, tri.v[i], tri.v[i == 2 ? 0 : i + 1], tri.n, point, depth)) continue;
    result = 1;
    if (mode != 1) continue;
    const int32_t index = appendContact(tri.n, point, kContactTriangle, tri.tag);
    if (index >= 0) contactDepth[index] = depth;
  }
  return result;
}

uint32_t EnvPhysic::obbTreeVsTriangle(uint32_t body, const ObbNode* node, const MeshFace* face,
                                      uint32_t mode, uint8_t flatEdges, uint8_t realEdges) {
  // A missing link (a branch without a child, a member list cut short) adds nothing.
  const auto walk = [&](const ObbNode* next) {
    return next == nullptr ? 0u : obbTreeVsTriangle(body, next, face, mode, flatEdges, realEdges);
  };
  const auto test = [&](uint32_t testMode) {
    return obbNodeVsTriangle(body, node, face, testMode, flatEdges, realEdges);
  };
  switch (node->kind) {
    case 3:
      return (test(mode) + walk(node->children[1])) > 0 ? 1 : 0;
    case 4:
      return test(0) == 1 ? walk(node->children[1]) : 0;
    case 2:
      return test(mode);
    default:
      if (test(0) != 1) return 0;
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
