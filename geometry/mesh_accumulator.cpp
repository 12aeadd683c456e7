/*
 * Frees both mesh arrays and nulls them, so releasing again deletes nothing.
 */
#include "geometry/mesh_accumulator.h"

namespace kro {

void MeshAccumulator::releaseArrays() {
  delete[] vertices;
  delete[] faces;
  vertices = nullptr;
  faces = nullptr;
  vertexCount = 0;
  faceCount = 0;
}

}  // namespace kro
