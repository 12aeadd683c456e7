// The source modifiers of applySourceModifier on a vector of lanes, for the
// pixel and vertex machines at every width: negate, bias, sign (_bx2),
// complement (1-), _x2 and their negations, each lane with the one-value
// form's float operations in its order. _dz and _dw leave values alone.
// L gives the vector type V and splat, sub, mul and negate on it. The
// eight-lane files include this where their functions are compiled for AVX2.
#pragma once

#include <cstdint>

#include "platform/d3d9/shader/bytecode.h"

namespace kro {

template <class L>
__attribute__((always_inline)) inline typename L::V modifiedLanes(uint32_t modifier, typename L::V x) {
  switch (modifier) {
    case kSrcModNeg: return L::negate(x);
    case kSrcModBias: return L::sub(x, L::splat(0.5f));
    case kSrcModBiasNeg: return L::sub(L::splat(0.5f), x);
    case kSrcModSign: return L::sub(L::mul(L::splat(2.0f), x), L::splat(1.0f));
    case kSrcModSignNeg: return L::sub(L::splat(1.0f), L::mul(L::splat(2.0f), x));
    case kSrcModComp: return L::sub(L::splat(1.0f), x);
    case kSrcModX2: return L::mul(L::splat(2.0f), x);
    case kSrcModX2Neg: return L::mul(L::splat(-2.0f), x);
    default: return x;
  }
}

}  // namespace kro
