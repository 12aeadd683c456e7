// Capsule bodies against OBB trees and sphere trees: the OBB-node test of a
// capsule (separating axes, then contacts from the capsule's side line, the
// node's segments against its wall and its end caps), the two tree walks over
// it, and the sphere-tree walk over the capsule-sphere test.
#include <cmath>

#include "physics/collision/box_geometry.h"
#include "physics/collision/box_tables.h"
#include "physics/collision/collision_math.h"
#include "physics/contact_turning.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"

namespace kro {
namespace {

constexpr uint8_t kLeaf = 2;
constexpr uint8_t kLinkedLeaf = 3;
constexpr uint8_t kGroup = 4;

// Segment parameters this close outside [0, 1] still count as on the segment.
constexpr float kSegmentSlack = 1e-5f;

bool onSegment(float t) { return -kSegmentSlack < t && t < 1.0f + kSegmentSlack; }

// A contact of the capsule test: the depth is 0, the capsule's surface being
// taken without the margin.
void capsuleContact(EnvPhysic& env, const Vec3& normal, const Vec3& point, uint32_t b) {
  const int32_t index = env.appendContact(normal, point, kContactBody, b);
  if (index >= 0) env.contactDepth[index] = 0.0f;
}

// An OBB tree walked against a capsule: bound(node) is the overlap-only node
// test of kinds 4 and 1 (and of unknown kinds), leaf(node) the test of kinds 3
// and 2 in the caller's mode. Both operands of each "or" are evaluated.
template <typename Bound, typename Leaf>
uint32_t walkObbTree(const ObbNode* node, const Bound& bound, const Leaf& leaf) {
  if (node == nullptr) return 0;
  const auto walk = [&](const ObbNode* next) { return walkObbTree(next, bound, leaf); };
  switch (node->kind) {
    case kGroup:
      return bound(node) == 1 ? walk(node->children[1]) : 0;
    case kLinkedLeaf: {
      const uint32_t r1 = leaf(node);
      const uint32_t r2 = walk(node->children[1]);
      return r1 | r2;
    }
    case kLeaf:
      return leaf(node);
    default: {
      if (bound(node) != 1) return 0;
      const uint32_t r1 = walk(node->children[1]);
      const uint32_t r2 = walk(node->children[2]);
      return r1 | r2;
    }
  }
}

}  // namespace

uint32_t EnvPhysic::obbNodeVsCapsule(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  const Prop& capsule = *props[a];
  const Prop& box = *props[b];
  // A capsule that carries a box tree is tested root box against root box.
  if (capsule.obbTree != nullptr) {
    if (box.obbTree == nullptr) return 0;
    return obbNodeVsObbNode(a, b, capsule.obbTree, box.obbTree, mode);
  }
  if (node == nullptr) return 0;

  // Frames: the capsule as a box around its segment, the node as its box, both
  // widened by the margin.
  const float mu = contactMargin;
  const float r = capsule.boundingRadius;
  const float halfLength = capsule.capsuleLength / 2.0f;
  const Matrix4& ra = capsule.rotation;
  const Vec3 u = unit(capsule.capsuleAxis);
  Vec3 u1{};
  Vec3 u2{};
  u1.setPerpendicularAxis(u.x, u.y, u.z, 0, tolerances.point);
  u2.setPerpendicularAxis(u.x, u.y, u.z, 1, tolerances.point);
  u1 = unit(u1);
  u2 = unit(u2);
  const Vec3 h[3] = {scale(times(u1, ra), r + mu), scale(times(u2, ra), r + mu),
                     scale(times(u, ra), halfLength + mu)};
  const Vec3 extents = node->halfExtents.plus(mu, mu, mu);
  const Vec3 g[3] = {scale(times(node->axes[0], box.rotation), extents.x),
                     scale(times(node->axes[1], box.rotation), extents.y),
                     scale(times(node->axes[2], box.rotation), extents.z)};
  const Vec3 c = times(node->centre, box.world);
  const Vec3& position = capsule.position;
  const Vec3 d = sub(c, position);

  const Vec3 axes[13] = {h[0],
                         h[1],
                         h[2],
                         g[0],
                         g[1],
                         g[2],
                         add(g[0], g[1]),
                         add(g[1], g[2]),
                         add(g[2], g[0]),
                         add(add(g[0], g[1]), g[2]),
                         add(h[0], h[1]),
                         add(h[1], h[2]),
                         add(h[2], h[0])};
  for (const Vec3& candidate : axes) {
    const Vec3 l = unit(candidate);
    float reach = 0.0f;
    for (const Vec3& half : h) reach += absFloat(dot(half, l));
    for (const Vec3& half : g) reach += absFloat(dot(half, l));
    if (reach - absFloat(dot(d, l)) < 0.0f) return 0;
  }

  // Directions: the capsule's world axis w, the unit direction e towards the
  // node, and v, the part of e across the axis (none when e runs along it).
  const Vec3 w = unit(times(u, ra));
  const Vec3 e = unit(d);
  Vec3 v = unit(cross(cross(w, e), w));
  if (absFloat(dot(w, e)) > 0.9f) v = Vec3(0.0f, 0.0f, 0.0f);

  Vec3 points[kBoxPointCount];
  boxPoints(node->centre, node->axes, extents, box.world, kBoxPointCount, points);
  Vec3 normals[kBoxFaceCount];
  boxFaceNormals(node->axes, box.rotation, normals);

  uint32_t result = 0;
  // The capsule's side line towards the node against the node's faces: a face
  // plane it crosses while both ends lie beyond the node's mid-plane.
  const Vec3 p1 = add(add(position, scale(w, halfLength)), scale(v, r));
  const Vec3 p2 = add(sub(position, scale(w, halfLength)), scale(v, r));
  for (int f = 0; f < kBoxFaceCount; ++f) {
    const Vec3& n = normals[f];
    const float offset = 0.0f - dot(n, points[boxFaces[f][0]]);
    const float s1 = dot(n, p1) + offset;
    const float s2 = dot(n, p2) + offset;
    if (s1 == s2) continue;  // parallel to the face: no crossing
    const float t = s1 / (s1 - s2);
    if (!(0.0f < t && t < 1.0f)) continue;
    if (!(dot(n, p1) - dot(n, c) > 0.0f && dot(n, p2) - dot(n, c) > 0.0f)) continue;
    result = 1;
    if (mode == 1) capsuleContact(*this, negated(v), scale(add(p1, p2), 0.5f), b);
  }

  // The node's edges and mid-lines against the capsule's wall and end caps.
  const Vec3 caps[2] = {add(position, scale(w, halfLength)), sub(position, scale(w, halfLength))};
  const Vec3 capNormals[2] = {w, negated(w)};
  for (const auto& segment : boxSegments) {
    const Vec3& p = points[segment[0]];
    const Vec3& q = points[segment[1]];
    const Vec3 pq = sub(q, p);
    Vec3 onAxisP{};
    Vec3 onAxisQ{};
    projectPointOntoPlane(onAxisP, p.x, p.y, p.z, position.x, position.y, position.z, w.x, w.y, w.z);
    projectPointOntoPlane(onAxisQ, q.x, q.y, q.z, position.x, position.y, position.z, w.x, w.y, w.z);
    const Vec3 rp = sub(onAxisP, p);
    const Vec3 rq = sub(onAxisQ, q);
    if (norm(rp) < r && norm(rq) < r) {
      // The whole segment lies inside the infinite cylinder.
      result = 1;
      if (mode == 1) capsuleContact(*this, negated(e), scale(add(p, q), 0.5f), b);
    } else {
      // Crossings of the cylinder wall within the capsule's length.
      const Vec3 span = sub(rq, rp);
      const float qa = dot(span, span);
      const float qb = 2.0f * dot(span, rp);
      const float qc = dot(rp, rp) - r * r;
      const float disc = qb * qb - 4.0f * qa * qc;
      if (disc >= 0.0f && qa != 0.0f) {
        const float root = std::sqrt(disc);
        const float ts[2] = {(root - qb) / (2.0f * qa), (0.0f - qb - root) / (2.0f * qa)};
        for (const float t : ts) {
          if (!onSegment(t)) continue;
          const Vec3 x = add(p, scale(pq, t));
          const Vec3 fromCentre = sub(x, position);
          if (!(absFloat(dot(fromCentre, w)) < halfLength)) continue;
          result = 1;
          if (mode == 1) capsuleContact(*this, negated(unit(fromCentre)), x, b);
        }
      }
    }
    for (int k = 0; k < 2; ++k) {
      const Vec3& n = capNormals[k];
      const float sp = dot(n, p) - dot(n, caps[k]);
      const float sq = dot(n, q) - dot(n, caps[k]);
      if (!(sp * sq < 0.0f)) continue;
      const float t = sp / (sp - sq);
      if (!onSegment(t)) continue;
      const Vec3 x = add(p, scale(pq, t));
      if (!(norm(sub(x, caps[k])) < r)) continue;
      result = 1;
      if (mode == 1) capsuleContact(*this, negated(n), x, b);
    }
  }
  return result;
}

uint32_t EnvPhysic::obbChainVsCapsule(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  const int32_t first = contactCount;
  const uint32_t result = obbNodeVsCapsule(b, a, node, mode);
  if (mode != 0) turnContactsToCaller(*this, first, b);
  return result;
}

uint32_t EnvPhysic::obbTreeVsCapsule(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  return walkObbTree(
      node, [&](const ObbNode* n) { return obbNodeVsCapsule(b, a, n, 0); },
      [&](const ObbNode* n) { return obbChainVsCapsule(a, b, n, mode); });
}

uint32_t EnvPhysic::capsuleVsObbTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode) {
  return walkObbTree(
      node, [&](const ObbNode* n) { return obbNodeVsCapsule(a, b, n, 0); },
      [&](const ObbNode* n) { return obbNodeVsCapsule(a, b, n, mode); });
}

uint32_t EnvPhysic::sphereTreeNodeVsCapsule(uint32_t a, uint32_t b, float x, float y, float z,
                                            float r, uint32_t mode) {
  const int32_t first = contactCount;
  const uint32_t result = capsuleVsSphere(b, a, x, y, z, r, mode);
  if (mode != 0) turnContactsToCaller(*this, first, b);
  return result;
}

uint32_t EnvPhysic::sphereTreeVsCapsule(uint32_t a, uint32_t b, uint32_t node, uint32_t mode) {
  const Prop& owner = *props[a];
  const SphereTree* tree = owner.sphereTree;
  // An index not below the node count (0xFFFF among them) is no node.
  if (tree == nullptr || tree->nodes == nullptr || node >= tree->nodeCount) return 0;
  const SphereTreeNode& sphere = tree->nodes[node];
  const Vec3 c = times(sphere.centre, owner.world);
  if (static_cast<int32_t>(sphere.level) < static_cast<int32_t>(sphereTreeLevel)) {
    return sphereTreeNodeVsCapsule(a, b, c.x, c.y, c.z, sphere.radius, mode);
  }
  if (capsuleVsSphere(b, a, c.x, c.y, c.z, sphere.radius, 0) == 0) return 0;
  uint32_t any = 0;
  for (const uint16_t child : sphere.children) {
    if (child == kNoSphereChild) continue;
    if (sphereTreeVsCapsule(a, b, child, mode) == 1) any = 1;
  }
  return any;
}

}  // namespace kro
