// Draw calls: argument validation against the bound buffers and vertex layout,
// then a record for inspection (while the draw log is on) and the software
// rasteriser.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/d3d9/adapter_profile.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/device_registry.h"
#include "platform/d3d9/pixel_format.h"
#include "platform/d3d9/raster/index_range.h"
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
  const IndexRange range = indexRange(data, indexSize, count);
  return count == 0 || (range.lo >= low && range.hi - low < vertexCount);
}

// What a draw call itself names, for its record.
struct DrawCall {
  DrawRecord::Kind kind;
  D3DPRIMITIVETYPE type;
  UINT primitiveCount;
  UINT stride;
  UINT startVertex = 0;
  INT baseVertexIndex = 0;
  UINT minVertexIndex = 0;
  UINT numVertices = 0;
  UINT startIndex = 0;
};

// Records the draw with what is in force, while the draw log is on.
void appendRecord(IDirect3DDevice9& device, const DrawCall& call) {
  if (!drawLogOn()) return;
  if (device.drawLog.size() == kDrawLogLimit) device.drawLog.pop_front();
  DrawRecord& r = device.drawLog.emplace_back();
  r.kind = call.kind;
  r.primitiveType = call.type;
  r.primitiveCount = call.primitiveCount;
  r.stride = call.stride;
  r.startVertex = call.startVertex;
  r.baseVertexIndex = call.baseVertexIndex;
  r.minVertexIndex = call.minVertexIndex;
  r.numVertices = call.numVertices;
  r.startIndex = call.startIndex;
  const DeviceState& s = device.state;
  r.fvf = s.fvf;
  r.declaration = s.declaration != nullptr ? s.declaration->link.serial : 0;
  r.vertexShader = s.vertexShader != nullptr ? s.vertexShader->link.serial : 0;
  r.pixelShader = s.pixelShader != nullptr ? s.pixelShader->link.serial : 0;
  for (int i = 0; i < kMaxTextureStages; ++i) r.textures[i] = s.textures[i] != nullptr ? s.textures[i]->link.serial : 0;
  r.renderTarget = s.renderTarget;
  r.effectPass = device.effectPass;
  std::memcpy(r.renderStates, s.renderStates, sizeof r.renderStates);
  std::memcpy(r.vertexConstants, s.vertexConstants, sizeof r.vertexConstants);
  std::memcpy(r.pixelConstants, s.pixelConstants, sizeof r.pixelConstants);
}

// A number no block of any snapshot had before (atomic: devices may live on
// several threads).
uint64_t freshVersion() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Copies count elements of `now` over `kept` when they differ and answers
// whether they did.
template <class Kept, class Now>
bool copyIfDifferent(Kept* kept, const Now* now, size_t count) {
  if (std::equal(now, now + count, kept)) return false;
  std::copy(now, now + count, kept);
  return true;
}

// The same for a plain block, compared byte for byte: a difference in padding
// at most gives a block a new version it did not need.
template <class T>
bool copyBytesIfDifferent(T& kept, const T& now) {
  static_assert(std::is_trivially_copyable<T>::value, "compared as bytes");
  if (std::memcmp(&kept, &now, sizeof(T)) == 0) return false;
  std::memcpy(&kept, &now, sizeof(T));
  return true;
}

// A block keeps its version while what it holds is the same, so that a setter
// put back before the next draw (a texture bound for a moment, a state set and
// reset) leaves the set-ups and copies keyed by that version valid. Version 0
// (never filled) always takes a number.
void renumber(uint64_t& version, bool changed) {
  if (changed || version == 0) version = freshVersion();
}

// The stages' rows lie one after another in both, so each table is one range.
bool refreshStages(DrawSnapshot& d, const DeviceState& s) {
  static_assert(sizeof d.stageStates == sizeof s.stageStates, "the same stage table");
  bool changed = copyIfDifferent(&d.stageStates[0][0], &s.stageStates[0][0], kRasterStageCount * kTextureStageStateCount);
  changed |= copyIfDifferent(&d.samplerStates[0][0], &s.samplerStates[0][0], kRasterStageCount * kSamplerStateCount);
  return changed;
}

// Only the stages whose texture is another object get a new view; a texture
// made outside a device has no serial and always gets one.
bool refreshTextures(IDirect3DDevice9& device, DrawSnapshot& d) {
  bool changed = false;
  for (int stage = 0; stage < kRasterStageCount; ++stage) {
    IDirect3DTexture9* const texture = device.state.textures[stage];
    const uint32_t serial = texture != nullptr ? texture->link.serial : 0;
    const bool known = texture == nullptr || serial != 0;
    if (known && serial == device.drawStateTextures[stage]) continue;
    device.drawStateTextures[stage] = serial;
    d.textures[stage] = textureView(texture);
    changed = true;
  }
  return changed;
}

bool refreshTargets(DrawSnapshot& d, const DeviceState& s) {
  bool changed = copyBytesIfDifferent(d.renderTarget, surfaceView(s.renderTarget));
  changed |= copyBytesIfDifferent(d.depthStencil, surfaceView(s.depthStencil));
  changed |= copyBytesIfDifferent(d.viewport, s.viewport);
  return changed;
}

bool refreshTransforms(DrawSnapshot& d, const DeviceState& s) {
  bool changed = copyBytesIfDifferent(d.world, s.world);
  changed |= copyBytesIfDifferent(d.view, s.view);
  changed |= copyBytesIfDifferent(d.projection, s.projection);
  return changed;
}

bool refreshLights(DrawSnapshot& d, const DeviceState& s) {
  D3DLIGHT9 enabled[kRasterMaxLights] = {};
  uint32_t count = 0;
  for (const LightSlot& light : s.lights) {
    if (light.enabled && count < kRasterMaxLights) enabled[count++] = light.light;
  }
  bool changed = copyBytesIfDifferent(d.lightCount, count);
  changed |= copyBytesIfDifferent(d.lights, enabled);
  changed |= copyBytesIfDifferent(d.material, s.material);
  return changed;
}

bool refreshLayout(DrawSnapshot& d, const DeviceState& s) {
  D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH] = {};
  uint32_t count = 0;
  if (s.declaration != nullptr) {
    for (const D3DVERTEXELEMENT9& e : s.declaration->elements) elements[count++] = e;
  }
  bool changed = copyBytesIfDifferent(d.fvf, s.fvf);
  changed |= copyBytesIfDifferent(d.declarationCount, count);
  changed |= copyBytesIfDifferent(d.declaration, elements);
  return changed;
}

bool refreshShaders(DrawSnapshot& d, const DeviceState& s) {
  const ShaderProgram* const vertex = s.vertexShader != nullptr ? s.vertexShader->code.program.get() : nullptr;
  const ShaderProgram* const pixel = s.pixelShader != nullptr ? s.pixelShader->code.program.get() : nullptr;
  bool changed = copyBytesIfDifferent(d.vertexShader, vertex);
  changed |= copyBytesIfDifferent(d.pixelShader, pixel);
  return changed;
}

// Brings the device's draw snapshot up to date with everything in force
// besides the geometry, which each draw call fills in: the blocks a setter
// touched since the last draw, each with a fresh version when it holds
// something else now, then what every draw refills (the streams and the
// geometry's defaults).
DrawSnapshot& currentSnapshot(IDirect3DDevice9& device) {
  if (!device.drawState) device.drawState = std::make_unique<DrawSnapshot>();
  DrawSnapshot& d = *device.drawState;
  const DeviceState& s = device.state;
  const uint32_t stale = device.staleDrawState;
  device.staleDrawState = 0;
  SnapshotVersions& v = d.versions;
  if (stale & IDirect3DDevice9::kStaleRenderStates) {
    renumber(v.renderStates, copyIfDifferent(d.renderStates, s.renderStates, kRenderStateCount));
  }
  if (stale & IDirect3DDevice9::kStaleStages) renumber(v.stages, refreshStages(d, s));
  if (stale & IDirect3DDevice9::kStaleTextures) renumber(v.textures, refreshTextures(device, d));
  if (stale & IDirect3DDevice9::kStaleTargets) renumber(v.targets, refreshTargets(d, s));
  if (stale & IDirect3DDevice9::kStaleTransforms) renumber(v.transforms, refreshTransforms(d, s));
  if (stale & IDirect3DDevice9::kStaleLights) renumber(v.lights, refreshLights(d, s));
  if (stale & IDirect3DDevice9::kStaleLayout) renumber(v.layout, refreshLayout(d, s));
  if (stale & IDirect3DDevice9::kStaleShaders) renumber(v.shaders, refreshShaders(d, s));
  // The constants are read in place; only their versions move.
  d.vertexConstants = &s.vertexConstants[0][0];
  d.vertexConstantsInUse = s.vertexConstantsInUse;
  d.pixelConstants = &s.pixelConstants[0][0];
  if (stale & IDirect3DDevice9::kStaleVertexConstants) d.versions.vertexConstants = freshVersion();
  if (stale & IDirect3DDevice9::kStalePixelConstants) d.versions.pixelConstants = freshVersion();
  for (int i = 0; i < kMaxStreams; ++i) {
    const StreamBinding& b = s.streams[i];
    d.streams[i] = RasterStream{};
    if (b.buffer == nullptr) continue;
    d.streams[i].data = b.buffer->storage.bytes.data() + b.offset;
    d.streams[i].size = b.buffer->storage.bytes.size() - b.offset;
    d.streams[i].stride = b.stride;
  }
  d.startVertex = 0;
  d.indices = nullptr;
  d.indexSize = 2;
  d.indexCount = 0;
  d.startIndex = 0;
  d.baseVertexIndex = 0;
  return d;
}

// The vertices (or indices) a draw call reads, or 0 when the call ends before
// drawing with `answer`: D3D_OK for no primitives, else an invalid call.
struct DrawSize {
  UINT elements;
  HRESULT answer;
};

// Counts above the adapter's MaxPrimitiveCount are refused, so the vertex
// count (computed in 64 bits) always fits in 32.
DrawSize drawSize(bool inScene, D3DPRIMITIVETYPE type, UINT primitiveCount) {
  if (!inScene) return {0, D3DERR_INVALIDCALL};
  if (primitiveCount == 0) return {0, D3D_OK};
  if (primitiveCount > adapterProfile().caps.MaxPrimitiveCount) return {0, D3DERR_INVALIDCALL};
  const uint64_t elements = verticesForPrimitives(type, primitiveCount);
  if (elements == 0 || elements > UINT32_MAX) return {0, D3DERR_INVALIDCALL};
  return {static_cast<UINT>(elements), D3D_OK};
}

// Logs a validated draw and queues it with everything in force; `geometry`
// adds what the call itself names (first vertex, indices, user memory). A lost
// device draws nothing and answers success.
template <class Geometry>
HRESULT drawNow(IDirect3DDevice9& device, const DrawCall& call, const Geometry& geometry) {
  if (device.cooperation != IDirect3DDevice9::Cooperation::kUsable) return D3D_OK;
  DrawSnapshot& draw = currentSnapshot(device);
  draw.primitiveType = call.type;
  draw.primitiveCount = call.primitiveCount;
  geometry(draw);
  appendRecord(device, call);
  const bool userMemory = call.kind == DrawRecord::kPrimitiveUP || call.kind == DrawRecord::kIndexedUP;
  rasterQueueDraw(draw, userMemory);
  return D3D_OK;
}

}  // namespace

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  const DrawSize size = drawSize(inScene, type, primitiveCount);
  if (size.elements == 0) return size.answer;
  StreamNeeds needs;
  if (!layoutNeeds(state, needs) || !streamsCover(state, needs, startVertex, size.elements)) return D3DERR_INVALIDCALL;
  DrawCall call{DrawRecord::kPrimitive, type, primitiveCount, state.streams[0].stride};
  call.startVertex = startVertex;
  return drawNow(*this, call, [&](DrawSnapshot& draw) { draw.startVertex = startVertex; });
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                               UINT numVertices, UINT startIndex, UINT primitiveCount) {
  const DrawSize size = drawSize(inScene, type, primitiveCount);
  if (size.elements == 0) return size.answer;
  if (state.indices == nullptr || numVertices == 0) return D3DERR_INVALIDCALL;
  const UINT indexSize = state.indices->format == D3DFMT_INDEX32 ? 4 : 2;
  const ZeroedBytes& indexBytes = state.indices->storage.bytes;
  if ((static_cast<uint64_t>(startIndex) + size.elements) * indexSize > indexBytes.size()) return D3DERR_INVALIDCALL;
  if (!indicesWithin(indexBytes.data() + static_cast<size_t>(startIndex) * indexSize, indexSize, size.elements,
                     minVertexIndex, numVertices)) {
    return D3DERR_INVALIDCALL;
  }
  const int64_t first = static_cast<int64_t>(baseVertexIndex) + minVertexIndex;
  StreamNeeds needs;
  if (first < 0 || !layoutNeeds(state, needs) ||
      !streamsCover(state, needs, static_cast<uint64_t>(first), numVertices)) {
    return D3DERR_INVALIDCALL;
  }
  DrawCall call{DrawRecord::kIndexed, type, primitiveCount, state.streams[0].stride};
  call.baseVertexIndex = baseVertexIndex;
  call.minVertexIndex = minVertexIndex;
  call.numVertices = numVertices;
  call.startIndex = startIndex;
  return drawNow(*this, call, [&](DrawSnapshot& draw) {
    draw.indices = indexBytes.data();
    draw.indexSize = indexSize;
    draw.indexCount = static_cast<uint32_t>(indexBytes.size() / indexSize);
    draw.startIndex = startIndex;
    draw.baseVertexIndex = baseVertexIndex;
  });
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                          UINT stride) {
  if (vertices == nullptr) return D3DERR_INVALIDCALL;
  const DrawSize size = drawSize(inScene, type, primitiveCount);
  if (size.elements == 0) return size.answer;
  StreamNeeds needs;
  if (!layoutNeeds(state, needs) || stride < needs.bytes[0]) return D3DERR_INVALIDCALL;
  for (int s = 1; s < kMaxStreams; ++s) {
    if (needs.bytes[s] != 0) return D3DERR_INVALIDCALL;  // user data feeds stream 0 only
  }
  // As in Direct3D 9, stream 0 is unbound by a user-pointer draw.
  SetStreamSource(0, nullptr, 0, 0);
  return drawNow(*this, DrawCall{DrawRecord::kPrimitiveUP, type, primitiveCount, stride}, [&](DrawSnapshot& draw) {
    draw.streams[0] = {static_cast<const uint8_t*>(vertices), static_cast<size_t>(size.elements) * stride, stride};
  });
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                                 UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                 const void* vertices, UINT stride) {
  if (vertices == nullptr || indices == nullptr || numVertices == 0) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  const DrawSize size = drawSize(inScene, type, primitiveCount);
  if (size.elements == 0) return size.answer;
  StreamNeeds needs;
  if (!layoutNeeds(state, needs) || stride < needs.bytes[0]) return D3DERR_INVALIDCALL;
  const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  if (!indicesWithin(static_cast<const uint8_t*>(indices), indexSize, size.elements, minVertexIndex, numVertices)) {
    return D3DERR_INVALIDCALL;
  }
  SetStreamSource(0, nullptr, 0, 0);
  SetIndices(nullptr);
  DrawCall call{DrawRecord::kIndexedUP, type, primitiveCount, stride};
  call.minVertexIndex = minVertexIndex;
  call.numVertices = numVertices;
  return drawNow(*this, call, [&](DrawSnapshot& draw) {
    draw.streams[0] = {static_cast<const uint8_t*>(vertices),
                       (static_cast<size_t>(minVertexIndex) + numVertices) * stride, stride};
    draw.indices = indices;
    draw.indexSize = indexSize;
    draw.indexCount = size.elements;
  });
}

}  // namespace kro
