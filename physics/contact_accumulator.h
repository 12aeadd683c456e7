// ContactAccumulator: the contacts of one body with one partner gathered by the
// older step variants, per partner body (EnvPhysic::propAccumulators) or per
// static contact key (EnvPhysic::scratch).
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

struct ContactAccumulator {
  uint32_t count;  // contacts gathered
  Vec3 normalSum;  // sum of their normals, then their unit mean
  Vec3 pointSum;   // sum of their points, then their mean
};

static_assert(sizeof(ContactAccumulator) == 28, "the scratch block holds 28-byte records");

}  // namespace kro
