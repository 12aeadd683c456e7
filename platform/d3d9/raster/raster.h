// The software rasteriser's interface: the device fills a DrawSnapshot with
// everything in force at a draw (plain numbers and views of memory it owns)
// and calls rasterDraw; Clear goes through rasterClear. Numbers are the
// documented Direct3D 9 values (state ids, formats, primitive types).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace kro {

struct ShaderProgram;

constexpr int kRasterRenderStateCount = 256;  // indexed by render-state id
constexpr int kRasterStageCount = kMaxTextureStages;
constexpr int kRasterMaxMipLevels = 16;
constexpr int kRasterMaxLights = 8;  // lights enabled at once
constexpr int kRasterMaxStreams = 4;  // of which the engine uses two

// A surface the rasteriser reads or writes: a render target, a depth-stencil
// surface or one mip level of a texture. bits null means none.
struct SurfaceView {
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pitch = 0;  // bytes from one row to the next
  uint8_t* bits = nullptr;
};

// A bound texture: its levels from the largest down. levelCount 0 means none.
struct TextureView {
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levelCount = 0;
  SurfaceView levels[kRasterMaxMipLevels];
};

struct RasterStream {
  const uint8_t* data = nullptr;
  size_t size = 0;  // bytes readable from data; vertices past it read as zero
  uint32_t stride = 0;
};

// Numbers for what the blocks of a snapshot hold, so the rasteriser can keep
// what it worked out from them while they stay the same. The device gives a
// block a number no other block of any snapshot had whenever it refreshes it;
// 0 (a snapshot filled by hand) means unknown and is never taken as unchanged.
struct SnapshotVersions {
  uint64_t renderStates = 0;
  uint64_t stages = 0;  // texture-stage and sampler states
  uint64_t textures = 0;
  uint64_t targets = 0;  // render target, depth-stencil surface and viewport
  uint64_t transforms = 0;
  uint64_t lights = 0;  // lights and material
  uint64_t layout = 0;  // fvf and declaration
  uint64_t shaders = 0;
  uint64_t vertexConstants = 0;
  uint64_t pixelConstants = 0;
};

struct DrawSnapshot {
  SnapshotVersions versions;
  uint32_t renderStates[kRasterRenderStateCount] = {};
  uint32_t stageStates[kRasterStageCount][kTextureStageStateCount] = {};  // by texture-stage-state id
  uint32_t samplerStates[kRasterStageCount][kSamplerStateCount] = {};     // by sampler-state id
  TextureView textures[kRasterStageCount];
  SurfaceView renderTarget;
  SurfaceView depthStencil;
  D3DVIEWPORT9 viewport = {};
  D3DMATRIX world = {};  // row vectors: p' = p * M
  D3DMATRIX view = {};
  D3DMATRIX projection = {};
  D3DLIGHT9 lights[kRasterMaxLights] = {};  // the enabled lights only
  uint32_t lightCount = 0;
  D3DMATERIAL9 material = {};

  // The vertex layout: declaration when declarationCount > 0, else fvf.
  uint32_t fvf = 0;
  D3DVERTEXELEMENT9 declaration[MAXD3DDECLLENGTH] = {};  // without the end element
  uint32_t declarationCount = 0;
  RasterStream streams[kRasterMaxStreams];

  uint32_t primitiveType = 0;
  uint32_t primitiveCount = 0;
  // Non-indexed draws read vertices startVertex on; indexed draws read
  // indexCount-bounded indices from startIndex and add baseVertexIndex.
  uint32_t startVertex = 0;
  const void* indices = nullptr;  // null: not indexed
  uint32_t indexSize = 2;         // 2 or 4 bytes
  uint32_t indexCount = 0;        // indices readable from indices
  uint32_t startIndex = 0;
  int32_t baseVertexIndex = 0;

  const ShaderProgram* vertexShader = nullptr;  // null: fixed function
  const ShaderProgram* pixelShader = nullptr;   // null: texture stages
  const float* vertexConstants = nullptr;       // 256 x 4 floats
  // The vertex constant registers from 0 that may be other than zero: those
  // past it read zero, so a copy of the snapshot need not take them.
  uint32_t vertexConstantsInUse = kMaxVertexShaderConstants;
  const float* pixelConstants = nullptr;        // 8 x 4 floats

  // False sends the draw's pixels down the general shader path even where a
  // path of its own (the combine pass's) would give the same bits: tests
  // compare the two.
  bool screenQuadPaths = true;
};

// Draws one primitive batch. Returns false when the snapshot cannot be drawn
// (no render target, unknown primitive type or layout); nothing is written then.
bool rasterDraw(const DrawSnapshot& draw);

// Queues a draw, drawn in order with the draws queued before it; a small draw
// waits in a batch with others, a large one (and the batch before it) is
// drawn at once. The snapshot is copied, and with userMemory so are stream 0
// and the indices; the buffers and surfaces it views must stay as they are
// until rasterFinish has returned.
void rasterQueueDraw(const DrawSnapshot& draw, bool userMemory);

// Draws every queued draw: before any surface, texture or
// buffer a queued draw may read or write is read, written or freed.
void rasterFinish();

// Clears the viewport (or the given rectangles inside it) of the render target
// (flag 1, colour A8R8G8B8), the depth (flag 2) and the stencil (flag 4).
void rasterClear(const SurfaceView& target, const SurfaceView& depthStencil, const D3DVIEWPORT9& viewport,
                 const D3DRECT* rects, uint32_t rectCount, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil);

// Threads that render tiles: 0 means one per processor the process may run on
// (its affinity, so taskset and container limits hold; the default). Tests and
// the benchmark set 1 to compare; pixels are the same whatever the count.
void rasterSetThreadCount(int count);
int rasterThreadCount();

// The widest lanes the depth-stencil walk and the plain pixel loop may use: 8
// (the default) takes AVX2 (and FMA, for the pixel loop) where the processor
// has it, 4 keeps to SSE2. Tests set 4 to compare; pixels are the same either
// way.
void rasterSetLaneLimit(int lanes);

}  // namespace kro
