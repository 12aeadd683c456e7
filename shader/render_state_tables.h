// The keyword tables of [RENDER_STATE] sections: state keywords with their slot
// and effect state name, value keywords with their code and effect value text,
// and the program-wide slot set the parser and the pass writer work in.
#pragma once

#include "shader/shader_translator.h"

namespace kro {

// Value codes of the presets that the STENCIL and RENDERTARGET slots select.
enum : uint32_t {
  kValueAlways = 540,
  kTargetStencil = 530,
  kTargetRender = 531,
  kTargetBoth = 532,
  kTargetStencilNoZTest = 533,
  kTargetZBuffer = 534,
  kStencilIncrement = 535,
  kStencilDecrement = 536,
  kStencilSetOne = 537,
  kStencilEqualZero = 538,
  kStencilEqualOne = 539,
  kStencilNotOne = 541,
  kStencilNotZero = 542,
  kStencilLessEqualOne = 543,
  kStencilGreaterEqualOne = 544,
};
constexpr int kRenderTargetSlot = 61;
constexpr int kStencilSlot = 62;

// Scratch slots of the parser and of emitPassStates, and the last error text.
extern RenderStateSet renderStateSlots;
constexpr int kRenderStateErrorSize = 1100;
extern char renderStateError[kRenderStateErrorSize];

// Slots 0..62 unset (500), slots 63..78 without texture.
void resetRenderStateSlots(RenderStateSet& set);

// The slot of a state keyword, or -1.
int findRenderStateSlot(const char* keyword);
// The effect state name of a state keyword, or null (also for the presets).
const char* findRenderStateEffectName(const char* keyword);
// The effect state name written for a slot, or null.
const char* renderStateSlotEffectName(int slot);
// The effect value text of a value keyword, or null.
const char* findRenderValueEffectText(const char* keyword);
// The code of a value keyword, or of "0X" and two hexadecimal digits; -1 else.
int parseRenderValue(const char* text);
// "0x" and two upper-case digits for a code below 256 (one shared buffer that
// the next call overwrites), else the keyword of the code, or null.
const char* renderValueText(uint32_t code);

}  // namespace kro
