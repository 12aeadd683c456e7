// VertexBufferContainer: construction, binding to a renderer.
#include "render/vertex_buffer_container.h"

#include "render/renderer.h"

namespace kro {

// Allocates nothing and touches no device: the pointers start null and the counts at zero. The
// light and locked-buffer indices start at -1, since 0 could be read as a first index.
VertexBufferContainer::VertexBufferContainer()
    : flags(0),
      vertexCount(0),
      indexCount(0),
      tweenSource(nullptr),
      stride(0),
      hasDrawGroups(0),
      drawVertexCount(0),
      drawIndexCount(0),
      formatCode(0),
      envReference(0.0f, 0.0f, 0.0f),
      envDirection(0.0f, 0.0f, 0.0f),
      lightIndex(-1),
      drawParameter(0.0f),
      vertexSource(nullptr),
      vertexAux(nullptr),
      translator(nullptr),
      renderer(nullptr),
      textureSlotNames{},
      extraLightIndices{},
      lockedBufferIndex(-1),
      tweenFactor(0.0f),
      effectShared(0),
      dynamic(0),
      effect(nullptr),
      boundTextureCount(0),
      boundTextures{},
      lockedVertices(nullptr),
      lockedIndices(nullptr),
      systemVertices(nullptr),
      systemIndices(nullptr),
      extraBuffers(nullptr),
      extraBufferCount(0),
      vertexBuffer(nullptr),
      indexBuffer(nullptr),
      device(nullptr) {}

// The renderer must not be null, as it is read at once. The device pointer is copied here, so a
// renderer that changes its device later has to be bound again, unlike in TextureManager, which
// asks its renderer at each creation.
void VertexBufferContainer::bindRenderer(Renderer* r) {
  renderer = r;
  device = r->device;
}

}  // namespace kro
