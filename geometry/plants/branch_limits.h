// The plant growth's reading of its parameters, with the bounds that keep any
// parameter record from a scene file within the ten level slots, the level
// accumulators and bounded work. Internal to the plant code.
#pragma once

#include <cstdint>
#include <limits>

#include "geometry/plants/branch_object.h"

namespace kro {

// Room of one level's accumulator.
constexpr int32_t kBranchLevelVertices = 65536;
constexpr int32_t kBranchLevelFaces = 100000;
// Children per segment at most (density 6.2 and above, NaN included): the
// growth multiplies by it at every level.
constexpr int32_t kMaxBranchChildren = 32;
// The tip limit maxAngle / 5 must not be 0, and 2 x maxAngle must fit.
constexpr int32_t kMinBranchAngle = 5;
constexpr int32_t kMaxBranchAngle = std::numeric_limits<int32_t>::max() / 2;

// A pool the growth can draw from; without one nothing grows.
inline bool branchPoolUsable(const RandomPool* pool) {
  return pool != nullptr && pool->values != nullptr && pool->count > 0;
}

// lastLevel within the ten slots.
inline int32_t branchLastLevel(const BranchParameters& p) {
  if (p.lastLevel < 0) return 0;
  return p.lastLevel >= kBranchLevels ? kBranchLevels - 1 : p.lastLevel;
}

inline int32_t branchMaxAngle(const BranchParameters& p) {
  if (p.maxAngle < kMinBranchAngle) return kMinBranchAngle;
  return p.maxAngle > kMaxBranchAngle ? kMaxBranchAngle : p.maxAngle;
}

// truncate(branchDensity x 5) + 1, at most kMaxBranchChildren, none below 1.
inline int32_t branchChildCount(const BranchParameters& p) {
  const double scaled = static_cast<double>(p.branchDensity) * 5.0;
  if (!(scaled < kMaxBranchChildren)) return kMaxBranchChildren;
  if (scaled <= -1.0) return 0;
  return static_cast<int32_t>(scaled) + 1;
}

}  // namespace kro
