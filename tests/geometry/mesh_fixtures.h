// Small meshes built by hand for the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "geometry/mesh/mesh_object.h"

namespace kro {

// Fills an empty mesh with zeroed records at the given positions and faces,
// and resolves the corner pointers.
inline void buildMesh(MeshObject& mesh, std::initializer_list<Vec3> positions,
                      std::initializer_list<std::initializer_list<uint32_t>> corners) {
  mesh.allocateArrays(static_cast<int32_t>(positions.size()), static_cast<int32_t>(corners.size()));
  int i = 0;
  for (const Vec3& p : positions) {
    std::memset(&mesh.vertices[i], 0, sizeof(MeshVertex));
    mesh.vertices[i++].position = p;
  }
  int f = 0;
  for (const auto& c : corners) {
    std::memset(&mesh.faces[f], 0, sizeof(MeshFace));
    const uint32_t* k = c.begin();
    mesh.faces[f++].setIndices(k[0], k[1], k[2]);
  }
  mesh.resolveFaceVertexPointers();
}

inline void expectVec(const Vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// Frees the arrays and the record together at the end of a test.
struct OwnedMesh {
  MeshObject mesh;
  ~OwnedMesh() {
    mesh.freeMeshData();
    mesh.freeVertexAdjacency();
  }
};

// Owns a mesh returned by an operation that builds a new record.
struct OwnedResult {
  MeshObject* mesh;
  explicit OwnedResult(MeshObject* m) : mesh(m) {}
  ~OwnedResult() {
    mesh->freeMeshData();
    delete mesh;
  }
  OwnedResult(const OwnedResult&) = delete;
  OwnedResult& operator=(const OwnedResult&) = delete;
  MeshObject* operator->() const { return mesh; }
};

// Every face's corner pointers point into the mesh's own vertex array.
inline void expectPointersInto(const MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.faces[f].vp[k], &mesh.vertices[mesh.faces[f].v[k]]);
  }
}

}  // namespace kro
