// The galaxies of the planet and torus scenes: fixed particles placed from
// the grey picture "data/galaxy.png", one cell per pixel, shared between two
// particle systems (white stars in A, coloured ones in B) by rand(), then
// baked for the particle shaders.
#pragma once

#include <cstdint>

#include "foundation/codecs/image.h"
#include "world/particles/petals.h"

namespace kro {

// Each system of a galaxy holds up to this many particles; a fuller galaxy
// replaces particles as a full system does.
constexpr int32_t kGalaxyCapacity = 200000;
// Particle texture numbers of the two systems.
constexpr int32_t kGalaxyTextureA = 0;
constexpr int32_t kGalaxyTextureB = 1;
// The background picture both galaxy scenes load (the torus does not draw it).
constexpr int32_t kGalaxyBackgroundTexture = 2;

// The size of the particle of a pixel: grey levels below 64 give 0, every 16
// levels above add 1.
float galaxyParticleSize(uint8_t grey);

// Both fill empty systems. A star of size 0 draws nothing and is left out;
// the others take the slots they would have taken among all the stars.
// The planet's galaxy: every pixel of the grey picture, rand() choosing the
// system (above 30 of 100: A) before the three blends and the brightness.
void addPlanetGalaxy(const Image& grey, Petals& a, Petals& b);
// The torus's galaxy: every second column and row, the three blends and the
// brightness drawn before rand() chooses the system.
void addToreGalaxy(const Image& grey, Petals& a, Petals& b);

// How a scene spreads the picture's stars over its two systems.
using GalaxyFill = void (*)(const Image& grey, Petals& a, Petals& b);

// Fills both empty systems from the galaxy picture with `fill`, then bakes
// each and gives it particle shader 0 for its impostor draw and the given
// shader for its quad draw, each with slot 1 named "tex". When the picture
// cannot be used (one notice) the systems stay empty: no particles.
void makeGalaxy(GalaxyFill fill, int32_t quadShader, Petals& a, Petals& b);

// The pictures both galaxy scenes load first, in id order: the two star
// sprites and the background.
void loadGalaxyTextures();

}  // namespace kro
