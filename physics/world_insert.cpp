// Inserting a body into a physics world, with the choice of the body it rests on.
#include <cmath>

#include "physics/env_physic.h"
#include "physics/prop.h"

namespace kro {
namespace {

bool positiveFinite(float value) { return value > 0.0f && std::isfinite(value); }

// What the step divides by or reads without a check: the mass, the inertia
// diagonal (the inverse inertia is its reciprocal) and the OBB root (the rest
// and wake-up tests read its half extents).
bool steppable(const Prop& body) {
  if (body.obbTree == nullptr || !positiveFinite(body.mass)) return false;
  for (int k = 0; k < 3; ++k) {
    const float entry = body.inertia.m[k][k];
    if (entry == 0.0f || !std::isfinite(entry)) return false;
  }
  return true;
}

}  // namespace

bool EnvPhysic::insertProp(Prop* body, uint8_t linked) {
  const int32_t n = propCount;
  if (body == nullptr || n < 0 || n >= kMaxPairBodies || !steppable(*body)) return false;
  // The overlap tests read the cached matrices, which only the step refreshes:
  // bring them to the body's present pose first.
  body->worldMatrix(body->world);
  body->rotationMatrix(body->rotation);
  props[n] = body;
  body->slot = n;
  body->fixedPrediction = 0;
  body->linked = linked;
  body->restingParent = nullptr;
  propCount = n + 1;
  // The largest overlapping unlinked body; the first among equal radii.
  float best = 0.0f;
  for (int32_t j = 0; j < n; ++j) {
    Prop* const other = props[j];
    if (other->linked != 0) continue;
    if (collideProps(static_cast<uint32_t>(n), static_cast<uint32_t>(j), 0) == 1 &&
        other->boundingRadius > best) {
      best = other->boundingRadius;
      body->restingParent = other;
    }
  }
  return true;
}

}  // namespace kro
