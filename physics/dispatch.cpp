// EnvPhysic::collideProps: hands a pair of bodies to the one collision test that
// fits their shapes, after a bounding-sphere test for trees and meshes. The
// step gathers a body's contacts through it; insertProp and the rest logic use
// it in overlap-only mode.
#include "physics/collision/collision_math.h"
#include "physics/contact_turning.h"
#include "physics/dispatch_rows.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"

namespace kro {
namespace {

// Strict: centres exactly a radius sum apart do not overlap.
bool boundingSpheresOverlap(const Prop& a, const Prop& b) {
  return norm(sub(a.position, b.position)) < a.boundingRadius + b.boundingRadius;
}

// The root of a body's sphere tree (its last node), or false without one.
bool sphereTreeRoot(const Prop& body, uint32_t& root) {
  const SphereTree* tree = body.sphereTree;
  if (tree == nullptr || tree->nodes == nullptr || tree->nodeCount == 0) return false;
  root = tree->nodeCount - 1;
  return true;
}

}  // namespace

uint32_t EnvPhysic::collideProps(uint32_t a, uint32_t b, uint32_t mode) {
  const Prop& bodyA = *props[a];
  const Prop& bodyB = *props[b];
  const int32_t row = collidePropsRow(bodyA.shapeType, bodyB.shapeType);
  if (row == 0) return 0;
  if (kCollidePropsRows[row - 1].spherePreTest && !boundingSpheresOverlap(bodyA, bodyB)) return 0;

  // A row whose test needs a tree, a root or a mesh the body lacks gives 0
  // without running it: every body set-up gives one, hand-made bodies may not.
  const ObbNode* rootA = bodyA.obbTree;
  const ObbNode* rootB = bodyB.obbTree;
  const bool roots = rootA != nullptr && rootB != nullptr;
  uint32_t stA = 0;
  uint32_t stB = 0;
  switch (row) {
    case 1: {
      if (bodyA.exactMesh == 0 || bodyB.exactMesh == 0) {
        return roots ? collideObbTrees(a, b, rootA, rootB, mode, 0) : 0;
      }
      // Meshes of very different size skip the box bound; a ratio of exactly 2 does not.
      const float ra = bodyA.boundingRadius;
      const float rb = bodyB.boundingRadius;
      if (ra > 2.0f * rb || rb > 2.0f * ra) return collideMeshMesh(a, b, mode);
      if (!roots || collideObbTrees(a, b, rootA, rootB, 0, 0) == 0) return 0;
      return collideMeshMesh(a, b, mode);
    }
    case 2:
    case 3:
    case 24:
      return roots ? collideObbTrees(a, b, rootA, rootB, mode, 0) : 0;
    case 4:
      return collideCapsuleCapsule(a, b, mode);
    case 5:
      return sphereTreeRoot(bodyB, stB) ? capsuleVsSphereTree(a, b, stB, mode) : 0;
    case 6:
      return sphereTreeRoot(bodyA, stA) ? sphereTreeVsCapsule(a, b, stA, mode) : 0;
    case 7:
      return rootA != nullptr ? obbTreeVsCapsule(a, b, rootA, mode) : 0;
    case 8:
      return rootB != nullptr ? capsuleVsObbTree(a, b, rootB, mode) : 0;
    case 9: {
      const Vec3& c = bodyB.position;
      return capsuleVsSphere(a, b, c.x, c.y, c.z, bodyB.boundingRadius, mode);
    }
    case 10: {
      // Only the capsule test exists: run it for B and turn its contacts to A.
      const int32_t first = contactCount;
      const Vec3& c = bodyA.position;
      const uint32_t result = capsuleVsSphere(b, a, c.x, c.y, c.z, bodyA.boundingRadius, mode);
      if (mode != 0) turnContactsToCaller(*this, first, b);
      return result;
    }
    case 11:
      return sphereTreeRoot(bodyA, stA) ? sphereTreeVsSphere(a, b, stA, mode) : 0;
    case 12:
      return sphereTreeRoot(bodyB, stB) ? sphereVsSphereTree(a, b, stB, mode) : 0;
    case 13:
      if (!roots || !sphereTreeRoot(bodyA, stA) || !sphereTreeRoot(bodyB, stB)) return 0;
      if (obbNodeVsObbNode(a, b, rootA, rootB, 0) != 1) return 0;
      return sphereTreeVsSphereTree(a, b, stA, stB, mode, 0);
    case 14:
      if (rootB == nullptr || !sphereTreeRoot(bodyA, stA)) return 0;
      return collideSphereTreeObbTree(a, b, stA, rootB, mode);
    case 15:
      if (rootA == nullptr || !sphereTreeRoot(bodyB, stB)) return 0;
      return collideObbTreeSphereTree(a, b, rootA, stB, mode);
    case 16:
      return collideSphereSphere(a, b, mode);
    case 17:
      return collideSphereBox(a, b, mode);
    case 18:
      return collideBoxSphere(a, b, mode);
    case 19:
      return collideBoxBox(a, b, mode);
    case 20:
      return rootA != nullptr ? obbTreeVsSphere(a, b, rootA, mode) : 0;
    case 21:
      return rootB != nullptr ? sphereVsObbTree(a, b, rootB, mode) : 0;
    case 22:
      return rootA != nullptr ? obbTreeVsBox(a, b, rootA, mode) : 0;
    case 23:
      return rootB != nullptr ? boxVsObbTree(a, b, rootB, mode) : 0;
    default:
      return 0;
  }
}

}  // namespace kro
