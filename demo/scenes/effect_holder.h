// The effect holder of the scenes that draw many bodies with one scene effect
// (fishes, mosaic): a unit cube that owns the effect the bodies share.
#pragma once

namespace kro {

struct VertexBufferContainer;

// A new container on the show's Renderer with the default cube and the effect
// of the effect text. The caller owns it (releaseContainer), after the bodies
// that share its effect.
VertexBufferContainer* makeEffectHolder(const char* effectText);

}  // namespace kro
