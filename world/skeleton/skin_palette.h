// The bone palette of skinned world objects: what World::setSkinPalette hands
// the skinning effect, one matrix per bone id.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"

namespace kro {

class Skeleton;

// Entries of the skinning effect's PALETTE.
constexpr int32_t kSkinPaletteEntries = 22;

// An object's matrix from its ROT (Euler degrees) and POS.
Matrix4 objectMatrix(const Vec3& rot, const Vec3& pos);
// Palette entry k of a skeleton bound at object matrix `object`, drawn with
// world matrix w; w itself for ids the skeleton does not have.
Matrix4 skinPaletteEntry(const Skeleton& skeleton, int32_t k, const Matrix4& object, const Matrix4& w);

}  // namespace kro
