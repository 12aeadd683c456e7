// Plant builds: 20 distinct plants of about 5,000 faces each, grown into their
// level meshes and drawables on the software device, the shared effects made
// beforehand as by the scene's first plant. Goal: under 10 ms per plant on one
// core. Prints the time and the bytes allocated per plant.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "geometry/plants/branch_object.h"
#include "geometry/plants/plant_effects.h"
#include "geometry/tolerances.h"
#include "platform/crt/random.h"
#include "render/renderer.h"
#include "tests/physics/collision/allocation_counter.h"

namespace {

constexpr int kPlants = 20;

struct Scene {
  std::unique_ptr<kro::Renderer> renderer = std::make_unique<kro::Renderer>();
  std::vector<int32_t> values = std::vector<int32_t>(1000);
  kro::RandomPool pool;
  std::vector<kro::BranchParameters> parameters = std::vector<kro::BranchParameters>(kPlants);
  bool ready = false;
};

// The generator's values 1,501 to 2,500, as the engine's pool holds them.
void fillPool(Scene& scene) {
  kro::srand(1);
  for (int i = 0; i < 1500; ++i) kro::rand();
  for (int32_t& v : scene.values) v = kro::rand();
  scene.pool.values = scene.values.data();
  scene.pool.count = 1000;
}

constexpr int32_t kTargetFaces = 5000;

// Twenty plants, none like another (each its own angles and child scale),
// each with the levels, children per segment, tube segments and first card
// level that bring its variant closest to kTargetFaces.
kro::BranchParameters plantParameters(int i, kro::RandomPool* pool) {
  kro::BranchParameters p;
  p.childScale = 0.55f + 0.01f * static_cast<float>(i);
  p.radiusRatio = 0.06f;
  p.cardSize = 0.2f;
  p.maxAngle = 25 + i;
  p.lowestBranch = 0.4f;
  p.random = pool;
  kro::BranchParameters best = p;
  int32_t bestMiss = INT32_MAX;
  for (int32_t lastLevel = 4; lastLevel <= 6; ++lastLevel) {
    for (int32_t segmentBase = 6; segmentBase <= 16; segmentBase += 2) {
      for (int32_t cardLevels = 1; cardLevels <= 2; ++cardLevels) {
        // Faces grow with the children per segment: stop once past twice the goal.
        for (int children = 2; children <= 11; ++children) {
          p.lastLevel = lastLevel;
          p.branchDensity = 0.2f * static_cast<float>(children - 1) + 0.01f;
          p.segmentBase = segmentBase;
          p.firstCardLevel = lastLevel - cardLevels;
          kro::BranchObject trial;
          trial.build(&p, 1.0f, 0, i % 2, kro::Tolerances{}.point);
          const int32_t faces = trial.faceTotal;
          trial.releaseSlots();
          if (std::abs(faces - kTargetFaces) < bestMiss) {
            bestMiss = std::abs(faces - kTargetFaces);
            best = p;
          }
          if (faces > 2 * kTargetFaces) break;
        }
      }
    }
  }
  return best;
}

Scene& scene() {
  static Scene s;
  if (s.ready) return s;
  fillPool(s);
  for (int i = 0; i < kPlants; ++i) s.parameters[i] = plantParameters(i, &s.pool);
  if (s.renderer->createFullscreenDevice(1024, 768, 3) != 1) std::fprintf(stderr, "plants: no device\n");
  kro::createPlantEffects(s.renderer.get());
  s.ready = true;
  return s;
}

struct Figures {
  int64_t faces = 0;
  int32_t fewestFaces = 0;
  int32_t mostFaces = 0;
  long long bytes = 0;
};
Figures lastRound;

void plantBuild(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    const long long bytesBefore = allocation_counter::allocatedBytes;
    Figures round;
    for (int i = 0; i < kPlants; ++i) {
      kro::BranchObject plant;
      plant.renderer = s.renderer.get();
      plant.build(&s.parameters[i], 1.0f, 0, i % 2, kro::Tolerances{}.point);
      round.faces += plant.faceTotal;
      round.fewestFaces = i == 0 ? plant.faceTotal : std::min(round.fewestFaces, plant.faceTotal);
      round.mostFaces = std::max(round.mostFaces, plant.faceTotal);
      plant.releaseSlots();
    }
    round.bytes = allocation_counter::allocatedBytes - bytesBefore;
    lastRound = round;
  }
}
BENCHMARK(plantBuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double seconds = collector.realSeconds("plantBuild");
  const double perPlant = seconds / kPlants;
  std::printf("plant_build: %.3f ms per plant (%d plants, %lld faces on average, %d to %d)\n", perPlant * 1e3,
              kPlants, static_cast<long long>(lastRound.faces / kPlants), lastRound.fewestFaces, lastRound.mostFaces);
  std::printf("plant_build_allocated: %lld bytes per plant\n", lastRound.bytes / kPlants);
  std::printf("plant_build_under_10_ms: %s\n", perPlant < 0.010 ? "yes" : "no");
  return collector.errorCount() == 0 ? 0 : 1;
}
