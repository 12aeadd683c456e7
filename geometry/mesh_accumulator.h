// MeshAccumulator: a merged mesh under construction in arrays that its owner
// sizes (the World's pools, the modelling language, the plants). It has no
// capacity of its own; the owner resets the counts before each gathering.
#pragma once

#include <cstdint>

#include "geometry/mesh_records.h"

namespace kro {

struct MeshAccumulator {
  int32_t vertexCount;
  int32_t faceCount;
  MeshVertex* vertices;  // owned by whoever allocated it
  MeshFace* faces;

  // Deletes both arrays (allocated with new[]) and empties the record.
  void releaseArrays();
};

}  // namespace kro
