// Pairs of small meshes with NaN, infinite, coincident, collinear and
// near-coplanar points through the CSG boolean in every mode and sign, and the
// first mesh through both re-triangulations with marks from the input. The
// result must index its own vertices; the work record must be left empty.
//
// Input: for each mesh a vertex count, a face count, four bytes a vertex
// (position, uv) and three a face; then mode, signs, B's position and the
// marks; missing bytes read 0.
#include <cstddef>
#include <cstdint>

#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/fuzz/geometry/geometry_fuzz_input.h"

namespace {

using geometry_fuzz::Bytes;
using geometry_fuzz::check;

constexpr int32_t kMaxVertices = 12;
constexpr int32_t kMaxFaces = 20;
// Small meshes still multiply pieces plane by plane; this bounds the memory
// of one input.
constexpr int32_t kRecordLimit = 100000;

void readMesh(Bytes& in, kro::MeshObject& mesh) {
  const int32_t vertexCount = 1 + in.next() % kMaxVertices;
  const int32_t faceCount = in.next() % (kMaxFaces + 1);
  mesh.allocateArrays(vertexCount, faceCount);
  for (int32_t i = 0; i < vertexCount; ++i) {
    mesh.vertices[i] = kro::MeshVertex{};
    mesh.vertices[i].position = in.point();
    mesh.vertices[i].uv0.set(static_cast<float>(in.next() % 4), 0);
  }
  geometry_fuzz::readFaces(in, mesh, faceCount, vertexCount);
  mesh.resolveFaceVertexPointers();
}

void checkMesh(const kro::MeshObject* mesh) {
  if (mesh == nullptr) return;
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      check(mesh->faces[f].v[k] < static_cast<uint32_t>(mesh->vertexCount));
      check(mesh->faces[f].vp[k] == &mesh->vertices[mesh->faces[f].v[k]]);
    }
  }
}

void release(kro::MeshObject* mesh) {
  if (mesh == nullptr) return;
  mesh->freeMeshData();
  delete mesh;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  kro::MeshObject a;
  kro::MeshObject b;
  readMesh(in, a);
  readMesh(in, b);
  const int32_t mode = in.next() % 4;
  const float signA = (in.next() & 1) ? 1.0f : -1.0f;
  const float signB = (in.next() & 1) ? 1.0f : -1.0f;
  const kro::Vec3 pos = in.point();
  b.POS = pos;

  kro::SolidBsp bsp;
  bsp.csgRecordLimit = kRecordLimit;
  kro::MeshObject* const result = bsp.csgBoolean(a, b, mode, signA, signB, kro::Tolerances{});
  checkMesh(result);
  check(bsp.root == nullptr && bsp.workVertices.count == 0 && bsp.pieceFaces.count == 0 && bsp.planes.count == 0);
  release(result);

  // The shadow form with marks below and at the mark count.
  a.computeNormals(kro::kAllFaces, kro::Tolerances{});
  const int32_t markCount = in.next() % 4;
  for (int32_t f = 0; f < a.faceCount; ++f) a.faces[f].mark = in.next() % 5;
  kro::MeshObject* const regions = a.retriangulateRegions(markCount, kro::Tolerances{});
  checkMesh(regions);
  release(regions);
  kro::MeshObject* const csgRegions = a.retriangulateRegionsAfterCsg(kro::Tolerances{});
  checkMesh(csgRegions);
  release(csgRegions);

  a.freeMeshData();
  b.freeMeshData();
  return 0;
}
