// Resting bodies: the rest decision before integration, the rest test of a
// chain's bodies and the wake-up pass.
#include "foundation/math/math_globals.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "physics/step_stages.h"

namespace kro {
namespace {

// A corner faster than this (units per second) keeps a body awake.
constexpr float kRestSpeed = 0.1f;

bool underAppliedForce(const Prop& body, float pointTolerance) { return norm(body.appliedForce) >= pointTolerance; }

// Every corner at least a third of a unit per second: fast enough to wake what
// it runs into.
bool isFast(const Prop& body) {
  float speeds[3] = {};
  largestCornerSpeed(body, speeds);
  for (const float u : speeds)
    if (!(kRestSpeed <= 0.3f * u)) return false;
  return true;
}

// Whether the lower candidate l lies below body b (+y is down).
bool liesBelow(const Prop& l, const Prop& b) {
  if (b.boundingRadius > l.boundingRadius) return l.position.y - l.boundingRadius > b.position.y;
  return l.position.y + l.boundingRadius > b.position.y + b.boundingRadius;
}

// Whether the body's last contacts hold it up. A sleeper is not collided, so
// its flags say nothing; it keeps its sleep until the wake-up pass ends it.
bool heldUp(const EnvPhysic& world, const Prop& body) {
  if (world.restFrames != 0 && body.isStatic != 0) return true;
  return (body.contactFlags & (kTouchedStatic | kTouchedRestingBody)) != 0;
}

}  // namespace

bool decideRest(const EnvPhysic& world, Prop& body) {
  const bool moving = largestCornerSpeed(body, nullptr) > kRestSpeed ||
                      underAppliedForce(body, world.tolerances.point) || !heldUp(world, body);
  return decideRestFor(world, body, moving);
}

bool decideRestFor(const EnvPhysic& world, Prop& body, bool moving) {
  if (world.restFrames == 0) {
    body.isStatic = moving ? 0 : 1;
    return !moving;
  }
  if (!moving) {
    if (body.restCounter <= 0) {
      body.isStatic = 1;
      return true;
    }
    body.restCounter -= 1;
    body.isStatic = 0;
    return false;
  }
  // Only the wake-up pass wakes a sleeper, even one given a force.
  if (body.isStatic != 0) return true;
  if (static_cast<int64_t>(body.restCounter) <= static_cast<int64_t>(world.restFrames))
    body.restCounter = static_cast<int32_t>(world.restFrames);
  return false;
}

void restTestLinkedBodies(const PropLink& head, const Tolerances& t) {
  // A single body hanging from a fixed point swings slowly at the ends of its
  // path; it needs a finer threshold not to be stopped there.
  const bool pendulum = head.kind == kLinkPoint && head.bodyCount <= 2;
  const float threshold = pendulum ? t.coarse * 0.1f : kRestSpeed * kRestSpeed;
  for (int32_t k = 0; k < head.bodyCount; ++k) {
    Prop& body = *head.bodies[k];
    if (body.dummy != 0) continue;
    float speeds[3] = {};
    largestCornerSpeed(body, speeds);
    const bool slow = speeds[0] <= threshold && speeds[1] <= threshold && speeds[2] <= threshold;
    if (!slow || underAppliedForce(body, t.point) || body.keepForce != 0) continue;
    if (body.restCounter > 0) {
      body.restCounter -= 1;
    } else {
      body.isStatic = 1;
    }
  }
}

void wakeUpPass(EnvPhysic& world) {
  const int32_t count = world.propCount;
  for (int32_t i = 0; i < count; ++i) world.props[i]->touched = 0;
  for (int32_t i = 0; i < count; ++i) {
    Prop& a = *world.props[i];
    for (int32_t f = 0; f < world.fixedObjectCount; ++f) {
      const bool reshaped = world.fixedObjects[f].mesh->geometryChanged != 0;
      if (reshaped && testFixedObject(world, i, f, 0) != 0)
        a.touched = 1;
    }
    for (int32_t j = 0; j < count; ++j) {
      if (j == i) continue;
      Prop& b = *world.props[j];
      const Prop* parent = b.restingParent;
      if (parent != nullptr && parent->isStatic == 0 && parent->linked == 0 && b.linked == 0 &&
          liesBelow(*parent, b))
        b.touched = 1;
      const bool candidate = world.pairCandidates[i + 64 * j] != 0 && a.restCounter > 0 &&
                             a.isStatic == 0 && b.isStatic == 1 && (a.linked == 0 || b.linked == 0);
      if (!candidate) continue;
      if (isFast(a) || underAppliedForce(a, world.tolerances.point)) {
        if (testPair(world, i, j, 0) != 0) b.touched = 1;
      } else if (testPair(world, i, j, 0) != 0) {
        if (isFast(b) || underAppliedForce(b, world.tolerances.point) || liesBelow(a, b)) b.touched = 1;
      }
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    Prop& p = *world.props[i];
    if (p.touched == 1) {
      p.isStatic = 0;
      p.restCounter = static_cast<int32_t>(world.restFrames);
    }
  }
}

}  // namespace kro
