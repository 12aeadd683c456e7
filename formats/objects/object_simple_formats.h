// The two single-mesh formats of the 3D object files: "3Dv1.0" (float
// vertices) and "B!" (8.8 fixed point with morph frames). ObjectSet::loadBytes
// calls them; each parses a whole file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/tolerances.h"

namespace kro {

class MeshObject;

// A new mesh named "OBJECT" (the caller owns it), or null when the file is
// refused: counts past the data, a face index at or above the vertex count.
// The normals (and the morph frames' normals) are computed with t.
MeshObject* parseSingleMesh(const uint8_t* data, size_t size, const Tolerances& t);

// A new mesh named "MORPH" when the file carries morph frames, else "OBJECT";
// null when refused as above or for more than 512 morph frames.
MeshObject* parseFixedPointMesh(const uint8_t* data, size_t size, const Tolerances& t);

}  // namespace kro
