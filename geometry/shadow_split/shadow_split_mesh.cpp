// A mesh split for one light by every tree of its set. Each tree that shadows
// some face turned to the light cuts the current mesh; the cut is welded and
// its coplanar regions re-triangulated per light mask, so that the slivers of
// the cut do not pile up from tree to tree.
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/polygon/polygon_loops.h"
#include "geometry/shadow_split/shadow_split_support.h"

namespace kro {

namespace {

// Regions are formed per mark value below this: the masks of this light and
// the lights before it (bits 1, 2, 4, 8).
int32_t maskCount(int32_t lightBit) {
  return lightBit == 1 || lightBit == 2 || lightBit == 4 || lightBit == 8 ? 2 * lightBit : 1;
}

}  // namespace

MeshObject* ShadowBsp::splitMeshForPointLight(MeshObject& mesh, int32_t lightBit, float x, float y, float z,
                                              const Tolerances& t) {
  return splitMesh(mesh, lightBit, ShadowLight{false, Vec3(x, y, z)}, t);
}

MeshObject* ShadowBsp::splitMeshForDirectionalLight(MeshObject& mesh, int32_t lightBit, float x, float y, float z,
                                                    const Tolerances& t) {
  return splitMesh(mesh, lightBit, ShadowLight{true, Vec3(x, y, z)}, t);
}

MeshObject* ShadowBsp::splitMesh(MeshObject& mesh, int32_t lightBit, const ShadowLight& light, const Tolerances& t) {
  mesh.updateWorldTransform();
  float* const bounds = mesh.worldBounds;
  for (int axis = 0; axis < 3; ++axis) {
    const float start = axis == 0 ? mesh.POS.x : (axis == 1 ? mesh.POS.y : mesh.POS.z);
    bounds[2 * axis] = start;
    bounds[2 * axis + 1] = start;
  }
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3& p = mesh.vertices[i].worldPosition;
    const float at[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      if (at[axis] < bounds[2 * axis]) bounds[2 * axis] = at[axis];
      if (at[axis] > bounds[2 * axis + 1]) bounds[2 * axis + 1] = at[axis];
    }
  }

  MeshObject* current = mesh.clone();
  for (int32_t f = 0; f < current->faceCount; ++f) {
    MeshFace& face = current->faces[f];
    face.mark = lightBit == 1 ? 1u : face.mark | static_cast<uint32_t>(lightBit);
  }
  for (const LinkedListNode<ShadowNode*>* tree = trees.head; tree != nullptr; tree = tree->next) {
    const ShadowNode* const root = tree->payload;
    if (root == nullptr || !meshInShadow(mesh, root, light, t)) continue;
    MeshObject* next = nullptr;
    MeshObject* cut = splitFaces(root, *current, lightBit, light, t);
    if (cut != nullptr) {
      MeshObject* welded = cut->weldByPositionAndUv(1.0f, t);
      triangulationFailed = 0;
      next = welded->retriangulateRegions(maskCount(lightBit), t);
      if (triangulationFailed != 0) releaseMesh(next);
      releaseMesh(welded);
      releaseMesh(cut);
    }
    // A failed triangulation, or a cut past the work limit, keeps the mesh
    // this tree found.
    if (next == nullptr) next = current->clone();
    releaseMesh(current);
    current = next;
  }
  return current;
}

}  // namespace kro
