// Releasing what a World table entry owns: a mesh (its data, then the record)
// or a container (its buffers and own effect, then the record). The entry is
// left null, so a second release does nothing.
#pragma once

#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

inline void releaseMesh(MeshObject*& mesh) {
  if (mesh == nullptr) return;
  mesh->freeMeshData();
  delete mesh;
  mesh = nullptr;
}

inline void releaseContainer(VertexBufferContainer*& container) {
  if (container == nullptr) return;
  container->destroy();
  delete container;
  container = nullptr;
}

}  // namespace kro
