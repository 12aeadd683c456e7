// Plants grown from parameter records as scene files might carry them: every
// word raw (NaN, infinite, negative and huge values included), any random
// start, either variant, either mode; then shared, released and released
// again as the World does. Each level stays within its slot and capacity.
//
// Input: lastLevel, shapeValue, childScale, radiusRatio, branchDensity,
// cardSize, segmentBase, maxAngle, lowestBranch, firstCardLevel, scale and
// random start as four bytes each (little-endian), then the variant and mode
// bytes; missing bytes read 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "geometry/tolerances.h"
#include "platform/crt/random.h"
#include "tests/fuzz/geometry/geometry_fuzz_input.h"

namespace {

using geometry_fuzz::Bytes;
using geometry_fuzz::check;

uint32_t word(Bytes& in) {
  uint32_t w = 0;
  for (int k = 0; k < 4; ++k) w |= static_cast<uint32_t>(in.next()) << (8 * k);
  return w;
}

int32_t intWord(Bytes& in) { return static_cast<int32_t>(word(in)); }

float floatWord(Bytes& in) {
  const uint32_t w = word(in);
  float f = 0;
  std::memcpy(&f, &w, sizeof(f));
  return f;
}

// The engine's pool: the generator's values 1,501 to 2,500.
kro::RandomPool& pool() {
  static std::vector<int32_t> values(1000);
  static kro::RandomPool p;
  if (p.values == nullptr) {
    kro::srand(1);
    for (int i = 0; i < 1500; ++i) kro::rand();
    for (int32_t& v : values) v = kro::rand();
    p.values = values.data();
    p.count = 1000;
  }
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  kro::BranchParameters p;
  p.lastLevel = intWord(in);
  p.shapeValue = floatWord(in);
  p.childScale = floatWord(in);
  p.radiusRatio = floatWord(in);
  p.branchDensity = floatWord(in);
  p.cardSize = floatWord(in);
  p.segmentBase = intWord(in);
  p.maxAngle = intWord(in);
  p.lowestBranch = floatWord(in);
  p.firstCardLevel = intWord(in);
  p.random = &pool();
  const float scale = floatWord(in);
  const int32_t randomStart = intWord(in);
  const int32_t variant = in.next() & 1;
  const int32_t mode = in.next() & 1;

  kro::BranchObject plant;
  plant.setMode(mode);
  plant.build(&p, scale, randomStart, variant, kro::Tolerances{}.point);
  check(p.random->cursor >= 0 && p.random->cursor < p.random->count);
  int64_t faces = 0;
  for (int level = 0; level < kro::kBranchLevels; ++level) {
    const kro::MeshObject* const mesh = plant.meshes[level];
    if (mesh == nullptr) continue;
    check(mesh->vertexCount >= 0 && mesh->vertexCount <= 65536);
    check(mesh->faceCount >= 0 && mesh->faceCount <= 100000);
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
      for (const uint32_t v : mesh->faces[f].v) check(v < static_cast<uint32_t>(mesh->vertexCount));
    }
    faces += mesh->faceCount;
  }
  check(plant.meshes[0] != nullptr);
  check(faces == plant.faceTotal);

  kro::BranchObject copy;
  copy.shareMeshesFrom(&p, plant);
  copy.release();
  plant.release();
  copy.releaseSlots();
  plant.releaseSlots();
  return 0;
}
