// The peacock scene: a tail of 64 copies of one feather (data/plume.3d) in
// four fans, drawn over a background picture and again into the glow, while
// the camera circles and flies through the centre.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"

namespace kro {

// The slow turn of every feather, growing with the frame time.
struct FeatherMotion {
  float p;
  float q1;
  float q2;
};

// The matrix that places the quill of feather j (0..7) of a fan in fan set
// 1..4 before the fan's own turn: scaled by 1 + 0.5 j (not in set 3, the
// glow's first set), then turned by (p, j x pi / 16 + q1, q2) radians.
Matrix4 featherSpread(int32_t set, int32_t j, const FeatherMotion& motion);

// Until second 116. False on Escape (or the quit message), true otherwise;
// true at once, after one notice, when data/plume.3d yields no mesh.
bool runPaonScene();

}  // namespace kro
