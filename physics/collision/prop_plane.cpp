// A body against one of the world's planes, by the body's shape: spheres and
// boxes here, trees and capsules through their plane tests.
#include "physics/collision/box_geometry.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"

namespace kro {

uint32_t EnvPhysic::collidePropWithPlane(uint32_t body, uint32_t planeIndex, uint32_t mode) {
  const Prop& prop = *props[body];
  const Plane& plane = planes[planeIndex];
  const Vec3 n(plane.a, plane.b, plane.c);
  const Vec3& p = prop.position;
  const float r = prop.boundingRadius;
  const float dist = plane.distance(p.x, p.y, p.z);
  // The sphere shapes count the margin in mode 1 only; boxes and box trees never.
  const float sphereReach = static_cast<float>(mode) * contactMargin + r;
  switch (prop.shapeType) {
    case kShapeCapsule:
      return capsuleVsPlane(body, planeIndex, mode);
    case kShapeSphere: {
      if (!(dist < sphereReach)) return 0;
      if (mode == 1) {
        const int32_t index = appendContact(n, sub(p, scale(n, r)), kContactPlane, planeIndex);
        if (index >= 0) contactDepth[index] = r - dist;
      }
      return 1;
    }
    case kShapeSphereTree: {
      const SphereTree* tree = prop.sphereTree;
      if (!(dist < sphereReach) || tree == nullptr || tree->nodeCount == 0) return 0;
      return sphereTreeVsPlane(body, tree->nodeCount - 1, planeIndex, mode);
    }
    case kShapeBox: {
      if (!(dist < r)) return 0;
      Matrix4 world{};
      prop.worldMatrix(world);
      Vec3 corners[kBoxCornerCount];
      boxPoints(Vec3(0, 0, 0), prop.boxAxes, prop.halfExtents, world, kBoxCornerCount, corners);
      uint32_t result = 0;
      for (const Vec3& corner : corners) {
        if (mode == 0 && result == 1) break;
        const float dc = plane.distance(corner.x, corner.y, corner.z);
        if (!(dc < 0.0f)) continue;
        result = 1;
        if (mode != 1) continue;
        const int32_t index = appendContact(n, corner, kContactPlane, planeIndex);
        if (index >= 0) contactDepth[index] = -dc;
      }
      return result;
    }
    case kShapeObbTree:
      // A body without a box tree has nothing to test.
      if (!(dist < r) || prop.obbTree == nullptr) return 0;
      return obbTreeVsPlane(body, prop.obbTree, planeIndex, mode);
    default:
      return 0;
  }
}

}  // namespace kro
