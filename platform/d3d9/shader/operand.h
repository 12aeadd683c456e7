// Operand handling shared by the vertex and pixel shader machines: swizzles,
// source modifiers, write masks and result scaling.
#pragma once

#include <cstdint>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/program.h"

namespace kro {

inline void swizzleSource(const float* v, const ShaderSourceOperand& s, float out[4]) {
  out[0] = v[s.swizzle[0]];
  out[1] = v[s.swizzle[1]];
  out[2] = v[s.swizzle[2]];
  out[3] = v[s.swizzle[3]];
}

// True for the modifiers that change a source's values; the projecting
// modifiers _dz and _dw belong to texld and texcrd.
inline bool sourceModifierChangesValues(uint32_t modifier) {
  return modifier != kSrcModNone && modifier != kSrcModDz && modifier != kSrcModDw;
}

// Negate, bias, sign (_bx2), complement (1-), _x2 and their negations. The
// projecting modifiers _dz and _dw belong to texld and leave values alone here.
inline void applySourceModifier(uint32_t modifier, float v[4]) {
  for (int i = 0; i < 4; ++i) {
    const float x = v[i];
    switch (modifier) {
      case kSrcModNeg: v[i] = -x; break;
      case kSrcModBias: v[i] = x - 0.5f; break;
      case kSrcModBiasNeg: v[i] = 0.5f - x; break;
      case kSrcModSign: v[i] = 2.0f * x - 1.0f; break;
      case kSrcModSignNeg: v[i] = 1.0f - 2.0f * x; break;
      case kSrcModComp: v[i] = 1.0f - x; break;
      case kSrcModX2: v[i] = 2.0f * x; break;
      case kSrcModX2Neg: v[i] = -2.0f * x; break;
      default: break;
    }
  }
}

inline void writeMasked(float* dst, const float r[4], uint32_t mask) {
  for (int i = 0; i < 4; ++i) {
    if (mask & (1u << i)) dst[i] = r[i];
  }
}

// 2^shift for the _x2 .. _d8 instruction modifiers.
inline float shiftScale(int shift) {
  static const float kScales[7] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
  return (shift < -3 || shift > 3) ? 1.0f : kScales[shift + 3];
}

}  // namespace kro
