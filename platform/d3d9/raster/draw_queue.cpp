// The draw queue: the device's draws copied into a ring of slots and drawn in
// order by one drawing thread, which hands each draw's phases to the tile
// pool as a direct rasterDraw call would. The calling thread goes on with
// the scene while earlier draws are drawn.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/raster/spin_wait.h"
#include "platform/d3d9/raster/tile_pool.h"

namespace kro {
namespace {

// A draw's snapshot with the constants and user memory it reads held in
// memory of its own.
struct OwnedDraw {
  DrawSnapshot snapshot;
  float vertexConstants[kMaxVertexShaderConstants][4] = {};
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
    std::memcpy(to.vertexConstants, from.vertexConstants, sizeof to.vertexConstants);
  }
  if (from.pixelConstants && blockStale(have.pixelConstants, want.pixelConstants)) {
    std::memcpy(to.pixelConstants, from.pixelConstants, sizeof to.pixelConstants);
  }
  d.vertexConstants = from.vertexConstants ? &to.vertexConstants[0][0] : nullptr;
  d.pixelConstants = from.pixelConstants ? &to.pixelConstants[0][0] : nullptr;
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

// How long the drawing thread looks for a draw, and the caller for the end
// of the draws it waits for, before sleeping: a little more than the gap
// between two draws of a frame of small draws.
constexpr std::chrono::microseconds kQueueSpin{100};

// One caller (the thread that draws through devices) puts draws in, the
// drawing thread takes them out in order. queued_ and drawn_ count draws;
// slot n % kSlots holds draw n while drawn_ <= n < queued_. Sleeping pairs a
// flag with the counter the other side moves, all sequentially consistent,
// as in the tile pool: each side sets its flag before its last look, and
// the other looks at the flag after moving its counter.
class DrawQueue {
 public:
  DrawQueue() {
    // The pool and the rasteriser's own state are made first, so they outlive
    // the drawing thread at exit: a snapshot of nothing draws nothing.
    (void)tilePoolThreads();
    (void)rasterDraw(DrawSnapshot{});
  }

  ~DrawQueue() {
    finish();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true);
    }
    ready_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void submit(const DrawSnapshot& draw, bool userMemory) {
    if (tilePoolThreads() <= 1) {
      // One thread draws everything in the caller, in order.
      finish();
      rasterDraw(draw);
      return;
    }
    if (!thread_.joinable()) {
      slots_.reset(new OwnedDraw[kSlots]);
      thread_ = std::thread([this] { drawLoop(); });
    }
    const uint64_t n = queued_.load();
    waitFor([&] { return n - drawn_.load() < kSlots; });
    copyDraw(draw, slots_[n % kSlots], userMemory);
    queued_.store(n + 1);
    if (drawerSleeping_.load()) {
      { std::lock_guard<std::mutex> lock(mutex_); }
      ready_.notify_one();
    }
  }

  void finish() {
    const uint64_t n = queued_.load();
    if (drawn_.load() != n) waitFor([&] { return drawn_.load() == n; });
  }

 private:
  static constexpr uint64_t kSlots = 64;

  // The caller waits until done() holds.
  template <typename Done>
  void waitFor(Done done) {
    if (spinUntil(kQueueSpin, done)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    callerWaiting_.store(true);
    drawnCv_.wait(lock, done);
    callerWaiting_.store(false);
  }

  void drawLoop() {
    uint64_t n = 0;
    for (;;) {
      const auto ready = [&] { return stop_.load() || queued_.load() != n; };
      if (!spinUntil(kQueueSpin, ready)) {
        std::unique_lock<std::mutex> lock(mutex_);
        drawerSleeping_.store(true);
        ready_.wait(lock, ready);
        drawerSleeping_.store(false);
      }
      if (queued_.load() == n) return;  // stopped with nothing left
      // Drawn from one snapshot whose address stays the same, so the set-ups
      // the rasteriser keeps by snapshot and versions hold from draw to draw.
      copyDraw(slots_[n % kSlots].snapshot, current_, false);
      rasterDraw(current_.snapshot);
      drawn_.store(++n);
      if (callerWaiting_.load()) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        drawnCv_.notify_one();
      }
    }
  }

  std::unique_ptr<OwnedDraw[]> slots_;
  OwnedDraw current_;  // the drawing thread's
  std::thread thread_;
  std::mutex mutex_;  // sleeping and waking only
  std::condition_variable ready_;
  std::condition_variable drawnCv_;
  std::atomic<uint64_t> queued_{0};
  std::atomic<uint64_t> drawn_{0};
  std::atomic<bool> drawerSleeping_{false};
  std::atomic<bool> callerWaiting_{false};
  std::atomic<bool> stop_{false};
};

DrawQueue& drawQueue() {
  static DrawQueue q;
  return q;
}

}  // namespace

void rasterQueueDraw(const DrawSnapshot& draw, bool userMemory) { drawQueue().submit(draw, userMemory); }
void rasterFinish() { drawQueue().finish(); }

}  // namespace kro
