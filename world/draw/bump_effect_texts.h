// The texts of the bump effect slots (0, 1, 2, 4, 5 and 14); the table of
// every slot's text, surfaceEffectText, hands them out.
#pragma once

#include <cstdint>

namespace kro {

// The text of a bump effect slot; null for every other slot.
const char* bumpEffectText(int32_t slot);

}  // namespace kro
