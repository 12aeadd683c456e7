// Creating the World's effect slots: each on first need, kept for the run.
#include "world/draw/effect_slots.h"

#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"
#include "world/draw/surface_effect_texts.h"
#include "world/world.h"

namespace kro {

namespace {

// Log names by slot. Slots 4 and 5 hold two different texts under one name:
// the added-object and the world-object bump effect.
constexpr const char* kSlotNames[kEffectSlotCount] = {
    "EFFECT_SCRIPT_TEXBUMPLIGHTDIR",
    "EFFECT_SCRIPT_TEXBUMPLIGHTDIR_W",
    "EFFECT_SCRIPT_TEXBUMPLIGHTDIR_S",
    "EFFECT_SCRIPT_REF",
    "EFFECT_SCRIPT_BUMP",
    "EFFECT_SCRIPT_BUMP",
    "EFFECT_SCRIPT_LIGHTDIR",
    "EFFECT_SCRIPT_LIGHTDIR_START",
    "EFFECT_SCRIPT_LIGHTDIR_S",
    "EFFECT_SCRIPT_LIGHTDIR_START_S",
    "EFFECT_SCRIPT_LIGHTDIR_W",
    "EFFECT_SCRIPT_LIGHTDIR_START_W",
    "EFFECT_SCRIPT_TEXTUREONLY",
    nullptr,
    "EFFECT_SCRIPT_WEIGHTED",
    "EFFECT_SCRIPT_TEXONLY_WEIGHTED",
    "EFFECT_SCRIPT_SHADOWS_WEIGHTED",
    "EFFECT_SCRIPT_SHADOWS_INSIDE",
    "EFFECT_SCRIPT_VOID",
};

bool validSlot(int32_t slot) { return slot >= 0 && slot < kEffectSlotCount; }

}  // namespace

const char* effectSlotName(int32_t slot) { return validSlot(slot) ? kSlotNames[slot] : nullptr; }

void ensureEffectSlot(World& w, int32_t slot, const char* name, const char* source) {
  if (!validSlot(slot) || w.effectSlots[slot] != nullptr || w.renderer == nullptr) return;
  if (logEnabled != 0 && name != nullptr) writeLog(name);
  VertexBufferContainer* const c = new VertexBufferContainer();
  c->bindRenderer(w.renderer);
  w.effectSlots[slot] = c;
  c->makeDefaultCube();
  // The outcome is not checked: a slot whose text fails keeps its container
  // without an effect, so it is never compiled again in this run.
  c->loadEffect(source);
}

void ensureBuiltinEffectSlot(World& w, int32_t slot, bool logged) {
  ensureEffectSlot(w, slot, logged ? effectSlotName(slot) : nullptr, surfaceEffectText(slot));
}

void ensureEffectSlotGroup(World& w, const int32_t* slots, int32_t count) {
  if (count < 1 || !validSlot(slots[0]) || w.effectSlots[slots[0]] != nullptr) return;
  for (int32_t k = 0; k < count; ++k) ensureBuiltinEffectSlot(w, slots[k]);
}

}  // namespace kro
