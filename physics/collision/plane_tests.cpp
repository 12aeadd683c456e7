// Box nodes, spheres and capsules against one of the world's planes, and how
// much of a body's root box lies below a buoyant plane.
#include "foundation/math/math_globals.h"
#include "physics/collision/box_geometry.h"
#include "physics/collision/capsule_axis.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"

namespace kro {
namespace {

// The f32 nearest two thirds: two thirds of the sum of three half extents is the
// side of a cube.
constexpr float kTwoThirds = 0.6666667f;

float planeDistance(const Plane& plane, const Vec3& p) { return plane.distance(p.x, p.y, p.z); }

Vec3 planeNormal(const Plane& plane) { return Vec3(plane.a, plane.b, plane.c); }

}  // namespace

uint32_t EnvPhysic::obbNodeVsPlane(uint32_t body, const ObbNode* node, uint32_t planeIndex,
                                   uint32_t mode) {
  const Plane& plane = planes[planeIndex];
  const Vec3 n = planeNormal(plane);
  Matrix4 world{};
  props[body]->worldMatrix(world);
  Vec3 corners[kBoxCornerCount];
  boxPoints(node->centre, node->axes, node->halfExtents, world, kBoxCornerCount, corners);
  // Mode 1 also counts corners within the margin above the plane.
  const float reach = static_cast<float>(mode) * contactMargin;
  uint32_t result = 0;
  for (const Vec3& corner : corners) {
    if (mode == 0 && result == 1) return 1;
    const float dist = planeDistance(plane, corner);
    if (!(dist < reach)) continue;
    result = 1;
    if (mode != 1) continue;
    const int32_t index =
        appendContact(n, sub(corner, scale(n, dist)), kContactPlane, planeIndex);
    if (index >= 0) contactDepth[index] = -dist;
  }
  return result;
}

uint32_t EnvPhysic::obbTreeVsPlane(uint32_t body, const ObbNode* node, uint32_t planeIndex,
                                   uint32_t mode) {
  // A missing link (a branch without a child, a member list cut short) adds nothing.
  const auto walk = [&](const ObbNode* next) {
    return next == nullptr ? 0u : obbTreeVsPlane(body, next, planeIndex, mode);
  };
  switch (node->kind) {
    case 3: {
      const uint32_t own = obbNodeVsPlane(body, node, planeIndex, mode);
      const uint32_t rest = walk(node->children[1]);
      return (own == 1 || rest == 1) ? 1 : 0;
    }
    case 4:
      if (obbNodeVsPlane(body, node, planeIndex, 0) != 1) return 0;
      return walk(node->children[1]);
    case 2:
      return obbNodeVsPlane(body, node, planeIndex, mode);
    default: {
      if (obbNodeVsPlane(body, node, planeIndex, 0) != 1) return 0;
      const uint32_t first = walk(node->children[1]);
      const uint32_t second = walk(node->children[2]);
      return (first == 1 || second == 1) ? 1 : 0;
    }
  }
}

uint32_t EnvPhysic::sphereVsPlane(float x, float y, float z, float r, uint32_t planeIndex,
                                  uint32_t mode) {
  const Plane& plane = planes[planeIndex];
  const Vec3 p(x, y, z);
  const float dist = planeDistance(plane, p);
  if (!(r > dist)) return 0;
  if (mode == 1) {
    const Vec3 n = planeNormal(plane);
    const int32_t index = appendContact(n, sub(p, scale(n, r)), kContactPlane, planeIndex);
    if (index >= 0) contactDepth[index] = r - dist;
  }
  return 1;
}

uint32_t EnvPhysic::capsuleVsPlane(uint32_t body, uint32_t planeIndex, uint32_t mode) {
  const float eps = tolerances.point;
  const Prop& capsule = *props[body];
  const Plane& plane = planes[planeIndex];
  const Vec3 a = capsuleWorldAxis(capsule);
  const Vec3 m = unit(planeNormal(plane));
  // The side line nearest the plane; an axis along the normal uses the bare end centres.
  Vec3 u = unit(cross(cross(a, m), a));
  if (absFloat(dot(m, a)) > 1.0f - eps) u.set(0.0f, 0.0f, 0.0f);
  const Vec3 along = scale(a, capsule.capsuleLength * 0.5f);
  const Vec3 out = scale(u, capsule.boundingRadius);
  const Vec3 e1 = sub(add(capsule.position, along), out);
  const Vec3 e2 = sub(sub(capsule.position, along), out);
  const float d1 = planeDistance(plane, e1);
  const float d2 = planeDistance(plane, e2);
  const auto append = [&](const Vec3& point, float depth) {
    if (mode != 1) return;
    const int32_t index = appendContact(m, point, kContactPlane, planeIndex);
    if (index >= 0) contactDepth[index] = depth;
  };
  if (d1 * d2 < 0.0f) {
    float t = 0.0f - d1 / (d2 - d1);
    if (!(-eps < t && t < 1.0f + eps)) return 0;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    append(add(e1, scale(sub(e2, e1), t)), d1 < 0.0f ? -d1 : -d2);
    return 1;
  }
  if (d1 < 0.0f) {
    append(e1, 0.0f);
    append(e2, 0.0f);
    return 1;
  }
  return 0;
}

float EnvPhysic::submergedFraction(uint32_t body, uint32_t planeIndex) const {
  const Prop& prop = *props[body];
  const ObbNode* root = prop.obbTree;
  if (root == nullptr) return 0.0f;
  const Plane& plane = planes[planeIndex];
  const Vec3& h = root->halfExtents;
  const Vec3 axes[3] = {scale(times(root->axes[0], prop.rotation), h.x),
                        scale(times(root->axes[1], prop.rotation), h.y),
                        scale(times(root->axes[2], prop.rotation), h.z)};
  // The box is centred on the body's position, not on the node's centre.
  float lowest = 100000.0f;
  float highest = -100000.0f;
  bool below = false;
  for (int k = 0; k < kBoxCornerCount; ++k) {
    const float* s = boxPointSigns[k];
    Vec3 p = add(prop.position, scale(axes[0], s[0]));
    p = add(p, scale(axes[1], s[1]));
    p = add(p, scale(axes[2], s[2]));
    if (!(planeDistance(plane, p) < 0.0f)) continue;
    below = true;
    lowest = p.y < lowest ? p.y : lowest;
    highest = p.y > highest ? p.y : highest;
  }
  // No corner below leaves the range empty; a box of no size has no height.
  const float height = (h.x + h.y + h.z) * kTwoThirds;
  if (!below || !(height > 0.0f)) return 0.0f;
  return (highest - lowest) / height;
}

}  // namespace kro
