// The clone table: extra copies of objects that scripts place and the frame
// renderer draws while the scene plays, with the built-ins that fill it.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/math/vec.h"
#include "script/script_records.h"

namespace kro {

// What a clone record copies.
enum CloneKind : int32_t {
  kCloneWorldObject = 0,
  kCloneWorldMorph = 1,
  kCloneAddedObject = 2,
  kCloneAddedMorph = 3,
};

struct CloneRecord {
  Vec3 position;
  Vec3 rotation;  // Euler degrees
  int32_t objectIndex;  // -1: the record is unused
  int32_t kind;         // CloneKind
  int32_t key1;
  int32_t key2;
  float t;  // blend between key1 and key2
  int32_t shadow;
  int32_t physicsCopy;  // 1: a physics environment holds a copy of it
};

constexpr int32_t kCloneCount = 1024;
// Every record starts unused.
extern std::array<CloneRecord, kCloneCount> cloneTable;

// Marks every record unused; the scene player does it at each scene load.
void clearCloneTable();
// Record n, or null outside 0..1023.
CloneRecord* cloneRecord(int32_t n);

int32_t resetClones(ScriptVariable* arguments);
int32_t setCloneWO(ScriptVariable* arguments);
// These three answer -1 and leave the record when the object is missing (or,
// for the morphs, has no morph key) or the clone number is outside the table.
int32_t setCloneWOAsMorph(ScriptVariable* arguments);
int32_t setCloneWOAddedAsMorph(ScriptVariable* arguments);
int32_t setCloneWOAsAdditionnal(ScriptVariable* arguments);
int32_t setCloneAnim(ScriptVariable* arguments);
int32_t setClonePosition(ScriptVariable* arguments);
int32_t setCloneRotation(ScriptVariable* arguments);
int32_t setCloneShadow(ScriptVariable* arguments);

}  // namespace kro
