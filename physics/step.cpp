/*
 * Advances the world by one step. simulate chooses the number of substeps, marks the body pairs
 * that may meet and turns applied forces into forces; each substep then poses the fixed objects,
 * integrates free bodies, solves the chains, wakes sleepers and answers contacts. The stages pass
 * data through the bodies' fields and the world's tables, so their order matters: the force a
 * substep integrates was set at the end of the one before, and contacts are handled only after
 * free and linked bodies have both moved.
 */
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "physics/step_stages.h"

namespace kro {

// Product of the pure quaternion (0, w) with q, w on the left. The factor one half of the rotation
// derivative is not included, so the identity gives (0, w) and not (0, w/2).
Quaternion quaternionRate(const Vec3& w, const Quaternion& q) {
  return Quaternion(-(w.x * q.x + w.y * q.y + w.z * q.z), w.x * q.w + w.y * q.z - w.z * q.y,
                    w.y * q.w + w.z * q.x - w.x * q.z, w.z * q.w + w.x * q.y - w.y * q.x);
}

// Compares the distance moved with each half extent whatever the direction, so the thinnest side
// decides: half extents 2, 2 and 0.1 are exceeded by a move of 0.15.
bool obbLeafMoveExceedsSize(const ObbNode* node, float dt, const Vec3& velocity) {
  const float t = norm(velocity) * dt;
  const Vec3& h = node->halfExtents;
  return t > h.x || t > h.y || t > h.z;
}

bool EnvPhysic::obbTreeMoveExceedsSize(uint32_t body, const ObbNode* node, float dt,
                                       const Vec3& velocity, const Vec3& angularVelocity) {
  if (node == nullptr) return false;
  if (node->kind == 2) return obbLeafMoveExceedsSize(node, dt, velocity);
  if (node->kind != 1) return false;  // linked leaves and groups are never built
  // Both children are asked, as the step has always done.
  const bool first = obbTreeMoveExceedsSize(body, node->children[1], dt, velocity, angularVelocity);
  const bool second =
      obbTreeMoveExceedsSize(body, node->children[2], dt, velocity, angularVelocity);
  return first || second;
}

bool EnvPhysic::sphereTreeMoveExceedsSize(uint32_t body, uint32_t node, float dt,
                                          const Vec3& velocity, const Vec3& angularVelocity) {
  const SphereTree* tree = props[body]->sphereTree;
  if (tree == nullptr || tree->nodes == nullptr || node >= tree->nodeCount) return false;
  const SphereTreeNode& n = tree->nodes[node];
  // Nodes below level 2 end the descent and are measured by their own radius. From level 2 up only
  // the children decide, and a node without any reports false.
  if (n.level < 2) return norm(velocity) * dt > n.radius;
  bool exceeds = false;
  for (const uint16_t child : n.children)
    if (child != kNoSphereChild && child < node)  // children precede their parent
      exceeds = sphereTreeMoveExceedsSize(body, child, dt, velocity, angularVelocity) || exceeds;
  return exceeds;
}

bool EnvPhysic::moveExceedsSize(uint32_t body, float dt, const Vec3& velocity,
                                const Vec3& angularVelocity) {
  const Prop& p = *props[body];
  const float t = norm(velocity) * dt;
  switch (p.shapeType) {
    case kShapeSphere:
    case kShapeCapsule:
      return t > p.boundingRadius;
    case kShapeMesh:
      return p.obbTree != nullptr && obbLeafMoveExceedsSize(p.obbTree, dt, velocity);
    case kShapeObbTree:
      return obbTreeMoveExceedsSize(body, p.obbTree, dt, velocity, angularVelocity);
    case kShapeSphereTree:
      if (p.sphereTree == nullptr || p.sphereTree->nodeCount == 0) return false;
      // The root is the last node, so the descent starts there and runs towards lower indices.
      return sphereTreeMoveExceedsSize(body, p.sphereTree->nodeCount - 1, dt, velocity,
                                       angularVelocity);
    // A shape without a case here, such as kShapeBox, never raises the substep count.
    default:
      return false;
  }
}

void EnvPhysic::step() {
  if (stepMode == 0) {
    stepMode0();
  } else if (stepMode == 1) {
    if (stepVariant == 0) {
      simulate();
    } else {
      stepAlternate();
    }
  }
}

namespace {

// A fixed object's pose between its two recorded ones: positions and Euler
// degrees blended linearly, component by component.
Vec3 blend(const Vec3& from, const Vec3& to, float t) {
  return add(scale(from, 1.0f - t), scale(to, t));
}

}  // namespace

int32_t countTooFastBodies(EnvPhysic& world, float dt) {
  int32_t fast = 0;
  for (int32_t i = 0; i < world.propCount; ++i) {
    const Prop& p = *world.props[i];
    if (world.moveExceedsSize(i, dt, p.velocity, p.angularVelocity)) ++fast;
  }
  return fast;
}

// Only ever sets entries of pairCandidates, so the caller clears the table first. Both orders of a
// pair are set, and later tests may look up either one.
void predictAndPairBodies(EnvPhysic& world) {
  const float stepLength = world.stepLength;
  for (int32_t i = 0; i < world.propCount; ++i) {
    Prop& p = *world.props[i];
    p.predictedPosition =
        p.fixedPrediction != 0 ? p.position : add(p.position, scale(p.velocity, stepLength));
    // The force is the one left by the previous step, because simulate rewrites it only after this
    // call. The margin is the distance its acceleration could add over the whole step.
    p.sweptMargin = norm(p.force) / p.mass * stepLength * stepLength;
    // i * 65 is i * 64 + i, the diagonal of a table 64 entries wide.
    world.pairCandidates[i * 65] = 1;
  }
  for (int32_t i = 0; i < world.propCount; ++i) {
    const Prop& a = *world.props[i];
    for (int32_t j = i + 1; j < world.propCount; ++j) {
      const Prop& b = *world.props[j];
      const float d = norm(sub(a.predictedPosition, b.predictedPosition));
      // Radii of 1 and margins of 0.1 on both bodies make a pair of anything closer than 2.2.
      if (b.boundingRadius + b.sweptMargin + (a.boundingRadius + a.sweptMargin) > d ||
          a.fixedPrediction != 0) {
        world.pairCandidates[j * 64 + i] = 1;
        world.pairCandidates[i * 64 + j] = 1;
      }
    }
  }
}

void EnvPhysic::simulate() {
  if (propCount > kMaxPairBodies) return;  // insertProp never lets this happen
  int32_t n = substeps > 0 ? static_cast<int32_t>(substeps) : 1;
  float dt = stepLength / static_cast<float>(n);
  std::memset(pairCandidates, 0, sizeof(pairCandidates));
  for (int32_t f = 0; f < fixedObjectCount; ++f) {
    FixedObject& object = fixedObjects[f];
    object.updateTransform(0);
    // The mesh pose found here is the step's target; it is kept aside because the substeps
    // overwrite the mesh with blended poses.
    object.stepPosition = object.mesh->POS;
    object.stepRotation = object.mesh->ROT;
  }
  events.clear();
  if (adaptiveSubsteps != 0) {
    // With substeps 4 and factor 3 the limit is 12, and n goes 4, 6, 8 and so on until no body is
    // too fast or n reaches 12. Steps of two can pass an odd limit by one.
    const int64_t limit = static_cast<int64_t>(substepLimitFactor) * substeps;
    while (n < limit && countTooFastBodies(*this, dt) > 0) {
      n += 2;
      dt = stepLength / static_cast<float>(n);
    }
  }
  lastStep = StepCounts{};
  lastStep.substeps = n;
  predictAndPairBodies(*this);
  for (int32_t i = 0; i < propCount; ++i) props[i]->heldByLink = 0;
  // An applied force acts as an impulse: divided by dt here and multiplied by dt in the
  // integration, it changes the velocity by appliedForce / mass however many substeps there are.
  const float k = 1.0f / dt;
  for (int32_t i = 0; i < propCount; ++i) {
    Prop& p = *props[i];
    const Vec3 arm = sub(p.appliedForcePoint, p.position);
    // Without keepForce the force left from the step before is replaced; with it the impulse is
    // added on top.
    if (p.keepForce == 0) {
      p.force = scale(p.appliedForce, k);
      p.torque = scale(cross(arm, p.appliedForce), k);
    } else {
      p.force = add(p.force, scale(p.appliedForce, k));
      p.torque = add(p.torque, cross(arm, scale(p.appliedForce, k)));
    }
  }

  StepOrderEntry order[kMaxPairBodies];
  for (int32_t s = 0; s < n; ++s) {
    // Four substeps use t = 0, 0.25, 0.5 and 0.75. The target pose becomes the start of the next
    // step's blend after the loop.
    const float t = static_cast<float>(s) / static_cast<float>(n);
    for (int32_t f = 0; f < fixedObjectCount; ++f) {
      FixedObject& object = fixedObjects[f];
      object.mesh->POS = blend(object.lastPosition, object.stepPosition, t);
      object.mesh->ROT = blend(object.lastRotation, object.stepRotation, t);
      object.updateTransform(0);
    }
    // Set again in every substep, since the fine pass below lowers it.
    contactMargin = tolerances.coarse;
    std::memset(pairSeparated, 0, sizeof(pairSeparated));
    refreshAllBodies(*this, order);
    sortOrderTable(order, propCount, false);
    integrateFreeBodies(*this, dt);
    // integrateFreeBodies skips linked bodies, so their start and end states are recorded here,
    // around the chain solve.
    for (int32_t i = 0; i < propCount; ++i)
      if (props[i]->linked != 0) saveSubstepStart(*props[i]);
    for (int32_t c = 0; c < chainCount; ++c) solveLinkChain(c, dt);
    for (int32_t i = 0; i < propCount; ++i)
      if (props[i]->linked != 0) recordIntegratedState(*props[i]);
    if (restFrames != 0) wakeUpPass(*this);
    for (int32_t i = 0; i < propCount; ++i) {
      Prop& p = *props[i];
      propVelocities[i] = p.velocity;
      p.torque = Vec3(0.0f, 0.0f, 0.0f);
      p.force = Vec3(0.0f, 0.0f, 0.0f);
      if (restFrames == 0 || p.isStatic == 0) p.force = Vec3(0.0f, gravity * p.mass, 0.0f);
      // Cleared only now because the rest decision and the wake-up pass read it; cleared earlier,
      // a pushed body could count as resting. It also limits the impulse to the first substep.
      p.appliedForce = Vec3(0.0f, 0.0f, 0.0f);
    }
    for (int32_t i = 0; i < propCount; ++i) respondToContacts(*this, order[i].body, dt);
    smoothAndCorrectPositions(*this, dt);
    if (finePass != 0) {
      contactMargin = tolerances.coplanar * 0.1f;
      separateTouchingPairs(*this, order, propCount);
    }
  }
  if (approximation != 0) {
    contactMargin = tolerances.coarse;
    separateTouchingPairs(*this, order, propCount);
  }
  for (int32_t f = 0; f < fixedObjectCount; ++f) {
    fixedObjects[f].lastPosition = fixedObjects[f].stepPosition;
    fixedObjects[f].lastRotation = fixedObjects[f].stepRotation;
  }
}

void saveSubstepStart(Prop& p) {
  p.previousPosition = p.position;
  p.previousVelocity = p.velocity;
  p.previousAngularVelocity = p.angularVelocity;
  p.previousOrientation = p.orientation;
}

void recordIntegratedState(Prop& p) {
  p.predictedPosition = p.position;
  p.integratedVelocity = p.velocity;
  p.integratedOrientation = p.orientation;
  p.integratedAngularVelocity = p.angularVelocity;
  // Needs saveSubstepStart to have run before the body moved in this substep.
  p.displacement = sub(p.position, p.previousPosition);
}

void integrateFreeBodies(EnvPhysic& world, float dt) {
  for (int32_t i = 0; i < world.propCount; ++i) {
    Prop& p = *world.props[i];
    if (p.linked != 0) continue;
    saveSubstepStart(p);
    // A resting body keeps its position and velocities, but its state is still recorded below,
    // which gives it a displacement of zero.
    if (decideRest(world, p)) {
      p.predictedPosition = p.position;
    } else {
      // The position moves with the velocity from before the force acts: at velocity 2,
      // acceleration 10 and dt 0.1 it advances 0.2, and the velocity becomes 3 afterwards.
      p.position = add(p.position, scale(p.velocity, dt));
      p.velocity = add(p.velocity, scale(scale(p.force, dt), 1.0f / p.mass));
      p.predictedPosition = p.position;
      p.orientation = advanceOrientation(p.orientation, p.angularVelocity, dt * 0.5f);
      p.angularAcceleration = times(p.torque, p.worldInverseInertia);
      p.angularVelocity = add(p.angularVelocity, scale(p.angularAcceleration, dt));
    }
    recordIntegratedState(p);
  }
}

}  // namespace kro
