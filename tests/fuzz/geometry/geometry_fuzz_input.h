// The input reader shared by the geometry fuzz targets: bytes turned into
// coordinates that favour the hard cases (coincident and near-coincident
// points on a quarter-step lattice, NaN, infinities, huge and tiny values).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/vec.h"
#include "geometry/mesh/mesh_object.h"

namespace geometry_fuzz {

// A failed invariant stops the run where libFuzzer records it.
inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
  uint8_t next() { return at < size ? data[at++] : 0; }
  // A coordinate: a lattice of quarter steps with tiny offsets (coincident and
  // near-coincident points), or one of a few special values.
  float coordinate() {
    const uint8_t b = next();
    static const float kSpecial[8] = {__builtin_nanf(""), __builtin_inff(), -__builtin_inff(), 1e30f,
                                      -1e30f,             1e-7f,            0.1f,             0.100001f};
    if (b >= 248) return kSpecial[b - 248];
    return static_cast<float>(b % 16) * 0.25f + static_cast<float>(b / 16) * 1e-5f;
  }
  kro::Vec3 point() {
    const float x = coordinate();
    const float y = coordinate();
    return kro::Vec3(x, y, coordinate());
  }

 private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

// Vertices 0 .. vertexCount - 1: a position, then texture coordinates spread
// over [-2, 2) x [0, 4) so that charts overlap, touch and lie apart.
inline void readVerticesWithUv(Bytes& in, kro::MeshObject& mesh, int32_t vertexCount) {
  for (int32_t i = 0; i < vertexCount; ++i) {
    mesh.vertices[i] = kro::MeshVertex{};
    mesh.vertices[i].position = in.point();
    mesh.vertices[i].uv0.x = in.coordinate() - 2.0f;
    mesh.vertices[i].uv0.y = in.coordinate();
  }
}

// Faces 0 .. faceCount - 1 of a mesh with vertexCount (> 0) vertices: three
// bytes a face, each a corner index taken modulo the vertex count.
inline void readFaces(Bytes& in, kro::MeshObject& mesh, int32_t faceCount, int32_t vertexCount) {
  for (int32_t f = 0; f < faceCount; ++f) {
    mesh.faces[f] = kro::MeshFace{};
    const uint32_t a = in.next() % static_cast<uint32_t>(vertexCount);
    const uint32_t b = in.next() % static_cast<uint32_t>(vertexCount);
    mesh.faces[f].setIndices(a, b, in.next() % static_cast<uint32_t>(vertexCount));
  }
}

}  // namespace geometry_fuzz
