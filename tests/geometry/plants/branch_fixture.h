// Plant parameters and a pool of the geometry tests' own, filled as the
// engine fills its pool at start-up.
#pragma once

#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "platform/crt/random.h"

namespace kro {

// The engine's pool: the generator's values 1,501 to 2,500 from its start.
class TestPool {
 public:
  TestPool() : values(1000) {
    kro::srand(1);
    for (int i = 0; i < 1500; ++i) kro::rand();
    for (int32_t& v : values) v = kro::rand();
    pool.values = values.data();
    pool.count = static_cast<int32_t>(values.size());
    kro::srand(1);
  }
  std::vector<int32_t> values;
  RandomPool pool;
};

// The parameters of the plants the tests grow unless they say otherwise.
inline BranchParameters plainParameters(RandomPool* pool) {
  BranchParameters p;
  p.lastLevel = 1;
  p.shapeValue = 0.0f;
  p.childScale = 0.5f;
  p.radiusRatio = 0.1f;
  p.branchDensity = 0.0f;
  p.cardSize = 1.0f;
  p.segmentBase = 8;
  p.maxAngle = 30;
  p.lowestBranch = 0.5f;
  p.random = pool;
  p.firstCardLevel = 1;
  return p;
}

inline int32_t levelVertices(const BranchObject& b, int level) {
  return b.meshes[level] == nullptr ? -1 : b.meshes[level]->vertexCount;
}
inline int32_t levelFaces(const BranchObject& b, int level) {
  return b.meshes[level] == nullptr ? -1 : b.meshes[level]->faceCount;
}

// How many values of kro::rand were taken since srand(1): the place in the
// sequence of the value it gives next.
inline int randValuesUsedSinceSeed() {
  const int next = kro::rand();
  kro::srand(1);
  for (int used = 0; used < 1000; ++used) {
    if (kro::rand() == next) return used;
  }
  return -1;
}

}  // namespace kro
