// A poisoned array allocator for the formats tests: while a ScopedArrayPoison
// lives, every new[] of the test program hands out bytes of a chosen value, so
// a record field that a reader never writes shows as that value. Used to
// check that loads write every field of the records they make.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/mesh/mesh_object.h"

namespace kro {

class ScopedArrayPoison {
 public:
  explicit ScopedArrayPoison(uint8_t value);
  ~ScopedArrayPoison();
  ScopedArrayPoison(const ScopedArrayPoison&) = delete;
  ScopedArrayPoison& operator=(const ScopedArrayPoison&) = delete;
};

// The records of a mesh as stored (vertices, faces, morph keys), field by
// field, with the corner pointers left out: they differ between any two loads.
struct MeshRecords {
  int32_t vertexCount = 0;
  int32_t faceCount = 0;
  std::vector<MeshVertex> vertices;
  std::vector<MeshFace> faces;
  std::vector<std::vector<MorphKeyVertex>> morphKeys;
};

MeshRecords recordsOf(const MeshObject& mesh);

// Adds a failure naming the mesh and the field for every field whose bytes differ.
void expectSameRecords(const MeshRecords& a, const MeshRecords& b, const char* what);

}  // namespace kro
