// The particle built-ins: the slot table and the handlers of the petals rows.
#include "script/builtins/petals_builtins.h"

#include "script/builtins/confined_names.h"
#include "world/particles/petals.h"

namespace kro {

// The table owns its systems: store deletes the old entry on replacement, so a pointer taken from
// a slot must not be kept across petalsInit, petalsKill or a create call.
Petals* petalsSlots[kPetalsSlotCount] = {};
// Until world is set here, petalsCreateFurOrGrass does nothing.
PetalsHost petalsHost = {nullptr, nullptr};

namespace {

bool validSlot(int32_t n) { return n >= 0 && n < kPetalsSlotCount; }

// The system in slot n, null for an empty slot or a number outside the table.
Petals* systemAt(int32_t n) { return validSlot(n) ? petalsSlots[n] : nullptr; }

// Puts a new system in slot n, releasing the one it held.
void store(int32_t n, Petals* system) {
  // n must already have passed validSlot. Handing in the system the slot already holds would
  // delete it and leave the slot pointing at freed memory.
  delete petalsSlots[n];
  petalsSlots[n] = system;
}

int32_t argInt(const ScriptVariable* a, int k) { return a[k].intValue; }
float argFloat(const ScriptVariable* a, int k) { return a[k].floatValue; }

}  // namespace

int32_t petalsInit(ScriptVariable* a) {
  const int32_t cnt = argInt(a, 0);
  const int32_t capacity = argInt(a, 1);
  // A refused request returns -1 and leaves the slot's present system in place. A capacity of 0 is
  // accepted.
  if (!validSlot(cnt) || capacity < 0 || capacity > kMaxPetalsCapacity) return -1;
  store(cnt, new Petals(petalsHost.renderer, capacity));
  return cnt;
}

int32_t petalsKill(ScriptVariable* a) {
  const int32_t nt = argInt(a, 0);
  // Storing null deletes the system and leaves the slot empty for a later petalsInit.
  if (systemAt(nt) != nullptr) store(nt, nullptr);
  return 0;
}

// With no system in the slot this does nothing and still returns 0, so the script cannot tell from
// the result whether anything was added.
int32_t petalsAddFire(ScriptVariable* a) {
  Petals* const p = systemAt(argInt(a, 0));
  if (p != nullptr) {
    p->addFire(argFloat(a, 1), argFloat(a, 2), argFloat(a, 3), argFloat(a, 4), argFloat(a, 5), argFloat(a, 6),
               argInt(a, 7));
  }
  return 0;
}

int32_t petalsAddFixed(ScriptVariable* a) {
  Petals* const p = systemAt(argInt(a, 0));
  if (p != nullptr) {
    p->addParticle(argFloat(a, 1), argFloat(a, 2), argFloat(a, 3), argFloat(a, 4), argFloat(a, 5), argFloat(a, 6),
                   argFloat(a, 7), argInt(a, 8));
  }
  return 0;
}

int32_t petalsAddParticule(ScriptVariable* a) {
  Petals* const p = systemAt(argInt(a, 0));
  if (p != nullptr) {
    // The same addParticle call as in petalsAddFixed, but the four floats after the first three
    // come from arguments 7 to 10 and the integer from 11.
    p->addParticle(argFloat(a, 1), argFloat(a, 2), argFloat(a, 3), argFloat(a, 7), argFloat(a, 8), argFloat(a, 9),
                   argFloat(a, 10), argInt(a, 11));
  }
  return 0;
}

int32_t petalsAddClouds(ScriptVariable* a) {
  Petals* const p = systemAt(argInt(a, 0));
  if (p != nullptr) {
    p->addCloud(argFloat(a, 1), argFloat(a, 2), argFloat(a, 3), argFloat(a, 4), argFloat(a, 5), argFloat(a, 6),
                argFloat(a, 7), argInt(a, 8));
  }
  return 0;
}

int32_t petalsAddImpostors(ScriptVariable* a) {
  Petals* const p = systemAt(argInt(a, 0));
  if (p != nullptr) {
    p->addImpostor(argFloat(a, 1), argFloat(a, 2), argFloat(a, 3), argFloat(a, 4), argFloat(a, 5), argFloat(a, 6),
                   argInt(a, 7));
  }
  return 0;
}

int32_t petalsSetStatic(ScriptVariable* a) {
  Petals* const p = systemAt(argInt(a, 0));
  if (p != nullptr) {
    p->buildGeometry();
    assignPetalsShaders(*p);
  }
  return 0;
}

int32_t petalsUnsetStatic(ScriptVariable* a) {
  Petals* const p = systemAt(argInt(a, 0));
  if (p != nullptr) p->releaseStaticGeometry();
  return 0;
}

int32_t petalsCalculate(ScriptVariable* a) {
  Petals* const p = systemAt(argInt(a, 0));
  if (p != nullptr) p->calculate(argFloat(a, 1));
  return 0;
}

int32_t petalsCreateFurOrGrass(ScriptVariable* a) {
  const int32_t cnt = argInt(a, 0);
  if (!validSlot(cnt) || petalsHost.world == nullptr) return 0;
  Petals* const grass =
      createFurOrGrass(*petalsHost.world, petalsHost.renderer, argInt(a, 1), argInt(a, 2), argInt(a, 3));
  // A null result leaves the old system in place; only a successful creation replaces it.
  if (grass != nullptr) store(cnt, grass);
  return 0;
}

int32_t petalsCreateClouds(ScriptVariable* a) {
  const int32_t cnt = argInt(a, 0);
  // The picture's name is the script's own: it must lie in the data folder.
  if (!validSlot(cnt) || !isDataFolderPath(a[1].text)) return 0;
  // The name comes from the script, so the folder test has to stay ahead of this call, which
  // passes the text on unchanged.
  Petals* const layer = createCloudLayer(petalsHost.renderer, a[1].text, argInt(a, 2), argFloat(a, 3), argFloat(a, 4));
  if (layer != nullptr) store(cnt, layer);
  return 0;
}

}  // namespace kro
