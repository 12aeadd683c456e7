// The built-in surface effect texts. Not written yet: every slot compiles an
// empty text, which leaves the slot's container without an effect.
#include "world/surface_effect_texts.h"

namespace kro {

const char* surfaceEffectText(int32_t) { return ""; }

}  // namespace kro
