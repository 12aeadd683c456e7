// The plant block of a scene file: each entry's 28-word record, its grown
// BranchObject pair, and the sharing of meshes between plants that grow alike.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/byte_values.h"
#include "formats/scene_read/scene_reader_sections.h"
#include "foundation/math/float_to_int.h"
#include "foundation/notices.h"
#include "geometry/plants/branch_object.h"
#include "geometry/plants/random_pool.h"
#include "world/world.h"

namespace kro {

namespace {

// Turns the packed plant block into BranchObject pairs in the World's branch table. readPlantBlock
// checks the entry count against the block and the table limit, then takes entries one at a time:
// readEntry brings the three file layouts to one 28-word record, and makePlant keeps a copy of it,
// builds the parameters and either shares the meshes of a matching plant or grows new ones. One
// growth budget runs through the whole block, and passing it refuses the file.
constexpr int32_t kScenePlantsPlantWords = 28;
constexpr int32_t kScaleWord = 9;
constexpr int32_t kLevelWordCopy = 10;  // versions 1 and 2: word 0 again
// An entry is its stored words, the 12-byte position and, from version 2, the 4-byte shadow word:
// 20 x 4 + 12 = 92, then 96, and 28 x 4 + 12 + 4 = 128. The count check relies on these matching
// what readEntry consumes.
constexpr uint32_t kVersion1EntryBytes = 92;
constexpr uint32_t kVersion2EntryBytes = 96;
constexpr uint32_t kVersion3EntryBytes = 128;
constexpr int32_t kFirstValueWord = 18;
constexpr int32_t kSecondValueWord = 23;

struct PlantEntry {
  uint32_t words[kScenePlantsPlantWords];
  Vec3 position;
  uint32_t shadowExcluded;
};

PlantEntry readEntry(ByteStreamReader& s, uint8_t version) {
  PlantEntry e{};
  if (version == 3) {
    for (uint32_t& word : e.words) word = s.readU32();
    // Version 3 stores this word as a float, so 3.0 becomes the integer 3 that makeParameters
    // expects; the other versions copy word 0, which is an integer already.
    e.words[kLevelWordCopy] = static_cast<uint32_t>(truncateFloatToInt(floatOfBits(e.words[kLevelWordCopy])));
  } else {
    for (int32_t k = 0; k <= kScaleWord; ++k) e.words[k] = s.readU32();
    // Words 11 to 17 are not in these layouts and stay 0 from the initialiser, which makes the
    // extra parameters 0.0.
    for (int32_t k = kFirstValueWord; k < kScenePlantsPlantWords; ++k) e.words[k] = s.readU32();
    e.words[kLevelWordCopy] = e.words[0];
  }
  e.position = s.readVec3();
  if (version >= 2) e.shadowExcluded = s.readU32();
  return e;
}

BranchParameters* makeParameters(const uint32_t* words) {
  BranchParameters* p = new BranchParameters();
  p->lastLevel = static_cast<int32_t>(words[0]);
  p->shapeValue = floatOfBits(words[1]);
  p->childScale = floatOfBits(words[2]);
  p->radiusRatio = floatOfBits(words[3]);
  p->branchDensity = floatOfBits(words[4]);
  p->cardSize = floatOfBits(words[5]);
  p->segmentBase = truncateFloatToInt(floatOfBits(words[6]));
  p->maxAngle = truncateFloatToInt(floatOfBits(words[7]));
  p->lowestBranch = floatOfBits(words[8]);
  p->random = &randomPool;
  p->firstCardLevel = static_cast<int32_t>(words[kLevelWordCopy]);
  for (int32_t k = 0; k < 7; ++k) p->extra[k] = floatOfBits(words[11 + k]);
  return p;
}

// The scale is not among the fields makeParameters fills, so the sharing test takes it from the
// kept record, at byte 36.
float scaleOf(const uint8_t* record) { return f32At(record + 4 * kScaleWord); }

// Plant i from its entry; e is the entry's place in this block, which bounds
// the plants it may share with. The geometry it grows is taken from budget.
void makePlant(World& w, int32_t i, int32_t e, const PlantEntry& entry, uint8_t version,
               BranchGrowthBudget& budget) {
  uint8_t* const record = static_cast<uint8_t*>(std::calloc(kScenePlantsPlantWords, 4));
  // Without memory for the record the plant is still made, but the search below passes over it as
  // a mesh source.
  if (record != nullptr) std::memcpy(record, entry.words, sizeof entry.words);
  w.branches[i].fileRecord = record;
  BranchParameters* const parameters = makeParameters(entry.words);
  BranchPair& plant = w.branches[i];
  plant.first = new BranchObject();
  plant.second = new BranchObject();
  plant.first->parameters = parameters;  // owned by the pair from here on
  BranchObject* const pair[2] = {plant.first, plant.second};
  for (BranchObject* b : pair) {
    b->renderer = w.renderer;
    if (version >= 2) b->shadowExcluded = entry.shadowExcluded;
    if (w.sceneBspMode == 1) b->setMode(1);
  }
  const float scale = floatOfBits(entry.words[kScaleWord]);
  int32_t match = -1;
  // The loop does not stop at a hit, so the last matching plant is the one shared from.
  for (int32_t j = 0; j < e; ++j) {
    const BranchPair& other = w.branches[j];
    if (other.first == nullptr || other.first->parameters == nullptr || w.branches[j].fileRecord == nullptr) continue;
    if (sameBranchParameters(*parameters, scale, *other.first->parameters, scaleOf(w.branches[j].fileRecord))) match = j;
  }
  if (match >= 0) {
    plant.first->shareMeshesFrom(parameters, *w.branches[match].first);
    plant.second->shareMeshesFrom(parameters, *w.branches[match].second);
  } else {
    plant.first->build(parameters, scale, 0, 0, w.tolerances.point, &budget);
    // Once the first object has passed the budget the second is not grown, and readPlantBlock
    // refuses the file.
    if (!budget.passed) plant.second->build(parameters, scale, 0, 1, w.tolerances.point, &budget);
  }
  for (BranchObject* b : pair) {
    b->setValuesA(entry.words + kFirstValueWord);
    b->setValuesB(entry.words + kSecondValueWord);
    b->position = entry.position;
  }
}

}  // namespace

bool readPlantBlock(World& w, SceneInput& in) {
  const uint8_t version = w.header.branchVersion;
  if (version < 1 || version > 3) return true;
  if (!in.block()) return false;
  ByteStreamReader& s = in.stream;
  // An empty block holds no plants.
  const uint32_t count = s.size == 0 ? 0 : s.readU32();
  const uint32_t entryBytes =
      version == 1 ? kVersion1EntryBytes : version == 2 ? kVersion2EntryBytes : kVersion3EntryBytes;
  // Versions 1 and 2 fill the table from 0; version 3 appends to what an
  // appending load keeps. Plants a version-1 or 2 block would overwrite go
  // first.
  if (version < 3 || w.appendLoad == 0) w.releasePlants();
  const int64_t first = w.branchCount;
  // The sum is 64-bit, so a huge count cannot wrap below the limit: 2040 plants held and 9 new
  // ones make 2049 and are refused.
  if (s.failed || !s.holds(count, entryBytes) || first + count > kMaxSceneRecords) return in.refuse();
  BranchGrowthBudget budget;
  budget.bytesLeft = kScenePlantGeometryBytes;
  for (uint32_t e = 0; e < count; ++e) {
    const PlantEntry entry = readEntry(s, version);
    if (s.failed) return in.refuse();
    const int32_t i = static_cast<int32_t>(first + e);
    makePlant(w, i, static_cast<int32_t>(e), entry, version, budget);
    // Counted before the budget test, so a half-grown plant is within the World's count when the
    // load is refused.
    w.branchCount = i + 1;
    if (budget.passed) {
      char outcome[128];
      std::snprintf(outcome, sizeof outcome, "plants pass the plant budget of %d MB of vertices and faces",
                    static_cast<int>(kScenePlantGeometryBytes >> 20));
      dataNotice(w.leftOutNotices.scene(), outcome);
      return in.refuse();
    }
  }
  s.release();
  return true;
}

}  // namespace kro
