// fishes.3d: three flat fish outlines (nodes with keys 0, 1, 2) in the plane
// y = 0, head at x = 0 and tail near x = 20, for the fishes scene to puff up
// into bodies half that long: the school's camera stands 150 units away, and
// a fish takes some 50 pixels of a 1024-wide frame. Columns of two vertices,
// so that every vertex finds two z values at its own x.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/object_file_writer.h"
#include "tools/show_data/show_data.h"

namespace kro {

namespace {

constexpr float kColumnStep = 0.5f;
constexpr float kShowObjectFishesPi = 3.14159265f;

struct FishShape {
  const char* name;
  int32_t columns;  // (columns - 1) x 0.5 long, 2 x (columns - 1) faces
  float bodyWidth;  // the body's largest half-width
  float tailWidth;  // the tail fin's half-width at its end
};

// Half-width of the outline at x: a body swelling from the head and narrowing
// to the tail's root at 80 % of the length, then the tail fin flaring out.
float halfWidth(const FishShape& s, float x, float length) {
  const float root = 0.8f * length;
  // The sine is held at 0 and above: at the root it may round below 0, and
  // its power would be no number.
  if (x <= root) return 0.2f + s.bodyWidth * std::pow(std::max(0.0f, std::sin(kShowObjectFishesPi * x / root)), 0.8f);
  return 0.4f + s.tailWidth * (x - root) / (length - root);
}

MeshObject* fishOutline(const FishShape& s) {
  const float length = kColumnStep * static_cast<float>(s.columns - 1);
  float widest = 0.0f;
  for (int32_t c = 0; c < s.columns; ++c) {
    const float w = halfWidth(s, kColumnStep * static_cast<float>(c), length);
    widest = w > widest ? w : widest;
  }
  MeshObject* const mesh = new MeshObject();
  mesh->allocateArrays(2 * s.columns, 2 * (s.columns - 1));
  for (int32_t c = 0; c < s.columns; ++c) {
    const float x = kColumnStep * static_cast<float>(c);
    const float w = halfWidth(s, x, length);
    for (int32_t side = 0; side < 2; ++side) {
      MeshVertex& v = mesh->vertices[2 * c + side];
      v = MeshVertex{};
      const float z = side == 0 ? -w : w;
      v.position.set(x, 0.0f, z);
      v.uv0.set(x / length, 0.5f + z / (2.0f * widest));
    }
  }
  for (int32_t c = 0; c + 1 < s.columns; ++c) {
    const uint32_t a = static_cast<uint32_t>(2 * c);
    MeshFace& first = mesh->faces[2 * c];
    MeshFace& second = mesh->faces[2 * c + 1];
    first = MeshFace{};
    second = MeshFace{};
    first.setIndices(a, a + 2, a + 3);
    second.setIndices(a, a + 3, a + 1);
  }
  return mesh;
}

}  // namespace

ObjectFileWriter fishesObjectFile() {
  // 80, 72 and 88 faces.
  const FishShape shapes[3] = {{"FISH0", 41, 3.3f, 3.2f}, {"FISH1", 37, 2.8f, 3.6f}, {"FISH2", 45, 3.8f, 3.0f}};
  ObjectFileWriter w;
  w.header();
  for (uint32_t key = 0; key < 3; ++key) {
    NodeTransform transforms[2]{};
    for (NodeTransform& t : transforms) {
      t.position = Vec3(0.0f, 0.0f, 0.0f);
      t.rotation.setIdentity();
      t.scale = Vec3(1.0f, 1.0f, 1.0f);
    }
    MeshObject* const mesh = fishOutline(shapes[key]);
    w.mesh(key, 0, shapes[key].name, transforms, mesh, nullptr);
    mesh->freeMeshData();
    delete mesh;
  }
  w.end();
  return w;
}

}  // namespace kro
