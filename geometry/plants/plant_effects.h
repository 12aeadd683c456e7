// The four shared plant effects: shader descriptions carried in the program and
// the process-wide containers that own them once compiled. The plant build
// makes them on first use; every level drawable borrows one.
#pragma once

namespace kro {

class Renderer;
struct VertexBufferContainer;

enum PlantEffect {
  kPlantEffectTubes,          // tube levels: lit pass, then bump pass
  kPlantEffectCards,          // card and leaf levels: alpha-blended lit pass
  kPlantEffectBendingTubes,   // tube levels blended between WORLD and DISTORT
  kPlantEffectBendingCards,   // card and leaf levels, likewise
  kPlantEffectCount
};

// The descriptions, indexed by PlantEffect.
extern const char* const kPlantEffectTexts[kPlantEffectCount];

// The engine's shared effect containers, null until the first plant is built
// and never released: plants are built one at a time on the main thread.
extern VertexBufferContainer* plantEffects[kPlantEffectCount];

// Makes each shared effect that does not exist yet: a container bound to the
// renderer, given the default cube and compiled from its description. A text
// that fails to compile leaves its container without an effect (the effect
// loader logs it); it is not tried again.
void createPlantEffects(Renderer* renderer);

}  // namespace kro
