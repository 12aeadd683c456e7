// Draw calls: argument validation against the bound buffers and vertex layout,
// then a record for inspection and the software rasteriser.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/pixel_format.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/surface_access.h"

namespace kro {

namespace {

constexpr size_t kDrawLogLimit = 1024;

// Bytes a vertex of the layout reads from each stream; 0 for a stream it does not read.
struct StreamNeeds {
  UINT bytes[kMaxStreams] = {};
};

bool layoutNeeds(const DeviceState& state, StreamNeeds& needs) {
  if (state.declaration != nullptr) {
    for (const D3DVERTEXELEMENT9& e : state.declaration->elements) {
      needs.bytes[e.Stream] = std::max<UINT>(needs.bytes[e.Stream], e.Offset + declTypeSize(e.Type));
    }
    return !state.declaration->elements.empty();
  }
  needs.bytes[0] = fvfStride(state.fvf);
  return needs.bytes[0] != 0;
}

// Vertices first .. first + count - 1 of every stream the layout reads must lie in its buffer.
bool streamsCover(const DeviceState& state, const StreamNeeds& needs, uint64_t first, uint64_t count) {
  for (int s = 0; s < kMaxStreams; ++s) {
    if (needs.bytes[s] == 0) continue;
    const StreamBinding& b = state.streams[s];
    if (b.buffer == nullptr || b.stride < needs.bytes[s]) return false;
    const uint64_t end = b.offset + (first + count - 1) * b.stride + needs.bytes[s];
    if (end > b.buffer->storage.bytes.size()) return false;
  }
  return true;
}

bool indicesWithin(const uint8_t* data, UINT indexSize, UINT count, UINT low, UINT vertexCount) {
  for (UINT i = 0; i < count; ++i) {
    uint32_t index = 0;
    std::memcpy(&index, data + static_cast<size_t>(i) * indexSize, indexSize);
    if (index < low || index - low >= vertexCount) return false;
  }
  return true;
}

}  // namespace

namespace {

void fillRecord(const IDirect3DDevice9& device, DrawRecord& r) {
  const DeviceState& s = device.state;
  r.fvf = s.fvf;
  r.declaration = s.declaration != nullptr ? s.declaration->link.serial : 0;
  r.vertexShader = s.vertexShader != nullptr ? s.vertexShader->link.serial : 0;
  r.pixelShader = s.pixelShader != nullptr ? s.pixelShader->link.serial : 0;
  for (int i = 0; i < kMaxTextureStages; ++i) r.textures[i] = s.textures[i] != nullptr ? s.textures[i]->link.serial : 0;
  r.effectPass = device.effectPass;
  std::memcpy(r.renderStates, s.renderStates, sizeof r.renderStates);
  std::memcpy(r.vertexConstants, s.vertexConstants, sizeof r.vertexConstants);
  std::memcpy(r.pixelConstants, s.pixelConstants, sizeof r.pixelConstants);
}

void appendRecord(IDirect3DDevice9& device, DrawRecord&& record) {
  fillRecord(device, record);
  if (device.drawLog.size() == kDrawLogLimit) device.drawLog.pop_front();
  device.drawLog.push_back(std::move(record));
}

// Everything in force besides the geometry, which each draw call fills in.
void fillSnapshot(const DeviceState& s, DrawSnapshot& d) {
  std::copy(std::begin(s.renderStates), std::end(s.renderStates), d.renderStates);
  for (int stage = 0; stage < kRasterStageCount; ++stage) {
    std::copy(std::begin(s.stageStates[stage]), std::end(s.stageStates[stage]), d.stageStates[stage]);
    std::copy(std::begin(s.samplerStates[stage]), std::end(s.samplerStates[stage]), d.samplerStates[stage]);
    d.textures[stage] = textureView(s.textures[stage]);
  }
  d.renderTarget = surfaceView(s.renderTarget);
  d.depthStencil = surfaceView(s.depthStencil);
  d.viewport = s.viewport;
  d.world = s.world;
  d.view = s.view;
  d.projection = s.projection;
  for (const LightSlot& light : s.lights) {
    if (light.enabled && d.lightCount < kRasterMaxLights) d.lights[d.lightCount++] = light.light;
  }
  d.material = s.material;
  d.fvf = s.fvf;
  if (s.declaration != nullptr) {
    for (const D3DVERTEXELEMENT9& e : s.declaration->elements) d.declaration[d.declarationCount++] = e;
  }
  for (int i = 0; i < kMaxStreams; ++i) {
    const StreamBinding& b = s.streams[i];
    if (b.buffer == nullptr) continue;
    d.streams[i].data = b.buffer->storage.bytes.data() + b.offset;
    d.streams[i].size = b.buffer->storage.bytes.size() - b.offset;
    d.streams[i].stride = b.stride;
  }
  d.vertexShader = s.vertexShader != nullptr ? s.vertexShader->code.program.get() : nullptr;
  d.pixelShader = s.pixelShader != nullptr ? s.pixelShader->code.program.get() : nullptr;
  d.vertexConstants = &s.vertexConstants[0][0];
  d.pixelConstants = &s.pixelConstants[0][0];
}

}  // namespace

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  if (!inScene) return D3DERR_INVALIDCALL;
  const UINT vertexCount = verticesForPrimitives(type, primitiveCount);
  if (primitiveCount == 0 || vertexCount == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  StreamNeeds needs;
  if (!layoutNeeds(state, needs) || !streamsCover(state, needs, startVertex, vertexCount)) return D3DERR_INVALIDCALL;
  if (cooperation != Cooperation::kUsable) return D3D_OK;
  DrawRecord r;
  r.kind = DrawRecord::kPrimitive;
  r.primitiveType = type;
  r.primitiveCount = primitiveCount;
  r.startVertex = startVertex;
  r.stride = state.streams[0].stride;
  appendRecord(*this, std::move(r));
  DrawSnapshot draw;
  fillSnapshot(state, draw);
  draw.primitiveType = type;
  draw.primitiveCount = primitiveCount;
  draw.startVertex = startVertex;
  rasterDraw(draw);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                               UINT numVertices, UINT startIndex, UINT primitiveCount) {
  if (!inScene) return D3DERR_INVALIDCALL;
  const UINT indexCount = verticesForPrimitives(type, primitiveCount);
  if (primitiveCount == 0 || indexCount == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  if (state.indices == nullptr || numVertices == 0) return D3DERR_INVALIDCALL;
  const UINT indexSize = state.indices->format == D3DFMT_INDEX32 ? 4 : 2;
  const std::vector<uint8_t>& indexBytes = state.indices->storage.bytes;
  if ((static_cast<uint64_t>(startIndex) + indexCount) * indexSize > indexBytes.size()) return D3DERR_INVALIDCALL;
  if (!indicesWithin(indexBytes.data() + static_cast<size_t>(startIndex) * indexSize, indexSize, indexCount,
                     minVertexIndex, numVertices)) {
    return D3DERR_INVALIDCALL;
  }
  const int64_t first = static_cast<int64_t>(baseVertexIndex) + minVertexIndex;
  StreamNeeds needs;
  if (first < 0 || !layoutNeeds(state, needs) ||
      !streamsCover(state, needs, static_cast<uint64_t>(first), numVertices)) {
    return D3DERR_INVALIDCALL;
  }
  if (cooperation != Cooperation::kUsable) return D3D_OK;
  DrawRecord r;
  r.kind = DrawRecord::kIndexed;
  r.primitiveType = type;
  r.primitiveCount = primitiveCount;
  r.baseVertexIndex = baseVertexIndex;
  r.minVertexIndex = minVertexIndex;
  r.numVertices = numVertices;
  r.startIndex = startIndex;
  r.stride = state.streams[0].stride;
  appendRecord(*this, std::move(r));
  DrawSnapshot draw;
  fillSnapshot(state, draw);
  draw.primitiveType = type;
  draw.primitiveCount = primitiveCount;
  draw.indices = indexBytes.data();
  draw.indexSize = indexSize;
  draw.indexCount = static_cast<uint32_t>(indexBytes.size() / indexSize);
  draw.startIndex = startIndex;
  draw.baseVertexIndex = baseVertexIndex;
  rasterDraw(draw);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                          UINT stride) {
  if (!inScene || vertices == nullptr) return D3DERR_INVALIDCALL;
  const UINT vertexCount = verticesForPrimitives(type, primitiveCount);
  if (primitiveCount == 0 || vertexCount == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  StreamNeeds needs;
  if (!layoutNeeds(state, needs) || stride < needs.bytes[0]) return D3DERR_INVALIDCALL;
  for (int s = 1; s < kMaxStreams; ++s) {
    if (needs.bytes[s] != 0) return D3DERR_INVALIDCALL;  // user data feeds stream 0 only
  }
  // As in Direct3D 9, stream 0 is unbound by a user-pointer draw.
  SetStreamSource(0, nullptr, 0, 0);
  if (cooperation != Cooperation::kUsable) return D3D_OK;
  DrawRecord r;
  r.kind = DrawRecord::kPrimitiveUP;
  r.primitiveType = type;
  r.primitiveCount = primitiveCount;
  r.stride = stride;
  appendRecord(*this, std::move(r));
  DrawSnapshot draw;
  fillSnapshot(state, draw);
  draw.streams[0] = {static_cast<const uint8_t*>(vertices), static_cast<size_t>(vertexCount) * stride, stride};
  draw.primitiveType = type;
  draw.primitiveCount = primitiveCount;
  rasterDraw(draw);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                                 UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                 const void* vertices, UINT stride) {
  if (!inScene || vertices == nullptr || indices == nullptr || numVertices == 0) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  const UINT indexCount = verticesForPrimitives(type, primitiveCount);
  if (primitiveCount == 0 || indexCount == 0) return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  StreamNeeds needs;
  if (!layoutNeeds(state, needs) || stride < needs.bytes[0]) return D3DERR_INVALIDCALL;
  const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  if (!indicesWithin(static_cast<const uint8_t*>(indices), indexSize, indexCount, minVertexIndex, numVertices)) {
    return D3DERR_INVALIDCALL;
  }
  SetStreamSource(0, nullptr, 0, 0);
  SetIndices(nullptr);
  if (cooperation != Cooperation::kUsable) return D3D_OK;
  DrawRecord r;
  r.kind = DrawRecord::kIndexedUP;
  r.primitiveType = type;
  r.primitiveCount = primitiveCount;
  r.minVertexIndex = minVertexIndex;
  r.numVertices = numVertices;
  r.stride = stride;
  appendRecord(*this, std::move(r));
  DrawSnapshot draw;
  fillSnapshot(state, draw);
  draw.streams[0] = {static_cast<const uint8_t*>(vertices),
                     (static_cast<size_t>(minVertexIndex) + numVertices) * stride, stride};
  draw.primitiveType = type;
  draw.primitiveCount = primitiveCount;
  draw.indices = indices;
  draw.indexSize = indexSize;
  draw.indexCount = indexCount;
  rasterDraw(draw);
  return D3D_OK;
}

}  // namespace kro
