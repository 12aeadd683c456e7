// How deep two bodies overlap, for the shapes whose solid is exactly one
// sphere or one box: sphere bodies, box bodies and OBB-tree bodies whose tree
// is a single box (the tree every body set-up builds). Other shapes have no
// measure here.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

class Prop;

// True when both bodies have such a solid and the solids overlap; depth is
// then the least overlap (> 0, without any margin) and direction the unit
// axis along which a leaves b. The bodies' current positions count, with the
// rotations the step cached at the start of the sub-step.
bool solidOverlap(const Prop& a, const Prop& b, float& depth, Vec3& direction);

}  // namespace kro
