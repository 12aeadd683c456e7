// Small meshes with NaN, infinite, coincident, collinear and near-coplanar
// points split by small random shadow trees, for a point or a directional
// light, twice in a row as the render layers do: the result must index its
// own vertices, and the set's work lists must be empty after each split.
//
// Input: vertex count, face count, five bytes a vertex (position, uv), three a
// face, one mark byte a face, the object type, the trees (a count, then per
// tree a polygon count and per polygon a triangle count, its corners and its
// normal), the light, its kind and bit, and the work limit; missing bytes read 0.
#include <cstddef>
#include <cstdint>

#include "geometry/bsp/shadow_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/fuzz/geometry/geometry_fuzz_input.h"

namespace {

using geometry_fuzz::Bytes;
using geometry_fuzz::check;

void addTrees(kro::ShadowBsp& set, Bytes& in) {
  const int trees = in.next() % 4;
  for (int t = 0; t < trees; ++t) {
    kro::LinkedList<kro::BspPolygon> polygons;
    const int count = in.next() % 5;
    for (int p = 0; p < count; ++p) {
      kro::BspPolygon& polygon = polygons.append()->payload;
      const int triangles = 1 + in.next() % 2;
      for (int k = 0; k < triangles; ++k) polygon.triangles.append(kro::BspTriangle{{in.point(), in.point(), in.point()}});
      polygon.normal = in.point().minus(1.5f, 1.5f, 1.5f);
      polygon.point = polygon.triangles.head->payload.corners[0];
    }
    set.addTree(polygons, kro::Tolerances{});
  }
}

void checkResult(const kro::ShadowBsp& set, const kro::MeshObject* result) {
  check(result != nullptr);
  for (int32_t f = 0; f < result->faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      check(result->faces[f].v[k] < static_cast<uint32_t>(result->vertexCount));
      check(result->faces[f].vp[k] == &result->vertices[result->faces[f].v[k]]);
    }
  }
  check(set.workVertices.count == 0 && set.litFaces.count == 0 && set.unlitFaces.count == 0);
  check(set.pieceFaces.count == 0 && set.nextVertexIndex == 0);
}

void release(kro::MeshObject* mesh) {
  mesh->freeMeshData();
  delete mesh;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const int32_t vertexCount = 3 + in.next() % 12;
  const int32_t faceCount = 1 + in.next() % 12;
  kro::MeshObject mesh;
  mesh.allocateArrays(vertexCount, faceCount);
  geometry_fuzz::readVerticesWithUv(in, mesh, vertexCount);
  geometry_fuzz::readFaces(in, mesh, faceCount, vertexCount);
  for (int32_t f = 0; f < faceCount; ++f) {
    const uint8_t b = in.next();
    mesh.faces[f].mark = b | ((b & 0x80u) != 0 ? 0x8000u : 0u);
  }
  mesh.objectType = in.next() & 1u;
  mesh.resolveFaceVertexPointers();
  mesh.computeNormals(kro::kAllFaces, kro::Tolerances{});

  kro::ShadowBsp set;
  addTrees(set, in);
  const kro::Vec3 light = in.point().minus(1.5f, 1.5f, 1.5f);
  const bool directional = (in.next() & 1) != 0;
  static const int32_t kBits[5] = {1, 2, 4, 8, 3};
  const int32_t bit = kBits[in.next() % 5];
  // Each plane may triple the faces it crosses: a limit of a few hundred faces
  // keeps every input within milliseconds, and past it the split keeps its mesh.
  set.splitFaceLimit = 64 + 2 * static_cast<size_t>(in.next());

  const auto split = [&](kro::MeshObject& from, int32_t lightBit) {
    return directional ? set.splitMeshForDirectionalLight(from, lightBit, light.x, light.y, light.z, kro::Tolerances{})
                       : set.splitMeshForPointLight(from, lightBit, light.x, light.y, light.z, kro::Tolerances{});
  };
  kro::MeshObject* const first = split(mesh, bit);
  checkResult(set, first);
  kro::MeshObject* const second = split(*first, 2 * bit);
  checkResult(set, second);
  release(second);
  release(first);
  mesh.freeMeshData();
  return 0;
}
