// FixedObject: one static triangle mesh of a physics world, with the face tree
// the body tests query and the matrix that places the mesh. The physics world
// keeps a table of them; setup and updateTransform (fixed_object.cpp) are mesh
// code.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"
#include "geometry/bsp/face_tree.h"

namespace kro {

class MeshObject;

struct FixedObject {
  MeshObject* mesh{};  // borrowed: its owner made a copy for the world
  // The mesh's POS and ROT at the start of the previous step and of the
  // current one; the step moves the mesh between them over its sub-steps.
  Vec3 lastPosition{};
  Vec3 lastRotation{};  // Euler degrees
  Vec3 stepPosition{};
  Vec3 stepRotation{};
  FaceTree faceTree;  // over the mesh's faces in local space
  Matrix4 matrix{};   // rotation by ROT, then translation by POS
  float restitution{};
  float friction{};
  // 1: updateTransform moves the mesh by matrix instead of rebuilding matrix
  // from POS and ROT. The world starts it at 0 and nothing sets it.
  uint8_t externalMatrix{};

  // Takes the mesh and the contact coefficients, builds the face tree at the
  // given depth, brings the mesh's world fields up to date and sets matrix.
  void setup(MeshObject* newMesh, float r, float f, int32_t depth);
  // Brings the mesh's world fields and matrix up to date after a move. The
  // argument is not used; callers pass 0.
  void updateTransform(int32_t unused);
};

}  // namespace kro
