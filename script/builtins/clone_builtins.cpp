/*
 * Applies script calls to cloneTable. The four setCloneWO variants bind a record to an object
 * through useClone, while the other setters change the pose, keys or shadow of a record whether or
 * not it is bound. A clone number outside the table changes nothing.
 */
#include "script/builtins/clone_builtins.h"

#include "geometry/mesh/mesh_object.h"
#include "script/builtins/object_builtins.h"

namespace kro {

// Zeroed records alone would name object 0, so each one gets the unused mark here.
std::array<CloneRecord, kCloneCount> cloneTable = [] {
  std::array<CloneRecord, kCloneCount> table{};
  for (CloneRecord& r : table) r.objectIndex = -1;
  return table;
}();

void clearCloneTable() {
  // Only the mark is reset: position, rotation, keys and blend stay in the record until they are
  // set again.
  for (CloneRecord& r : cloneTable) r.objectIndex = -1;
}

CloneRecord* cloneRecord(int32_t n) { return n >= 0 && n < kCloneCount ? &cloneTable[n] : nullptr; }

namespace {

// Points record clone at object wo of the given kind, its shadow on.
int32_t useClone(const ScriptVariable* arguments, CloneKind kind, bool objectOk) {
  CloneRecord* const r = cloneRecord(arguments[0].intValue);
  if (r == nullptr || !objectOk) return -1;
  r->objectIndex = arguments[1].intValue;
  r->kind = kind;
  r->physicsCopy = 0;
  // Each successful bind turns the shadow on again, so setCloneShadow with 0 has to come after it.
  r->shadow = 1;
  return 0;
}

// A null mesh counts as having no keys, so a missing object is refused too.
bool hasMorphKeys(const MeshObject* m) { return m != nullptr && m->morphKeyCount > 0; }

}  // namespace

int32_t resetClones(ScriptVariable*) {
  clearCloneTable();
  return 0;
}

int32_t setCloneWO(ScriptVariable* arguments) {
  // The result is dropped: unlike its three siblings, this answers 0 even for a refused clone
  // number.
  useClone(arguments, kCloneWorldObject, true);
  return 0;
}

int32_t setCloneWOAsMorph(ScriptVariable* arguments) {
  return useClone(arguments, kCloneWorldMorph, hasMorphKeys(countedWorldObject(arguments[1].intValue)));
}

int32_t setCloneWOAddedAsMorph(ScriptVariable* arguments) {
  return useClone(arguments, kCloneAddedMorph, hasMorphKeys(countedAddedObject(arguments[1].intValue)));
}

int32_t setCloneWOAsAdditionnal(ScriptVariable* arguments) {
  return useClone(arguments, kCloneAddedObject, countedAddedObject(arguments[1].intValue) != nullptr);
}

int32_t setCloneAnim(ScriptVariable* arguments) {
  if (CloneRecord* r = cloneRecord(arguments[0].intValue)) {
    r->key1 = arguments[1].intValue;
    r->key2 = arguments[2].intValue;
    r->t = arguments[3].floatValue;
  }
  return 0;
}

int32_t setClonePosition(ScriptVariable* arguments) {
  if (CloneRecord* r = cloneRecord(arguments[0].intValue)) {
    r->position = Vec3(arguments[1].floatValue, arguments[2].floatValue, arguments[3].floatValue);
  }
  return 0;
}

int32_t setCloneRotation(ScriptVariable* arguments) {
  if (CloneRecord* r = cloneRecord(arguments[0].intValue)) {
    r->rotation = Vec3(arguments[1].floatValue, arguments[2].floatValue, arguments[3].floatValue);
  }
  return 0;
}

int32_t setCloneShadow(ScriptVariable* arguments) {
  if (CloneRecord* r = cloneRecord(arguments[0].intValue)) r->shadow = arguments[1].intValue;
  return 0;
}

}  // namespace kro
