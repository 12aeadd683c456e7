// The scene player's per-frame playback step on a full World: 2,048 world
// objects and 2,048 added objects, every one animated over 100 keys (positions,
// Euler rotations and, for the added objects, a slerped orientation and the
// stored matrix), the camera on its key path. Goal: at most 1 ms per frame on
// one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "bench/summary/summary_collector.h"
#include "demo/scene_player.h"
#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/scene_state.h"
#include "world/world.h"

namespace {

using namespace kro;

constexpr int32_t kObjects = 2048;
constexpr int32_t kKeys = 100;

void fillWorld() {
  for (int32_t k = 0; k < kObjects; ++k) {
    world.objects[k].mesh = new MeshObject();
    world.addedObjects[k].mesh = new MeshObject();
    world.objects[k].animated = 1;
    world.addedObjects[k].animated = 1;
  }
  world.objectCount = kObjects;
  world.addedCount = kObjects;
  SceneAnimation& a = sceneAnimation;
  if (!allocateAnimationTracks(a, kKeys)) return;
  a.enabled = 1;
  for (int32_t key = 0; key < kKeys; ++key) {
    const float t = static_cast<float>(key);
    a.positionTrack[key] = Vec3(t, 0, 0);
    a.targetTrack[key] = Vec3(0, t, 0);
    a.distanceTrack[key] = t;
    for (int32_t k = 0; k < kObjects; ++k) {
      const float s = static_cast<float>(k) * 0.01f;
      a.objectPositionTracks[k][key] = Vec3(t, s, -t);
      a.objectRotationTracks[k][key] = Vec3(t * 3.0f, s, 0);
      a.addedPositionTracks[k][key] = Vec3(s, t, t);
      a.addedRotationTracks[k][key] = Vec3(0, t * 2.0f, s);
      const float half = 0.01f * t + s;
      a.addedOrientationTracks[k][key] = Quaternion(std::cos(half), std::sin(half), 0, 0);
    }
  }
  scriptHostInts[kHostNbFrames] = kKeys - 1;
  scriptHostInts[kHostSpeed] = 170;  // a key every six frames or so
  scriptTimeDt = 1.0f;
  sceneSwitch(kSwitchSingle) = 0;
  scenePlaying = 1;
  scriptCompiled = 0;
}

void emptyWorld() {
  for (int32_t k = 0; k < kObjects; ++k) {
    delete world.objects[k].mesh;
    delete world.addedObjects[k].mesh;
    world.objects[k].mesh = nullptr;
    world.addedObjects[k].mesh = nullptr;
  }
  world.objectCount = 0;
  world.addedCount = 0;
  releaseAnimationTracks(sceneAnimation);
}

void playbackFrame(benchmark::State& state) {
  fillWorld();
  if (sceneAnimation.trackKeys != kKeys) {
    state.SkipWithError("no memory for the tracks");
    return;
  }
  for (auto _ : state) {
    updateScenePlayback();
    benchmark::DoNotOptimize(world.addedObjects[kObjects - 1].mesh->worldMatrix);
  }
  emptyWorld();
}
BENCHMARK(playbackFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("playback_frame_4096_objects: %.3f ms (goal 1 ms, one core)\n",
              collector.cpuSeconds("playbackFrame") * 1e3);
  return collector.errorCount() == 0 ? 0 : 1;
}
