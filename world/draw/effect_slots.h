// The World's built-in effect slots: which slot holds which effect, and the one
// procedure that creates a slot on first need. The layer and added-object
// builders and the scene reader create slots; the draws borrow their effects.
#pragma once

#include <cstdint>

namespace kro {

class World;

// Slot indices of World::effectSlots. Slot 13 is never created.
enum EffectSlot : int32_t {
  kSlotTexBumpLightDir = 0,
  kSlotTexBumpLightDirW = 1,
  kSlotTexBumpLightDirS = 2,
  kSlotReflection = 3,
  kSlotAddedBump = 4,
  kSlotWorldBump = 5,
  kSlotLightDir = 6,
  kSlotLightDirStart = 7,
  kSlotLightDirS = 8,
  kSlotLightDirStartS = 9,
  kSlotLightDirW = 10,
  kSlotLightDirStartW = 11,
  kSlotTextureOnly = 12,
  kSlotWeighted = 14,
  kSlotTexOnlyWeighted = 15,
  kSlotShadowsWeighted = 16,
  kSlotShadowsInside = 17,
  kSlotVoid = 18,
};

// The effect's name written to the diagnostic log when slot is created; null
// for slot 13 and for an index outside the table.
const char* effectSlotName(int32_t slot);

// When slot is empty: writes name to the diagnostic log (when the log is on
// and name is not null), creates a container bound to w's Renderer holding the
// default cube, stores it in the slot and compiles source into it. A text that
// does not compile leaves the container without an effect and the slot is not
// tried again. A filled slot, an index outside the table and a World without
// a Renderer are left alone.
void ensureEffectSlot(World& w, int32_t slot, const char* name, const char* source);

// ensureEffectSlot with the slot's own built-in text; logged under the slot's
// name when logged is true.
void ensureBuiltinEffectSlot(World& w, int32_t slot, bool logged = true);

// A group of slots is created together, in the order given, when its first
// slot is empty.
void ensureEffectSlotGroup(World& w, const int32_t* slots, int32_t count);

}  // namespace kro
