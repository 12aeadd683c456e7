// The particle built-ins of the scripts: systems addressed by number in the
// table petalsSlots, made, filled, advanced, baked and released by the
// handlers of the binding table's petals rows.
#pragma once

#include <cstdint>

#include "script/script_records.h"

namespace kro {

class Petals;
class Renderer;
class World;

constexpr int32_t kPetalsSlotCount = 128;

// The scripts' systems, owned by their slots; null slots hold none. Only the
// handlers below read it; nothing draws these systems.
extern Petals* petalsSlots[kPetalsSlotCount];

// The World and Renderer the handlers work on: the show's own, handed over
// by the demo main at start-up, so that the built-ins link without the show.
// New systems draw with the Renderer; grass grows over the World's objects.
// Without a World petalsCreateFurOrGrass makes nothing.
struct PetalsHost {
  World* world;
  Renderer* renderer;
};
extern PetalsHost petalsHost;

// Each reads its arguments in the order of its row's signature. A number
// outside 0..127 or an empty slot does nothing and answers 0 (petalsInit -1).
// The creating handlers release the system their slot held.
int32_t petalsInit(ScriptVariable* arguments);  // cnt, or -1 for a bad number or capacity
int32_t petalsKill(ScriptVariable* arguments);
int32_t petalsAddFire(ScriptVariable* arguments);
int32_t petalsAddFixed(ScriptVariable* arguments);
// x, y, z in slots 1 to 3, r, g, b in 7 to 9, R in 10, nt in 11; the
// velocity in slots 4 to 6 has no effect, as a fixed particle never moves.
int32_t petalsAddParticule(ScriptVariable* arguments);
int32_t petalsAddClouds(ScriptVariable* arguments);
int32_t petalsAddImpostors(ScriptVariable* arguments);
int32_t petalsSetStatic(ScriptVariable* arguments);
int32_t petalsUnsetStatic(ScriptVariable* arguments);
int32_t petalsCalculate(ScriptVariable* arguments);
int32_t petalsCreateFurOrGrass(ScriptVariable* arguments);
int32_t petalsCreateClouds(ScriptVariable* arguments);

}  // namespace kro
