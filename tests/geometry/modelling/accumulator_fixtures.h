// Accumulators on exactly sized heap arrays, so that AddressSanitizer catches
// any write past the room, and the small meshes the accumulator tests append.
#pragma once

#include <cstdint>

#include "geometry/mesh/mesh_object.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {

struct OwnedAccumulator {
  MeshAccumulator acc;
  OwnedAccumulator(int32_t vertexRoom, int32_t faceRoom) {
    acc.attach(new MeshVertex[vertexRoom], new MeshFace[faceRoom], vertexRoom, faceRoom);
  }
  ~OwnedAccumulator() { acc.releaseArrays(); }
  OwnedAccumulator(const OwnedAccumulator&) = delete;
  OwnedAccumulator& operator=(const OwnedAccumulator&) = delete;
};

// The unit square in the y = 0 plane as two triangles facing +y (down), with
// normals and world fields current.
inline void buildUnitSquare(MeshObject& mesh) {
  buildMesh(mesh, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
  mesh.computeNormals(kAllFaces, Tolerances{});
  mesh.updateWorldTransform();
}

// A rows x columns grid of shared-vertex quads in the y = 0 plane facing +y, each quad two
// triangles, world fields current.
inline void buildFlatGrid(MeshObject& mesh, int rows, int columns, float step) {
  const int32_t across = columns + 1;
  mesh.allocateArrays((rows + 1) * across, 2 * rows * columns);
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      MeshVertex& v = mesh.vertices[r * across + c];
      v = MeshVertex{};
      v.position.set(step * static_cast<float>(c), 0.0f, step * static_cast<float>(r));
      v.normal.set(0.0f, 1.0f, 0.0f);
    }
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const uint32_t a = static_cast<uint32_t>(r * across + c);
      const int q = r * columns + c;
      mesh.faces[2 * q] = MeshFace{};
      mesh.faces[2 * q + 1] = MeshFace{};
      mesh.addQuad(2 * q, a, a + 1, a + 1 + across, a + across);
      mesh.faces[2 * q].normal.set(0.0f, 1.0f, 0.0f);
      mesh.faces[2 * q + 1].normal.set(0.0f, 1.0f, 0.0f);
    }
  }
  mesh.resolveFaceVertexPointers();
  mesh.updateWorldTransform();
}

}  // namespace kro
