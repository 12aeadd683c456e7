// The galaxies of the planet and torus scenes: fixed particles placed from
// the grey picture "data/galaxy.png", one cell per pixel, shared between two
// particle systems (white stars in A, coloured ones in B) by rand(), then
// baked for the particle shaders.
#pragma once

#include <cstdint>

#include "foundation/image.h"
#include "world/petals.h"

namespace kro {

// Each system of a galaxy holds up to this many particles; a fuller galaxy
// replaces particles as a full system does.
constexpr int32_t kGalaxyCapacity = 200000;
// Particle texture numbers of the two systems.
constexpr int32_t kGalaxyTextureA = 0;
constexpr int32_t kGalaxyTextureB = 1;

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

// Bakes the system and gives it particle shader 0 for its impostor draw and
// the given shader for its quad draw, each with slot 1 named "tex".
void bakeGalaxySystem(Petals& system, int32_t quadShader);

// Loads the galaxy picture with its check (grey). False, with one notice,
// when the picture cannot be used: the scene then shows no particles.
bool loadGalaxyPicture(Image& out);

}  // namespace kro
