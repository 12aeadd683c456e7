// Compiling a layer mesh: the blocks its faces name are looked up once, in
// index order, instead of face by face in the atlas's list, where faces that
// alternate between the atlas's first block and their chart's would walk the
// whole list each time.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;
class Renderer;
struct VertexBufferContainer;

// Renderer::compileMesh of the mesh with the flags; null as it answers.
VertexBufferContainer* compileLayerMesh(Renderer& r, MeshObject* mesh, uint32_t flags);

}  // namespace kro
