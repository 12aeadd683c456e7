// Plant records of made scenes.
#include "tools/scene_maker/maker/made_plants.h"

#include <cstdlib>
#include <cstring>

#include "geometry/plants/branch_object.h"
#include "world/world.h"

namespace kro {

namespace {

// The record's words: the last level, nine growth floats, the first card
// level, seven unused floats, then the two value sets.
constexpr int32_t kPlantWords = 28;
// The offsets follow on from one another: 1 + 9 growth floats gives 10, 10 + 1 + 7 unused words
// gives 18, and 18 + 10 values ends at 28, the length of the record.
constexpr int32_t kGrowthWord = 1;
constexpr int32_t kCardLevelWord = 10;
constexpr int32_t kValuesWord = 18;

uint8_t* plantRecord(const PlantDescription& p) {
  // Zeroed first, so the seven unused words go into the record as zeros.
  uint32_t words[kPlantWords]{};
  words[0] = static_cast<uint32_t>(p.lastLevel);
  std::memcpy(&words[kGrowthWord], p.growth, sizeof p.growth);
  words[kCardLevelWord] = static_cast<uint32_t>(p.firstCardLevel);
  std::memcpy(&words[kValuesWord], p.values, sizeof p.values);
  uint8_t* const record = static_cast<uint8_t*>(std::malloc(sizeof words));
  if (record != nullptr) std::memcpy(record, words, sizeof words);
  return record;
}

}  // namespace

bool addPlants(World& w, const SceneDescription& d) {
  // This counts only the description's plants, while the loop appends at branchCount, so the World
  // must come in with no plants.
  if (d.plants.size() > static_cast<size_t>(kMaxWorldObjects)) return false;
  for (const PlantDescription& p : d.plants) {
    uint8_t* const record = plantRecord(p);
    // Tested before branchCount rises, so a failed allocation leaves no counted entry without its
    // record.
    if (record == nullptr) return false;
    const int32_t i = w.branchCount++;
    w.branches[i].fileRecord = record;
    BranchPair& plant = w.branches[i];
    plant.first = new BranchObject();
    plant.second = new BranchObject();
    plant.first->parameters = new BranchParameters();
    for (BranchObject* b : {plant.first, plant.second}) {
      b->position = p.position;
      b->shadowExcluded = p.shadowExcluded;
    }
  }
  return true;
}

}  // namespace kro
