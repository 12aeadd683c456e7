// The built-in surface effect texts, one per effect slot, in the engine's
// shader description language; the effect slots compile them on first need.
#pragma once

#include <cstdint>

namespace kro {

// The text of effect slot slot; an empty text where the slot has none.
const char* surfaceEffectText(int32_t slot);

}  // namespace kro
