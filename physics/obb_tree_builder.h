// ObbTreeBuilder: fits an oriented bounding box to the faces of a mesh by the
// principal axes of their corners, and can split the mesh into a tree of such
// boxes. Every body set-up asks for one box (levels 0); the body owns the result.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"

namespace kro {

class MeshObject;
struct ObbNode;

class ObbTreeBuilder {
 public:
  // A new box (or, with levels > 0, a tree) over the faces whose tag word
  // equals tag; the caller owns it (Prop::freeObbTree). Null when no face has
  // the tag. The vertex marks are used as work fields; every face has its tag
  // again on return. pointTolerance is the least diagonal difference that
  // still turns a pair of axes.
  ObbNode* build(MeshObject* mesh, uint32_t tag, int32_t levels, float pointTolerance);
  // Eigenvectors of the symmetric upper 3 x 3 of a, as rows 0 to 2, by Jacobi
  // rotations (at most 500). Row k belongs to the eigenvalue left in a[k][k];
  // the rows are not sorted.
  static Matrix4 principalAxes(Matrix4 a, float pointTolerance);
};

}  // namespace kro
