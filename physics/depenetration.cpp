// EnvPhysic::separateProps: pushes two overlapping bodies apart by moving their
// positions a small fraction of the overlap (1/16 to 1/256), so repeated passes
// relax a stack gradually instead of in one jump. Velocities, orientations and
// contacts stay as they are.
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"

namespace kro {
namespace {

// Overlap within this fraction of the smaller bounding radius is left alone.
constexpr float kSlackFactor = 0.00333f;
// Spheres closer than this share of their radius sum are pushed.
constexpr float kSphereThreshold = 0.99f;

// v or -v, whichever points along n, as a unit vector; zero when v is zero or
// perpendicular to n.
Vec3 turnedTowards(const Vec3& v, const Vec3& n) { return unit(scale(v, dot(v, n))); }

// B's position decreases by amount times its direction, then A's increases by
// amount times its own: the two separate. A body held still does not move.
void moveApart(Prop& a, const Vec3& dirA, bool moveA, Prop& b, const Vec3& dirB, bool moveB,
               float amount) {
  if (moveB) b.position = sub(b.position, scale(dirB, amount));
  if (moveA) a.position = add(a.position, scale(dirA, amount));
}

// The three half-axes of a box body in world space.
void boxHalfAxes(const Prop& box, Vec3 out[3]) {
  Matrix4 rotation{};
  box.rotationMatrix(rotation);
  const float extents[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
  for (int k = 0; k < 3; ++k) out[k] = scale(times(box.boxAxes[k], rotation), extents[k]);
}

// The least overlap of the shapes along the normalised axes, starting from the
// centre distance; false as soon as one axis separates them. reachOf(l) is the
// shapes' combined extent along l.
template <typename Reach>
bool leastOverlap(const Vec3* axes, int count, const Vec3& d, const Reach& reachOf, float& least) {
  least = norm(d);
  for (int k = 0; k < count; ++k) {
    const Vec3 l = unit(axes[k]);
    const float pen = reachOf(l) - absFloat(dot(d, l));
    if (pen < 0.0f) return false;
    if (pen < least) least = pen;
  }
  return true;
}

float boxExtentAlong(const Vec3 half[3], const Vec3& l) {
  return absFloat(dot(half[0], l)) + absFloat(dot(half[1], l)) + absFloat(dot(half[2], l));
}

}  // namespace

void EnvPhysic::separateProps(uint32_t a, uint32_t b) {
  Prop& bodyA = *props[a];
  Prop& bodyB = *props[b];
  leastDepth = 0.0f;
  const Vec3 d = sub(bodyA.position, bodyB.position);
  const Vec3 n = unit(d);
  const float slackA = kSlackFactor * bodyA.boundingRadius;
  const float slackB = kSlackFactor * bodyB.boundingRadius;
  const float slack = slackA < slackB ? slackA : slackB;
  const uint32_t ta = bodyA.shapeType;
  const uint32_t tb = bodyB.shapeType;
  const ObbNode* rootA = bodyA.obbTree;
  const ObbNode* rootB = bodyB.obbTree;
  const bool roots = rootA != nullptr && rootB != nullptr;
  const float len = norm(d);
  const float radiusSum = bodyA.boundingRadius + bodyB.boundingRadius;

  // The rules that read the record take the overlap beyond the slack, keep it
  // there and turn the axes they use towards the line of centres.
  const auto excess = [&]() {
    leastDepth -= slack;
    return leastDepth;
  };

  // Spheres, capsules and boxes: the rule measures the overlap itself.
  const bool boxA = ta == kShapeBox;
  const bool boxB = tb == kShapeBox;
  if (ta == kShapeSphere && tb == kShapeSphere) {
    if (kSphereThreshold * radiusSum > len) {
      moveApart(bodyA, n, true, bodyB, n, true, (radiusSum - len) / 256.0f);
    }
  } else if (ta == kShapeCapsule && tb == kShapeCapsule) {
    if (collideCapsuleCapsule(a, b, 0) != 0 && radiusSum > len) {
      moveApart(bodyA, n, true, bodyB, n, true, (radiusSum - len) / 64.0f);
    }
  } else if ((ta == kShapeCapsule && tb == kShapeObbTree) ||
             (ta == kShapeObbTree && tb == kShapeCapsule)) {
    if (roots && collideObbTrees(a, b, rootA, rootB, 0, 0) == 1 && leastDepth > slack) {
      const float depth = excess();
      leastAxis1 = turnedTowards(leastAxis1, n);
      leastAxis2 = turnedTowards(leastAxis2, n);
      moveApart(bodyA, leastAxis2, true, bodyB, leastAxis1, true, depth / 64.0f);
    }
  } else if (boxA && boxB) {
    Vec3 halfA[3]{};
    Vec3 halfB[3]{};
    boxHalfAxes(bodyA, halfA);
    boxHalfAxes(bodyB, halfB);
    const Vec3 axes[6] = {halfA[0], halfA[1], halfA[2], halfB[0], halfB[1], halfB[2]};
    const auto reach = [&](const Vec3& l) { return boxExtentAlong(halfA, l) + boxExtentAlong(halfB, l); };
    float overlap = 0.0f;
    if (leastOverlap(axes, 6, d, reach, overlap)) {
      moveApart(bodyA, n, true, bodyB, n, true, overlap / 64.0f);
    }
  } else if ((boxA && tb == kShapeSphere) || (ta == kShapeSphere && boxB)) {
    Vec3 half[3]{};
    boxHalfAxes(boxA ? bodyA : bodyB, half);
    const float sphereRadius = boxA ? bodyB.boundingRadius : bodyA.boundingRadius;
    const auto reach = [&](const Vec3& l) { return boxExtentAlong(half, l) + sphereRadius; };
    float overlap = 0.0f;
    if (leastOverlap(half, 3, d, reach, overlap)) {
      moveApart(bodyA, n, true, bodyB, n, true, overlap / 128.0f);
    }
  }

  // The tree and mesh rules start from a clean record; the reset runs whatever
  // the types, so a pair handled above leaves the record cleared too.
  leastDepth = 0.0f;
  leastAxis = Vec3(0.0f, 0.0f, 0.0f);
  leastAxis1 = Vec3(0.0f, 0.0f, 0.0f);
  leastAxis2 = Vec3(0.0f, 0.0f, 0.0f);

  if (ta == kShapeObbTree && tb == kShapeSphere) {
    if (rootA != nullptr && obbTreeVsSphere(a, b, rootA, 0) == 1 && leastDepth > slack) {
      const float depth = excess();
      leastAxis = turnedTowards(leastAxis, n);
      moveApart(bodyA, leastAxis, true, bodyB, n, true, depth / 256.0f);
    }
    return;
  }
  if (ta == kShapeSphere && tb == kShapeObbTree) {
    if (rootB != nullptr && sphereVsObbTree(a, b, rootB, 0) == 1 && leastDepth > slack) {
      const float depth = excess();
      leastAxis = turnedTowards(leastAxis, n);
      moveApart(bodyA, n, true, bodyB, leastAxis, true, depth / 256.0f);
    }
    return;
  }
  const bool treeAndBox = ta == kShapeObbTree && tb == kShapeBox;
  const bool boxAndTree = ta == kShapeBox && tb == kShapeObbTree;
  if (treeAndBox || boxAndTree) {
    const uint32_t touched = treeAndBox ? (rootA != nullptr ? obbTreeVsBox(a, b, rootA, 0) : 0)
                                        : (rootB != nullptr ? boxVsObbTree(a, b, rootB, 0) : 0);
    if (touched == 1 && leastDepth > slack) {
      const float depth = excess();
      // Kept in the record along the line of centres, not used for the move.
      leastAxis = scale(leastAxis, dot(leastAxis, n));
      moveApart(bodyA, n, true, bodyB, n, true, depth / 64.0f);
    }
    return;
  }
  // Trees and meshes: a static or sleeping body stays where it is.
  const bool freeA = bodyA.isStatic == 0;
  const bool freeB = bodyB.isStatic == 0;
  if (ta == kShapeMesh && tb == kShapeMesh) {
    if (collideMeshMesh(a, b, 0) == 1 && leastDepth > slack) {
      const float depth = excess();
      leastAxis = turnedTowards(unit(leastAxis), n);
      moveApart(bodyA, leastAxis, freeA, bodyB, leastAxis, freeB, depth / 16.0f);
    }
    return;
  }
  const bool treePair = (ta == kShapeObbTree && tb == kShapeObbTree) ||
                        (ta == kShapeMesh && tb == kShapeObbTree) ||
                        (ta == kShapeObbTree && tb == kShapeMesh);
  if (treePair && roots && collideObbTrees(a, b, rootA, rootB, 0, 0) == 1 && leastDepth > slack) {
    const float depth = excess();
    leastAxis1 = turnedTowards(leastAxis1, n);
    leastAxis2 = turnedTowards(leastAxis2, n);
    moveApart(bodyA, leastAxis2, freeA, bodyB, leastAxis1, freeB, depth / 64.0f);
  }
}

}  // namespace kro
