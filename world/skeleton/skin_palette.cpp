// The skinned-object hook of the world-object draws: the bone palette of a
// skinned world object, handed to its effect before the draw.
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "world/skeleton/skeleton.h"
#include "world/skeleton/skin_palette.h"
#include "world/world.h"

namespace kro {
Matrix4 objectMatrix(const Vec3& rot, const Vec3& pos) {
  Matrix4 object{};
  object.setIdentity();
  object.rotateEulerDegrees(rot.x, rot.y, rot.z);
  object.translate(pos.x, pos.y, pos.z);
  return object;
}

Matrix4 skinPaletteEntry(const Skeleton& skeleton, int32_t k, const Matrix4& object, const Matrix4& w) {
  if (k < 0 || k >= skeleton.matrixCount) return w;
  // The vertices were bound at their world positions (object matrix O) against
  // the bind pose B: O x inverse(B[k]) x pose[k] x inverse(O) x W, which is W
  // itself at the bind pose.
  Matrix4 bindInverse{};
  bindInverse.setInverse(skeleton.bindMatrices[k]);
  Matrix4 objectInverse{};
  objectInverse.setInverse(object);
  const Matrix4 moved = multiplyMatrices(multiplyMatrices(object, bindInverse), skeleton.poseMatrices[k]);
  return multiplyMatrices(multiplyMatrices(moved, objectInverse), w);
}

void World::setSkinPalette(int32_t i, const Matrix4& w) {
  if (i < 0 || i >= kMaxWorldObjects) return;
  Skeleton* const skeleton = objects[i].skeleton;
  VertexBufferContainer* const container = objects[i].layerBuffer;
  const MeshObject* const mesh = objects[i].mesh;
  if (skeleton == nullptr || container == nullptr || mesh == nullptr) return;
  if (container->formatCode < kSkinnedFormatOffset || container->effect == nullptr) return;
  if (skeleton->changed != 0 || skeleton->matrixCount < skeleton->boneCount()) {
    skeleton->buildMatrices();
    skeleton->changed = 0;
  }
  container->setViewProjMatrix("VIEWPROJ");
  const Matrix4 object = objectMatrix(mesh->ROT, mesh->POS);
  for (int32_t k = 0; k < kSkinPaletteEntries; ++k) {
    container->setMatrixAt("PALETTE", k, skinPaletteEntry(*skeleton, k, object, w));
  }
}

}  // namespace kro
