// VertexBufferContainer element writers: positions, normals, colours, texture
// coordinates, skinning blocks and triangles, written into the locked buffer
// and its system copy in the same call.
#include <cstring>

#include "geometry/mesh/mesh_records.h"
#include "render/colour_pack.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

namespace {

// Where the skinning block's weights and bone indices start within a vertex.
constexpr int32_t kWeightsOffset = 12;
constexpr int32_t kBonesOffset = 28;

// Copies size bytes to byte offset `at` of vertex i. Nothing is written
// without a lock, at a negative offset or outside the vertex range. The system
// copy mirrors the main buffer only: bytes meant for an extra buffer would
// otherwise come back into the main buffer on its next discarding lock and
// after a device reset.
void writeVertex(VertexBufferContainer& c, int32_t i, int32_t at, const void* data, size_t size) {
  if (c.lockedVertices == nullptr || at < 0 || i < 0 || i >= c.vertexCount) return;
  const size_t offset = static_cast<size_t>(i) * c.stride + static_cast<size_t>(at);
  std::memcpy(c.lockedVertices + offset, data, size);
  if (c.systemVertices != nullptr && c.lockedBufferIndex < 0) std::memcpy(c.systemVertices + offset, data, size);
}

void writeElement(VertexBufferContainer& c, int32_t i, VertexElement element, const void* data, size_t size) {
  writeVertex(c, i, vertexElementOffset(c.formatCode, element), data, size);
}

void writePair(VertexBufferContainer& c, int32_t i, VertexElement element, float u, float v) {
  const float pair[2] = {u, v};
  writeElement(c, i, element, pair, sizeof(pair));
}

void writeTriple(VertexBufferContainer& c, int32_t i, int32_t at, float x, float y, float z) {
  const float triple[3] = {x, y, z};
  writeVertex(c, i, at, triple, sizeof(triple));
}

// The skinning block exists only in the skinned formats; in the others these
// bytes belong to other elements or lie past a short vertex.
bool skinningSlot(const VertexBufferContainer& c, int32_t k) {
  return c.formatCode >= kSkinnedFormatOffset && k >= 0 && k < 4;
}

}  // namespace

void VertexBufferContainer::setPosition(int32_t i, float x, float y, float z) { writeTriple(*this, i, 0, x, y, z); }

void VertexBufferContainer::setNormal(int32_t i, float x, float y, float z) {
  writeTriple(*this, i, vertexElementOffset(formatCode, kElementNormal), x, y, z);
}

void VertexBufferContainer::setColour(int32_t i, float r, float g, float b) {
  const uint32_t packed = packColour(r, g, b, 255);
  writeElement(*this, i, kElementColour, &packed, sizeof(packed));
}

void VertexBufferContainer::setColourAlpha(int32_t i, float r, float g, float b, float a) {
  const uint32_t packed = packColour(r, g, b, packColourChannel(a));
  writeElement(*this, i, kElementColour, &packed, sizeof(packed));
}

void VertexBufferContainer::setUV(int32_t i, float u, float v) { writePair(*this, i, kElementUv0, u, v); }
void VertexBufferContainer::setUV2(int32_t i, float u, float v) { writePair(*this, i, kElementUv1, u, v); }
void VertexBufferContainer::setUV3(int32_t i, float u, float v) { writePair(*this, i, kElementUv2, u, v); }
void VertexBufferContainer::setUV4(int32_t i, float u, float v) { writePair(*this, i, kElementUv3, u, v); }

void VertexBufferContainer::setWord(int32_t i, int32_t k, uint32_t value) {
  if (skinningSlot(*this, k)) writeVertex(*this, i, kWeightsOffset + 4 * k, &value, sizeof(value));
}

void VertexBufferContainer::setByte(int32_t i, int32_t k, uint8_t value) {
  if (skinningSlot(*this, k)) writeVertex(*this, i, kBonesOffset + k, &value, sizeof(value));
}

void VertexBufferContainer::setSkinning(int32_t i, const MeshVertex& source) {
  for (int32_t k = 0; k < 4; ++k) {
    uint32_t bits = 0;
    std::memcpy(&bits, &source.weights[k], sizeof(bits));
    setWord(i, k, bits);
    setByte(i, k, source.bones[k]);
  }
}

void VertexBufferContainer::setTriangle(int32_t t, uint16_t a, uint16_t b, uint16_t c) {
  if (lockedIndices == nullptr || t < 0 || t >= indexCount / 3) return;
  const uint16_t corners[3] = {a, b, c};
  const size_t at = 3 * static_cast<size_t>(t);
  std::memcpy(lockedIndices + at, corners, sizeof(corners));
  if (systemIndices != nullptr) std::memcpy(systemIndices + at, corners, sizeof(corners));
}

}  // namespace kro
