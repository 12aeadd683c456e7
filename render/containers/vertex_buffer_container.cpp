// VertexBufferContainer: construction, binding to a renderer, the vertex format
// codes, creation and destruction of the buffers, and locking.
#include "render/containers/vertex_buffer_container.h"

#include <cstdlib>
#include <cstring>

#include "render/containers/container_registry.h"
#include "render/renderer.h"
#include "shader/shader_translator.h"

namespace kro {

namespace {

// Base codes 0 to 9 (8 is never produced): stride, fixed-function format and
// the byte offset of each element (-1: absent), in VertexElement order.
struct BaseFormat {
  int32_t stride;
  DWORD fvf;
  int8_t offsets[6];
};
constexpr DWORD kFvfColour = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr DWORD kFvfColourTex1 = kFvfColour | D3DFVF_TEX1;
constexpr DWORD kFvfColourTex2 = kFvfColour | D3DFVF_TEX2;
constexpr DWORD kFvfColourTex3 = kFvfColour | D3DFVF_TEX3;
constexpr DWORD kFvfNormalTex1 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr DWORD kFvfNormalColourTex4 = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX4;
constexpr BaseFormat kBaseFormats[10] = {
    {24, kFvfColourTex1, {-1, 12, 16, -1, -1, -1}}, {24, kFvfColourTex1, {-1, 12, 16, -1, -1, -1}},
    {16, kFvfColour, {-1, 12, -1, -1, -1, -1}},     {24, kFvfColourTex1, {-1, 12, 16, -1, -1, -1}},
    {32, kFvfColourTex2, {-1, 12, 16, 24, -1, -1}}, {32, kFvfNormalTex1, {12, -1, 24, -1, -1, -1}},
    {32, kFvfColourTex2, {-1, 12, 16, 24, -1, -1}}, {40, kFvfColourTex3, {-1, 12, 16, 24, 32, -1}},
    {0, 0, {-1, -1, -1, -1, -1, -1}},               {60, kFvfNormalColourTex4, {12, 24, 28, 36, 44, 52}},
};

// Skinned formats replace XYZ by XYZB5 and add LASTBETA_UBYTE4.
constexpr DWORD kSkinnedFvfAdd = (D3DFVF_XYZB5 - D3DFVF_XYZ) + D3DFVF_LASTBETA_UBYTE4;

// The base format of a code, null for a code that is never produced.
const BaseFormat* baseFormat(int32_t code) {
  const int32_t base = code >= kSkinnedFormatOffset ? code - kSkinnedFormatOffset : code;
  if (base < 0 || base > 9 || kBaseFormats[base].stride == 0) return nullptr;
  return &kBaseFormats[base];
}

// Releases the buffers and frees the extra-buffer array and the system copies.
void freeBuffers(VertexBufferContainer& c) {
  if (c.vertexBuffer != nullptr) c.vertexBuffer->Release();
  if (c.indexBuffer != nullptr) c.indexBuffer->Release();
  for (int32_t k = 0; k < c.extraBufferCount; ++k) {
    if (c.extraBuffers[k] != nullptr) c.extraBuffers[k]->Release();
  }
  std::free(c.extraBuffers);
  std::free(c.systemVertices);
  std::free(c.systemIndices);
  c.vertexBuffer = nullptr;
  c.indexBuffer = nullptr;
  c.extraBuffers = nullptr;
  c.extraBufferCount = 0;
  c.systemVertices = nullptr;
  c.systemIndices = nullptr;
  c.lockedVertices = nullptr;
  c.lockedIndices = nullptr;
  c.lockedBufferIndex = -1;
}

// Locks the main vertex buffer whole. A dynamic default-pool buffer is
// discarded on lock; with restore the system copy puts its contents back so
// that partial rewrites keep the rest.
void lockWholeVertexBuffer(VertexBufferContainer& c, bool restore) {
  c.lockedBufferIndex = -1;
  c.lockedVertices = nullptr;
  if (c.vertexBuffer == nullptr) return;
  const bool discard = hardwareVertexProcessing != 0 && c.dynamic != 0;
  void* data = nullptr;
  if (c.vertexBuffer->Lock(0, 0, &data, discard ? D3DLOCK_DISCARD | D3DLOCK_NO_DIRTY_UPDATE : 0) != D3D_OK) return;
  c.lockedVertices = static_cast<uint8_t*>(data);
  if (restore && discard && c.systemVertices != nullptr) {
    std::memcpy(c.lockedVertices, c.systemVertices, static_cast<size_t>(c.vertexCount) * c.stride);
  }
}

}  // namespace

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

int32_t vertexFormatCode(uint32_t flags) {
  int32_t code = 0;
  if ((flags & kContainerColour) != 0) code = 2;
  if ((flags & kContainerTexCoords) != 0) code += 1;
  if ((flags & kContainerTwoTexCoords) != 0) code = 4;
  if ((flags & kContainerNormals) != 0) code = 5;
  if ((flags & kContainerLightmapCoords) != 0) code = 6;
  if ((flags & kContainerThirdCoords) != 0) {
    const bool four = (flags & kContainerNormals) != 0 && (flags & kContainerFourCoords) != 0;
    code = four ? 9 : 7;
  }
  if ((flags & kContainerSkinned) != 0) code += kSkinnedFormatOffset;
  return code;
}

int32_t vertexStride(int32_t code) {
  const BaseFormat* format = baseFormat(code);
  if (format == nullptr) return 0;
  return format->stride + (code >= kSkinnedFormatOffset ? kSkinningBlockBytes : 0);
}

DWORD vertexFvf(int32_t code) {
  const BaseFormat* format = baseFormat(code);
  if (format == nullptr) return 0;
  return format->fvf + (code >= kSkinnedFormatOffset ? kSkinnedFvfAdd : 0);
}

int32_t vertexElementOffset(int32_t code, VertexElement element) {
  const BaseFormat* format = baseFormat(code);
  if (format == nullptr || format->offsets[element] < 0) return -1;
  return format->offsets[element] + (code >= kSkinnedFormatOffset ? kSkinningBlockBytes : 0);
}

bool createVertexBuffer(int32_t vertexCount, IDirect3DDevice9* device, IDirect3DVertexBuffer9** out,
                        bool skinned, int32_t baseCode, bool defaultPool, bool dynamic) {
  *out = nullptr;
  const int32_t code = baseCode + (skinned ? kSkinnedFormatOffset : 0);
  const int32_t stride = vertexStride(code);
  if (device == nullptr || stride == 0 || vertexCount < 0) return false;
  const DWORD fvf = vertexFvf(code);
  DWORD usage = D3DUSAGE_WRITEONLY;
  if (defaultPool && dynamic) usage |= D3DUSAGE_DYNAMIC;
  const UINT length = static_cast<UINT>(vertexCount) * static_cast<UINT>(stride);
  return device->CreateVertexBuffer(length, usage, fvf, defaultPool ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, out,
                                    nullptr) == D3D_OK;
}

void VertexBufferContainer::bindRenderer(Renderer* r) {
  renderer = r;
  device = r->device;
}

void VertexBufferContainer::create(int32_t newVertexCount, int32_t newIndexCount, int32_t extraCount) {
  if (renderer == nullptr) renderer = firstRenderer;
  if (device == nullptr) device = firstDevice;
  // Without a device, or with counts no buffer can hold, the container stays empty.
  if (device == nullptr || newVertexCount < 0 || newIndexCount < 0 || extraCount < 0) return;

  dynamic = (flags & kContainerStatic) != 0 ? 0 : 1;
  vertexCount = newVertexCount;
  drawVertexCount = newVertexCount;
  indexCount = newIndexCount;
  drawIndexCount = newIndexCount;
  lockedVertices = nullptr;
  lockedIndices = nullptr;
  hasDrawGroups = 0;
  formatCode = vertexFormatCode(flags);
  stride = static_cast<uint32_t>(vertexStride(formatCode));

  const bool skinned = (flags & kContainerSkinned) != 0;
  const int32_t baseCode = formatCode % 16;
  const bool defaultPool = hardwareVertexProcessing != 0;
  if (defaultPool) {
    // Zeroed rather than left undefined: a reset rebuilds the buffers from these bytes.
    systemVertices = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(newVertexCount), stride));
    systemIndices = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(newIndexCount), 2));
  }
  bool made = createVertexBuffer(vertexCount, device, &vertexBuffer, skinned, baseCode, defaultPool, dynamic != 0);
  // Only containers that asked for extra buffers get them, so extraBufferCount
  // always counts entries of a real array.
  if ((flags & kContainerExtraBuffers) != 0 && extraCount > 0) {
    extraBuffers = static_cast<IDirect3DVertexBuffer9**>(std::calloc(static_cast<size_t>(extraCount),
                                                                     sizeof(IDirect3DVertexBuffer9*)));
    extraBufferCount = extraCount;
    for (int32_t k = 0; k < extraCount; ++k) {
      made = createVertexBuffer(vertexCount, device, &extraBuffers[k], skinned, baseCode, defaultPool,
                                dynamic != 0) && made;
    }
  }
  made = device->CreateIndexBuffer(static_cast<UINT>(indexCount) * 2u, 0, D3DFMT_INDEX16,
                                   defaultPool ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &indexBuffer,
                                   nullptr) == D3D_OK && made;
  if (!made || (defaultPool && (systemVertices == nullptr || systemIndices == nullptr))) {
    // A container that did not get all its buffers stays empty and unregistered,
    // so nothing locks or draws a missing buffer.
    freeBuffers(*this);
    return;
  }
  containerRegistry.add(this);

  // The new buffer and its system copy are both zero-filled: nothing to put
  // back, and copying would touch every page of the copy twice.
  lockWholeVertexBuffer(*this, false);
  for (int32_t i = 0; lockedVertices != nullptr && i < vertexCount; ++i) {
    if (skinned) {
      const size_t at = static_cast<size_t>(i) * stride + 12;
      std::memset(lockedVertices + at, 0, kSkinningBlockBytes);
      if (systemVertices != nullptr) std::memset(systemVertices + at, 0, kSkinningBlockBytes);
    }
    setColour(i, 1.0f, 1.0f, 1.0f);
  }
  unlockVertices();
}

void VertexBufferContainer::createBuffers(int32_t newVertexCount, int32_t newIndexCount) {
  create(newVertexCount, newIndexCount, 0);
}

void VertexBufferContainer::destroy() {
  if ((flags & kContainerOwnsEffect) != 0 && effectShared == 0) {
    if (effect != nullptr) effect->Release();
    effect = nullptr;
    // The translator's destructor empties it.
    delete translator;
    translator = nullptr;
  }
  freeBuffers(*this);
  containerRegistry.remove(this);
  drawGroups.clear();
  std::free(vertexSource);
  std::free(vertexAux);
  vertexSource = nullptr;
  vertexAux = nullptr;
  if (tweenSource != nullptr) tweenSource->destroy();
  tweenSource = nullptr;
}

void VertexBufferContainer::lockVertices() { lockWholeVertexBuffer(*this, true); }

void VertexBufferContainer::unlockVertices() {
  if (vertexBuffer != nullptr && lockedVertices != nullptr && lockedBufferIndex < 0) vertexBuffer->Unlock();
  lockedVertices = nullptr;
  lockedBufferIndex = -1;
}

void VertexBufferContainer::lockVertexBufferAt(int32_t n) {
  if (n < 0 || n >= extraBufferCount || extraBuffers[n] == nullptr) return;
  // Extra buffers have no system copy: a discarded one is rewritten whole.
  const bool discard = hardwareVertexProcessing != 0 && dynamic != 0;
  void* data = nullptr;
  if (extraBuffers[n]->Lock(0, 0, &data, discard ? D3DLOCK_DISCARD | D3DLOCK_NO_DIRTY_UPDATE : 0) != D3D_OK) {
    lockedVertices = nullptr;
    lockedBufferIndex = -1;
    return;
  }
  lockedVertices = static_cast<uint8_t*>(data);
  lockedBufferIndex = n;
}

void VertexBufferContainer::unlockVertexBufferAt() {
  if (lockedBufferIndex >= 0 && lockedBufferIndex < extraBufferCount && extraBuffers[lockedBufferIndex] != nullptr) {
    extraBuffers[lockedBufferIndex]->Unlock();
  }
  lockedVertices = nullptr;
  lockedBufferIndex = -1;
}

void VertexBufferContainer::lockIndices() {
  lockedIndices = nullptr;
  if (indexBuffer == nullptr) return;
  void* data = nullptr;
  if (indexBuffer->Lock(0, 0, &data, 0) == D3D_OK) lockedIndices = static_cast<uint16_t*>(data);
}

void VertexBufferContainer::unlockIndices() {
  if (indexBuffer != nullptr && lockedIndices != nullptr) indexBuffer->Unlock();
  lockedIndices = nullptr;
}

}  // namespace kro
