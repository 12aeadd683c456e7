// BoneSegment: a bone's joint and a child's joint, posed, as the skin binding
// collects them in the World's segment table.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

struct BoneSegment {
  Vec3 segmentStart;
  Vec3 segmentEnd;  // the start again for an end segment
  int32_t segmentBone;
  int32_t segmentChild;  // -1 for an end segment
  float segmentWeight;   // the bone's child count; 1.0 for an end segment
};

}  // namespace kro
