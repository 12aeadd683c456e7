// plume.3d: one feather along z from 0 (the quill, which the peacock scene
// spreads) to 3 (the tip, which stays in the fan), a shaft with two vanes that
// widen and close again, bent a little so that the environment map shades it.
#include <cmath>

#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/object_file_writer.h"
#include "tools/show_data/show_data.h"

namespace kro {

namespace {

constexpr int kShowObjectPlumeRows = 26;    // along z
constexpr int kColumns = 5;  // across x, the shaft in the middle
constexpr float kLength = 3.0f;
constexpr float kHalfWidth = 0.6f;
constexpr float kShowObjectPlumePi = 3.14159265f;

// The feather as a mesh of (kShowObjectPlumeRows - 1) x (kColumns - 1) x 2 = 200 faces.
MeshObject* featherMesh() {
  MeshObject* mesh = new MeshObject();
  mesh->allocateArrays(kShowObjectPlumeRows * kColumns, (kShowObjectPlumeRows - 1) * (kColumns - 1) * 2);
  for (int r = 0; r < kShowObjectPlumeRows; ++r) {
    const float t = static_cast<float>(r) / static_cast<float>(kShowObjectPlumeRows - 1);
    // Narrow at the quill, widest past the middle, blunt at the tip (no
    // vertices meet, so every face keeps its normal).
    const float width = kHalfWidth * std::pow(std::sin(kShowObjectPlumePi * (0.08f + 0.84f * t)), 0.6f) * (0.35f + 0.65f * t);
    for (int c = 0; c < kColumns; ++c) {
      const float s = static_cast<float>(c) / static_cast<float>(kColumns - 1) * 2.0f - 1.0f;
      MeshVertex& v = mesh->vertices[r * kColumns + c];
      v = MeshVertex{};
      v.position = Vec3(s * width, 0.15f * s * s + 0.2f * t * t, kLength * t);
      v.uv0 = Vec2(0.5f + 0.5f * s, t);
      v.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
  int f = 0;
  for (int r = 0; r + 1 < kShowObjectPlumeRows; ++r) {
    for (int c = 0; c + 1 < kColumns; ++c) {
      const uint32_t a = static_cast<uint32_t>(r * kColumns + c);
      const uint32_t b = a + 1;
      const uint32_t d = a + kColumns;
      const uint32_t e = d + 1;
      MeshFace& first = mesh->faces[f++];
      first = MeshFace{};
      first.setIndices(a, d, b);
      first.mark = 1;
      MeshFace& second = mesh->faces[f++];
      second = MeshFace{};
      second.setIndices(b, d, e);
      second.mark = 1;
    }
  }
  mesh->resolveFaceVertexPointers();
  return mesh;
}

}  // namespace

ObjectFileWriter showPlumeObject() {
  ObjectFileWriter w;
  w.header();
  NodeTransform transforms[2]{};
  for (NodeTransform& t : transforms) {
    t.rotation.setIdentity();
    t.scale = Vec3(1.0f, 1.0f, 1.0f);
  }
  MeshObject* mesh = featherMesh();
  w.mesh(1, 0, "PLUME", transforms, mesh, nullptr);
  mesh->freeMeshData();
  delete mesh;
  w.end();
  return w;
}

}  // namespace kro
