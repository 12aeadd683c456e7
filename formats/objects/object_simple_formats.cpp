// "3Dv1.0" and "B!" 3D object files. Counts come from outside: each is tested
// against the bytes the file holds before anything is allocated for it.
#include "formats/objects/object_simple_formats.h"

#include <algorithm>
#include <cstring>

#include "formats/byte_stream_reader.h"
#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"

namespace kro {

namespace {

constexpr uint32_t kSingleMeshHeaderBytes = 18;
constexpr uint32_t kSingleMeshVertexBytes = 20;
constexpr uint32_t kSingleMeshFaceBytes = 12;
constexpr uint32_t kFixedPointCountsOffset = 4;  // after the tag and an unused word
constexpr uint32_t kFixedPointRecordBytes = 16;  // vertices, faces and morph records alike
constexpr float kFixedPointScale = 1.0f / 256.0f;
constexpr float kByteUvScale = 1.0f / 255.0f;

// A reader over the whole file; the formats are far below 4 GB, larger input is refused.
bool wholeFile(const uint8_t* data, size_t size, ByteStreamReader& reader) {
  if (size > UINT32_MAX) return false;
  reader.data = const_cast<uint8_t*>(data);  // read only; never freed through this reader
  reader.size = static_cast<uint32_t>(size);
  return true;
}

// Gives the new mesh nv vertices and nf faces, every record zeroed and every
// vertex white.
void makeArrays(MeshObject* mesh, uint32_t nv, uint32_t nf) {
  mesh->allocateArrays(static_cast<int32_t>(nv), static_cast<int32_t>(nf));
  std::fill(mesh->vertices, mesh->vertices + nv, MeshVertex{});
  std::fill(mesh->faces, mesh->faces + nf, MeshFace{});
  for (uint32_t i = 0; i < nv; ++i) mesh->vertices[i].setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

bool indicesInRange(const MeshObject& mesh) {
  const uint32_t nv = static_cast<uint32_t>(mesh.vertexCount);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    if (face.v[0] >= nv || face.v[1] >= nv || face.v[2] >= nv) return false;
  }
  return true;
}

// Resolves corners and normals (morph-key normals too) once the file has read
// whole and every index is in range, and hands the mesh out; otherwise it is
// released.
MeshObject* finish(MeshInMaking& making, bool read, const char* name, const Tolerances& t) {
  MeshObject* const mesh = making.mesh;
  if (!read || !indicesInRange(*mesh)) return nullptr;
  mesh->resolveFaceVertexPointers();
  mesh->computeNormals(kAllFaces, t);
  std::strncpy(mesh->name, name, sizeof(mesh->name) - 1);
  return making.take();
}

Vec3 fixedPointPosition(ByteStreamReader& s) {
  const float x = static_cast<int16_t>(s.readU16()) * kFixedPointScale;
  const float y = -static_cast<int16_t>(s.readU16()) * kFixedPointScale;
  const float z = static_cast<int16_t>(s.readU16()) * kFixedPointScale;
  return Vec3(x, y, z);
}

}  // namespace

MeshObject* parseSingleMesh(const uint8_t* data, size_t size, const Tolerances& t) {
  ByteStreamReader s;
  if (!wholeFile(data, size, s) || !s.skip(kSingleMeshHeaderBytes - 8)) return nullptr;
  const uint32_t nv = s.readU32();
  const uint32_t nf = s.readU32();
  if (s.failed || !s.holds(nv, kSingleMeshVertexBytes) ||
      !s.holds(nf, kSingleMeshFaceBytes) ||
      uint64_t{nv} * kSingleMeshVertexBytes + uint64_t{nf} * kSingleMeshFaceBytes > s.remaining()) {
    return nullptr;
  }
  MeshInMaking making(new MeshObject);
  MeshObject* const mesh = making.mesh;
  makeArrays(mesh, nv, nf);
  for (uint32_t i = 0; i < nv; ++i) {
    MeshVertex& v = mesh->vertices[i];
    v.position = s.readVec3();
    v.uv0 = s.readVec2();
  }
  for (uint32_t f = 0; f < nf; ++f) {
    const uint32_t a = s.readU32();
    const uint32_t b = s.readU32();
    const uint32_t c = s.readU32();
    mesh->faces[f].setIndices(a, b, c);
  }
  return finish(making, !s.failed, "OBJECT", t);
}

MeshObject* parseFixedPointMesh(const uint8_t* data, size_t size, const Tolerances& t) {
  ByteStreamReader s;
  if (!wholeFile(data, size, s) || !s.skip(kFixedPointCountsOffset)) return nullptr;
  const uint32_t nv = s.readU16();
  const uint32_t nf = s.readU16();
  if (s.failed || uint64_t{nv + nf} * kFixedPointRecordBytes > s.remaining()) return nullptr;
  // Whole frames of what follows the faces; a trailing part frame is ignored.
  const uint32_t frameBytes = nv * kFixedPointRecordBytes;
  const uint32_t frames = nv == 0 ? 0 : (s.remaining() - (nv + nf) * kFixedPointRecordBytes) / frameBytes;
  if (frames > kMaxObjectMorphFrames) return nullptr;

  MeshInMaking making(new MeshObject);
  MeshObject* const mesh = making.mesh;
  makeArrays(mesh, nv, nf);
  for (uint32_t i = 0; i < nv; ++i) {
    MeshVertex& v = mesh->vertices[i];
    v.position = fixedPointPosition(s);
    s.skip(6);
    const float u = s.readU8() * kByteUvScale;
    const float w = s.readU8() * kByteUvScale;
    v.uv0 = Vec2(u, w);
    s.skip(2);
  }
  for (uint32_t f = 0; f < nf; ++f) {
    s.skip(2);
    const uint32_t a = s.readU16();
    const uint32_t b = s.readU16();
    const uint32_t c = s.readU16();
    mesh->faces[f].setIndices(a, b, c);
    s.skip(8);
  }
  for (uint32_t k = 0; k < frames; ++k) {
    MorphKeyVertex* const key = new MorphKeyVertex[nv]();
    mesh->morphKeys[k] = key;
    mesh->morphKeyCount = static_cast<int32_t>(k + 1);
    for (uint32_t i = 0; i < nv; ++i) {
      key[i].position = fixedPointPosition(s);
      s.skip(kFixedPointRecordBytes - 6);
    }
  }
  return finish(making, !s.failed, frames > 0 ? "MORPH" : "OBJECT", t);
}

}  // namespace kro
