#include "world/draw/layer_compile.h"

#include <algorithm>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"

namespace kro {

VertexBufferContainer* compileLayerMesh(Renderer& r, MeshObject* mesh, uint32_t flags) {
  const int32_t count = r.lightmapBlocks.count;
  if (mesh == nullptr || count == 0) return r.compileMesh(mesh, flags);
  // The compile reads block 0 for an index outside the list.
  std::vector<int32_t> used{0};
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    for (const int32_t n : {mesh->faces[f].uvMap0, mesh->faces[f].uvMap1}) {
      if (n > 0 && n < count) used.push_back(n);
    }
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::vector<LightmapBlock*> table(static_cast<size_t>(count), nullptr);
  // Rising indices: each look-up walks on from the last.
  for (const int32_t n : used) table[static_cast<size_t>(n)] = &r.lightmapBlocks.getAt(n)->payload;
  return r.compileMeshWith(mesh, flags, table.data());
}

}  // namespace kro
