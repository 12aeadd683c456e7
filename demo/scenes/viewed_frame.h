// The opening of a frame of the scenes that draw their own objects under a
// view of their own (fishes, mosaic, page, lioness, synapse, planet, torus,
// metaball): the same calls in the same order, which their draw logs keep.
#pragma once

#include "foundation/math/matrix4.h"

namespace kro {

// Begins the frame on the current target, puts the camera back to its
// default, sets the view and leaves culling counter-clockwise (through the
// unlisted code first, as every such frame does).
void beginViewedFrame(const Matrix4& view);

}  // namespace kro
