// The device's draws collected into batches: small draws into one target are
// copied into slots and drawn together when something needs their pixels or
// changes what they read, so their work spreads over the tile pool.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/raster/draw_batch.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/raster/tile_pool.h"

namespace kro {
namespace {

// A draw's snapshot with the constants and user memory it reads held in
// memory of its own.
struct OwnedDraw {
  DrawSnapshot snapshot;
  float vertexConstants[kMaxVertexShaderConstants][4] = {};
  uint32_t vertexConstantsHeld = 0;  // registers past these are zero
  float pixelConstants[kMaxPixelShaderConstants][4] = {};
  std::vector<uint8_t> userVertices;
  std::vector<uint8_t> userIndices;
};

// A block is copied when its version differs from the one `to` holds; a
// version of 0 (unknown) is always copied.
inline bool blockStale(uint64_t have, uint64_t want) { return want == 0 || have != want; }

// Brings `to` up to `from`: the state blocks whose versions moved, the
// constants into to's own arrays, and the geometry. With userMemory, stream 0
// and the indices are user memory the caller may change after the call, so
// they are copied too; other streams and the indices stay views of buffers,
// which cannot change or go before the queue has drawn them.
void copyDraw(const DrawSnapshot& from, OwnedDraw& to, bool userMemory) {
  DrawSnapshot& d = to.snapshot;
  const SnapshotVersions& have = d.versions;
  const SnapshotVersions& want = from.versions;
  if (blockStale(have.renderStates, want.renderStates)) {
    std::memcpy(d.renderStates, from.renderStates, sizeof d.renderStates);
  }
  if (blockStale(have.stages, want.stages)) {
    std::memcpy(d.stageStates, from.stageStates, sizeof d.stageStates);
    std::memcpy(d.samplerStates, from.samplerStates, sizeof d.samplerStates);
  }
  if (blockStale(have.textures, want.textures)) std::copy(std::begin(from.textures), std::end(from.textures), d.textures);
  if (blockStale(have.targets, want.targets)) {
    d.renderTarget = from.renderTarget;
    d.depthStencil = from.depthStencil;
    d.viewport = from.viewport;
  }
  if (blockStale(have.transforms, want.transforms)) {
    d.world = from.world;
    d.view = from.view;
    d.projection = from.projection;
  }
  if (blockStale(have.lights, want.lights)) {
    std::copy(std::begin(from.lights), std::end(from.lights), d.lights);
    d.lightCount = from.lightCount;
    d.material = from.material;
  }
  if (blockStale(have.layout, want.layout)) {
    d.fvf = from.fvf;
    std::copy(std::begin(from.declaration), std::end(from.declaration), d.declaration);
    d.declarationCount = from.declarationCount;
  }
  if (blockStale(have.shaders, want.shaders)) {
    d.vertexShader = from.vertexShader;
    d.pixelShader = from.pixelShader;
  }
  if (from.vertexConstants && blockStale(have.vertexConstants, want.vertexConstants)) {
    // Only the registers in use are copied (most programs read a few dozen of
    // 256); those the slot held beyond them go back to zero.
    const uint32_t inUse = std::min<uint32_t>(from.vertexConstantsInUse, kMaxVertexShaderConstants);
    std::memcpy(to.vertexConstants, from.vertexConstants, sizeof to.vertexConstants[0] * inUse);
    if (to.vertexConstantsHeld > inUse) {
      std::memset(to.vertexConstants[inUse], 0, sizeof to.vertexConstants[0] * (to.vertexConstantsHeld - inUse));
    }
    to.vertexConstantsHeld = inUse;
  }
  if (from.pixelConstants && blockStale(have.pixelConstants, want.pixelConstants)) {
    std::memcpy(to.pixelConstants, from.pixelConstants, sizeof to.pixelConstants);
  }
  d.vertexConstants = from.vertexConstants ? &to.vertexConstants[0][0] : nullptr;
  d.pixelConstants = from.pixelConstants ? &to.pixelConstants[0][0] : nullptr;
  d.vertexConstantsInUse = to.vertexConstantsHeld;
  d.versions = from.versions;

  std::copy(std::begin(from.streams), std::end(from.streams), d.streams);
  d.primitiveType = from.primitiveType;
  d.primitiveCount = from.primitiveCount;
  d.startVertex = from.startVertex;
  d.indices = from.indices;
  d.indexSize = from.indexSize;
  d.indexCount = from.indexCount;
  d.startIndex = from.startIndex;
  d.baseVertexIndex = from.baseVertexIndex;
  if (!userMemory) return;
  const RasterStream& s = from.streams[0];
  to.userVertices.assign(s.data, s.data + (s.data ? s.size : 0));
  d.streams[0].data = to.userVertices.data();
  if (from.indices) {
    const uint8_t* const indices = static_cast<const uint8_t*>(from.indices);
    to.userIndices.assign(indices, indices + static_cast<size_t>(from.indexSize) * from.indexCount);
    d.indices = to.userIndices.data();
  }
}

// Views of the same colour and depth surfaces: draws into them may share a
// batch.
bool sameTargets(const DrawSnapshot& a, const DrawSnapshot& b) {
  const auto same = [](const SurfaceView& x, const SurfaceView& y) {
    return x.bits == y.bits && x.format == y.format && x.width == y.width && x.height == y.height &&
           x.pitch == y.pitch;
  };
  return same(a.renderTarget, b.renderTarget) && same(a.depthStencil, b.depthStencil);
}

// Whether the draw samples the colour or depth surface it draws into.
bool readsItsTargets(const DrawSnapshot& d) {
  for (const TextureView& t : d.textures) {
    for (uint32_t l = 0; l < t.levelCount && l < kRasterMaxMipLevels; ++l) {
      const uint8_t* const bits = t.levels[l].bits;
      if (bits != nullptr && (bits == d.renderTarget.bits || bits == d.depthStencil.bits)) return true;
    }
  }
  return false;
}

// Draws collected into a batch until something needs what they draw (or
// changes what they read): a lock, a clear, a present, a release, another
// target, or a full batch. The snapshots are copied into slots whose
// addresses stay the same, so the set-ups the rasteriser keeps by snapshot
// and versions hold from batch to batch.
class DrawBatch {
 public:
  DrawBatch() : slots_(new OwnedDraw[kSlots]) {
    // The pool and the rasteriser's own state are made first, so they outlive
    // the batch at exit, when it is drawn a last time.
    (void)tilePoolThreads();
    (void)rasterDraw(DrawSnapshot{});
    const DrawSnapshot* none[1] = {&slots_[0].snapshot};
    rasterDrawBatch(none, 0);
    for (size_t i = 0; i < kSlots; ++i) pointers_[i] = &slots_[i].snapshot;
  }

  ~DrawBatch() { finish(); }

  void submit(const DrawSnapshot& draw, bool userMemory) {
    if (!rasterBatchFits(draw) || readsItsTargets(draw)) {
      finish();
      rasterDraw(draw);
      return;
    }
    if (count_ > 0 && !sameTargets(slots_[0].snapshot, draw)) finish();
    copyDraw(draw, slots_[count_], userMemory);
    if (++count_ == kSlots) finish();
  }

  void finish() {
    if (count_ == 0) return;
    const size_t count = count_;
    count_ = 0;
    // A draw alone spreads its own work over the pool.
    if (count == 1) {
      rasterDraw(*pointers_[0]);
    } else {
      rasterDrawBatch(pointers_, count);
    }
  }

 private:
  static constexpr size_t kSlots = 512;

  std::unique_ptr<OwnedDraw[]> slots_;
  const DrawSnapshot* pointers_[kSlots];
  size_t count_ = 0;
};

DrawBatch& drawBatch() {
  static DrawBatch b;
  return b;
}

}  // namespace

void rasterQueueDraw(const DrawSnapshot& draw, bool userMemory) { drawBatch().submit(draw, userMemory); }
void rasterFinish() { drawBatch().finish(); }

}  // namespace kro
