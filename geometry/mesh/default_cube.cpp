// VertexBufferContainer::makeDefaultCube: a container method kept with the mesh
// code because it builds its cube as a MeshObject, and the renderer's library
// sits below the mesh code.
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

void VertexBufferContainer::makeDefaultCube() {
  // Colour and per-vertex coordinates: format 3.
  constexpr uint32_t kCubeFlags = 0x87;
  MeshObject cube;
  cube.makeSharedVertexBox(1.0f, 1.0f, 1.0f);
  fillFromMesh(&cube, kCubeFlags);
  cube.freeMeshData();
  flags |= kContainerOwnsEffect;
}

}  // namespace kro
