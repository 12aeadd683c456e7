// The two effect texts the scene reader compiles into containers of its own
// (they are not World effect slots): the skinned world objects' effect and the
// rippling overlay of a kind-2 material. Both are shader descriptions as
// VertexBufferContainer::loadEffect takes them.
#pragma once

namespace kro {

// Skinned world objects of at most 21 bone ids: three weighted bone matrices
// of PALETTE place the vertex and its normal; the colour is 0.5 + max(n.x, 0)
// on red, green and blue with alpha 1, modulating "tex".
extern const char* const skinEffectSource;

// Kind-2 overlays: the vertex colour carries the vertex's position normalised
// to the overlay's box (x, z); the vector "d" shifts the phase of the waves.
extern const char* const overlayEffectSource;

}  // namespace kro
