// tore.3d: the torus of the torus scene, one mesh node with coordinates, its
// faces in one smoothing group so that the loader's normals run smoothly all
// round.
#include <cmath>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/object_file_writer.h"
#include "tools/show_data/show_data.h"

namespace kro {

namespace {

constexpr float kShowObjectToreTwoPi = 6.2831853f;
constexpr float kRingRadius = 1.0f;
constexpr float kTubeRadius = 0.35f;
constexpr uint32_t kRings = 24;     // around the centre line
constexpr uint32_t kSegments = 12;  // around the tube
constexpr uint32_t kSmoothingGroup = 1;

// The torus about the y axis: vertex (r, s) at ring r and tube segment s,
// two faces per quad, coordinates running once round each way.
void makeTore(MeshObject* mesh) {
  mesh->allocateArrays(static_cast<int32_t>(kRings * kSegments), static_cast<int32_t>(2 * kRings * kSegments));
  for (uint32_t r = 0; r < kRings; ++r) {
    const float a = kShowObjectToreTwoPi * static_cast<float>(r) / static_cast<float>(kRings);
    for (uint32_t s = 0; s < kSegments; ++s) {
      const float b = kShowObjectToreTwoPi * static_cast<float>(s) / static_cast<float>(kSegments);
      const float fromAxis = kRingRadius + kTubeRadius * std::cos(b);
      MeshVertex& v = mesh->vertices[r * kSegments + s];
      v = MeshVertex{};
      v.position = Vec3(fromAxis * std::cos(a), kTubeRadius * std::sin(b), fromAxis * std::sin(a));
      v.uv0 = Vec2(static_cast<float>(r) / static_cast<float>(kRings), static_cast<float>(s) / static_cast<float>(kSegments));
      v.setColor(1.0f, 1.0f, 1.0f, 1.0f);
      const uint32_t r1 = (r + 1) % kRings;
      const uint32_t s1 = (s + 1) % kSegments;
      MeshFace& first = mesh->faces[2 * (r * kSegments + s)];
      MeshFace& second = mesh->faces[2 * (r * kSegments + s) + 1];
      first = MeshFace{};
      second = MeshFace{};
      first.setIndices(r * kSegments + s, r1 * kSegments + s, r1 * kSegments + s1);
      second.setIndices(r * kSegments + s, r1 * kSegments + s1, r * kSegments + s1);
      first.mark = second.mark = kSmoothingGroup;
    }
  }
  std::strncpy(mesh->name, "TORE", sizeof(mesh->name) - 1);
}

}  // namespace

ObjectFileWriter showToreObject() {
  ObjectFileWriter w;
  w.header();
  NodeTransform transforms[2]{};
  for (NodeTransform& t : transforms) {
    t.position = Vec3(0.0f, 0.0f, 0.0f);
    t.rotation.setIdentity();
    t.scale = Vec3(1.0f, 1.0f, 1.0f);
  }
  MeshObject mesh;
  makeTore(&mesh);
  w.mesh(0, 0, "TORE", transforms, &mesh, nullptr);
  mesh.freeMeshData();
  w.end();
  return w;
}

}  // namespace kro
