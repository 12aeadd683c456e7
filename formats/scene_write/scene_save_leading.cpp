// The sections of a written scene file before the object groups: the text,
// blob, script and per-object byte table, the animation block, the scene
// parameters, the light block and the plant block.
#include <cstring>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_write/scene_save_writer.h"
#include "geometry/plants/branch_object.h"
#include "world/world.h"

namespace kro {

namespace {

// Assembles the sections that stand before the object groups. Each function takes its values from
// the World behind the SceneWriter, puts them into the writer's out, and hands that to the file at
// its end: the plant block as one packed block, the others raw. The World's header decides which
// optional parts appear. A value outside the checked limits goes through fail(), so a block
// refused by such a check is not emitted.
constexpr int32_t kSceneSaveLeadingMaxAnimationKeys = 2048;
constexpr int32_t kSceneSaveLeadingPlantWords = 28;
// Counted in 4-byte words from the start of the record, so this one covers bytes 40 to 43. An
// integer 3 there is written as 3.0f.
constexpr int32_t kPlantLevelWord = 10;  // an integer, stored as the float of equal value
constexpr uint8_t kMarkerPresent = 0;    // the reader takes the value
constexpr uint8_t kSceneSaveLeadingMarkerTake = 1;       // the reader keeps the scene value
constexpr int32_t kSceneSaveLeadingReservedWords = 5;
// The reader refuses colours beyond this (or not numbers): they would make
// the byte conversions of colours undefined.
constexpr float kSceneSaveLeadingColourLimit = 256.0f;

// Copies exactly four bytes: a three-letter tag goes out with its terminating zero, and a shorter
// text would be read past its end.
void tag(SceneWriter& s, const char* text) { s.out.writeBytes(text, 4); }

// A NaN fails both comparisons and so counts as unusable without a separate test.
bool savedColourUsable(float c) { return c >= -kSceneSaveLeadingColourLimit && c <= kSceneSaveLeadingColourLimit; }

}  // namespace

bool writeLeadingBlocks(SceneWriter& s) {
  const World& w = s.world;
  const SceneFileHeader& h = w.header;
  if (h.sceneTextPresent != 0) s.out.writeBytes(w.sceneText, kSceneTextBytes);
  if (h.blobPresent != 0) {
    // The blob carries its size in front because it varies; the scene text and script text have
    // fixed lengths and go without one.
    s.out.writeU32(w.blobSize);
    s.out.writeBytes(w.blob, w.blobSize);
  }
  if (h.scriptVersion == 3) {
    s.out.writeBytes(w.scriptText, kScriptTextBytes);
    for (const int32_t word : w.scriptParams) s.out.putU32(word);
  }
  if (h.layerFlagsPresent == 1) {
    // The table follows the whole w.objects container, one byte per element, and does not consult
    // objectCount.
    for (const WorldObject& object : w.objects) s.out.writeBytes(&object.bumpMapped, 1);
  }
  return s.emitRaw();
}

bool writeAnimationBlock(SceneWriter& s) {
  const World& w = s.world;
  if (w.header.animationVersion == 0) return true;
  const SceneAnimation& a = *w.animBlock;
  // The tracks hold both end points, so NBFRAMES 100 means 101 keys. The sum is made in 64 bits so
  // that a huge frame count cannot overflow before the range check; 2047 is the largest count that
  // passes, and -1 gives 0 keys and fails.
  const int64_t keys = static_cast<int64_t>(a.NBFRAMES) + 1;
  // The reader refuses more keys than its tables hold; tracks shorter than
  // the frame count have nothing to write.
  if (keys < 1 || keys > kSceneSaveLeadingMaxAnimationKeys || keys > a.trackKeys) return s.fail();
  tag(s, "ANM");
  s.out.putU32(a.enabled);
  s.out.putU32(a.KEY);
  s.out.writeU32(a.animationWord);
  s.out.putU32(a.NBFRAMES);
  s.out.putU32(a.SPEED);
  s.out.writeBytes(a.animationBytes, kAnimationBytes);
  tag(s, "XXX");
  s.out.putU32(w.objectCount);
  s.out.putU32(w.addedCount);
  s.vec3(a.startPosition);
  s.vec3(a.startTarget);
  s.vec3(a.startTargetOffset);
  s.f32(a.startDistance);
  // The four camera tracks are interleaved key by key, whereas the object tracks below run through
  // all keys of one object before the next.
  for (int64_t k = 0; k < keys; ++k) {
    s.vec3(a.positionTrack[k]);
    s.vec3(a.targetTrack[k]);
    s.vec3(a.targetOffsetTrack[k]);
    s.f32(a.distanceTrack[k]);
  }
  for (int32_t i = 0; i < w.objectCount; ++i) {
    s.vec3(a.objectStartPositions[i]);
    s.vec3(a.objectStartRotations[i]);
    for (int64_t k = 0; k < keys; ++k) {
      s.vec3(a.objectPositionTracks[i][k]);
      s.vec3(a.objectRotationTracks[i][k]);
    }
  }
  // Added objects carry an orientation per key on top of position and rotation, written w first.
  for (int32_t i = 0; i < w.addedCount; ++i) {
    s.vec3(a.addedStartPositions[i]);
    s.vec3(a.addedStartRotations[i]);
    for (int64_t k = 0; k < keys; ++k) {
      s.vec3(a.addedPositionTracks[i][k]);
      s.vec3(a.addedRotationTracks[i][k]);
      const Quaternion& q = a.addedOrientationTracks[i][k];
      s.f32(q.w);
      s.f32(q.x);
      s.f32(q.y);
      s.f32(q.z);
    }
  }
  tag(s, "END");
  return s.emitRaw();
}

bool writeSceneParameters(SceneWriter& s) {
  const World& w = s.world;
  s.out.putU32(w.focusIndex);
  s.out.putU32(w.carriedCameraValue);
  s.out.putU32(w.lightingEnabled);
  s.out.putU32(w.carriedSceneValues[0]);
  s.out.putU32(w.carriedSceneValues[1]);
  // Each marker byte stands directly before the value it governs. The value is written whatever
  // the marker says, so the block's layout does not change.
  s.out.writeU8(kMarkerPresent);
  s.out.putU32(w.orbitAngleX);
  s.out.writeU8(kMarkerPresent);
  s.out.putU32(w.orbitAngleY);
  s.out.writeU8(kMarkerPresent);
  s.f32(w.orbitDistance);
  // This one marker stands before two words, unlike the three above.
  s.out.writeU8(kSceneSaveLeadingMarkerTake);
  s.out.writeU32(w.sceneValueA);
  s.out.writeU32(w.sceneValueB);
  for (int32_t k = 0; k < kSceneSaveLeadingReservedWords; ++k) s.out.putU32(-1);
  return s.emitRaw();
}

bool writeLightBlock(SceneWriter& s) {
  const World& w = s.world;
  const float colours[8] = {w.ambientColour.x, w.ambientColour.y, w.ambientColour.z, w.ambientColour.w,
                            w.sunColour[0],    w.sunColour[1],    w.sunColour[2],    w.sunColour[3]};
  // All eight components are checked, the fourth of each colour included, and the first unusable
  // one ends the save.
  for (const float c : colours) {
    if (!savedColourUsable(c)) return s.fail();
    s.f32(c);
  }
  for (const float v : w.sceneVector) s.f32(v);
  s.vec3(w.sunDirection);
  return s.emitRaw();
}

bool writePlantBlock(SceneWriter& s) {
  const World& w = s.world;
  if (w.branchCount > kMaxWorldObjects) return s.fail();
  s.out.putU32(w.branchCount);
  for (int32_t i = 0; i < w.branchCount; ++i) {
    const uint8_t* const record = w.branches[i].fileRecord;
    const BranchObject* const plant = w.branches[i].first;
    if (record == nullptr || plant == nullptr) return s.fail();
    for (int32_t k = 0; k < kSceneSaveLeadingPlantWords; ++k) {
      int32_t word = 0;
      // The record is a plain byte pointer, so each word is copied out instead of being read
      // through an int32_t pointer, which could be misaligned. The 28 words take up 112 bytes.
      std::memcpy(&word, record + 4 * k, 4);
      if (k == kPlantLevelWord) {
        s.f32(static_cast<float>(word));
      } else {
        s.out.putU32(word);
      }
    }
    s.vec3(plant->position);
    s.out.writeU32(plant->shadowExcluded);
  }
  return s.emitPacked();
}

}  // namespace kro
