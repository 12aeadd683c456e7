// The texts of the three world lighting effects (see world_lighting_texts.cpp):
// A and B whole, C in the four pieces the first draw joins.
#pragma once

#include <cstddef>

namespace kro {

struct EffectTextPiece {
  const char* text;
  size_t length;
};

extern const EffectTextPiece kWorldEffectAText;
extern const EffectTextPiece kWorldEffectBText;
extern const EffectTextPiece kWorldEffectCPieces[4];

}  // namespace kro
