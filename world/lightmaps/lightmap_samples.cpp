// Inputs of the lightmap computation that outlive one object: the random
// sample table of the sun's plant-shadow test and the prepared bounds of the
// plants.
#include <utility>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "platform/crt/random.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr int32_t kLightmapSamplesSampleSide = 128;
constexpr int32_t kSampleOn = 700;
constexpr int kShuffleRounds = 8;
// The plant-shadow box is half as large again as the plant's meshes.
constexpr float kPlantBoxScale = 1.5f;
constexpr float kBoundsStart = 100000.0f;

}  // namespace

void World::buildRandomSampleTable() {
  if (randomTable != nullptr) return;
  int32_t* const t = new int32_t[kLightmapSamplesSampleSide * kLightmapSamplesSampleSide];
  const auto at = [t](int32_t row, int32_t column) -> int32_t& { return t[row * kLightmapSamplesSampleSide + column]; };
  // Later users of rand depend on exactly this many draws in this order:
  // 128² for the fill, then 8 rounds of 2 x 128³ for the swaps.
  for (int32_t y = 0; y < kLightmapSamplesSampleSide; ++y) {
    for (int32_t x = 0; x < kLightmapSamplesSampleSide; ++x) {
      const bool on = kro::rand() % 1000 >= 381 || (x + y) % 2 == 1;
      at(y, x) = on ? kSampleOn : 0;
    }
  }
  for (int round = 0; round < kShuffleRounds; ++round) {
    for (int32_t y = 0; y < kLightmapSamplesSampleSide; ++y) {
      for (int32_t a = 0; a < kLightmapSamplesSampleSide; ++a) {
        for (int32_t b = 0; b < kLightmapSamplesSampleSide; ++b) {
          if (kro::rand() % 1000 > 500) std::swap(at(y, a), at(y, b));
        }
      }
    }
    for (int32_t x = 0; x < kLightmapSamplesSampleSide; ++x) {
      for (int32_t a = 0; a < kLightmapSamplesSampleSide; ++a) {
        for (int32_t b = 0; b < kLightmapSamplesSampleSide; ++b) {
          if (kro::rand() % 1000 > 500) std::swap(at(a, x), at(b, x));
        }
      }
    }
  }
  randomTable = t;
}

void prepareBranchBounds(BranchObject& plant) {
  Vec3 lo(kBoundsStart, kBoundsStart, kBoundsStart);
  Vec3 hi(-kBoundsStart, -kBoundsStart, -kBoundsStart);
  const int32_t lastLevel = plant.parameters != nullptr ? plant.parameters->lastLevel : -1;
  for (int32_t level = 0; level <= lastLevel && level < kBranchLevels; ++level) {
    const MeshObject* const mesh = plant.meshes[level];
    if (mesh == nullptr) continue;
    for (int32_t v = 0; v < mesh->vertexCount; ++v) {
      const Vec3& p = mesh->vertices[v].position;
      const Vec3 q(p.x * kPlantBoxScale + plant.position.x, p.y * kPlantBoxScale + plant.position.y,
                   p.z * kPlantBoxScale + plant.position.z);
      lo.set(q.x < lo.x ? q.x : lo.x, q.y < lo.y ? q.y : lo.y, q.z < lo.z ? q.z : lo.z);
      hi.set(q.x > hi.x ? q.x : hi.x, q.y > hi.y ? q.y : hi.y, q.z > hi.z ? q.z : hi.z);
    }
  }
  plant.preparedMin = lo;
  plant.preparedMax = hi;
  plant.preparedCentre = Vec3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
  plant.prepared = 1;
}

}  // namespace kro
