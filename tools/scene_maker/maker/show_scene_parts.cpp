// Box objects, rooms seen from inside and circling camera paths of the show's
// scene descriptions.
#include "tools/scene_maker/maker/show_scene_parts.h"

#include <cmath>
#include <utility>

#include "geometry/mesh/mesh_object.h"

namespace kro {

ObjectDescription describeBox(const std::string& name, const Vec3& size, const Vec3& pos, uint32_t type,
                              std::vector<uint16_t> textures) {
  ObjectDescription o;
  o.name = name;
  o.size = size;
  o.POS = pos;
  o.objectType = type;
  o.textures = std::move(textures);
  return o;
}

// Swapping the second and third corner of a face reverses its winding, and so the side it shows.
// The texture coordinates swap along with them, so each corner keeps its own.
void makeInwardBox(MeshObject& m, const Vec3& size) {
  m.makeBox(size.x, size.y, size.z);
  for (int32_t f = 0; f < m.faceCount; ++f) {
    std::swap(m.faces[f].v[1], m.faces[f].v[2]);
    std::swap(m.faces[f].uv[1], m.faces[f].uv[2]);
  }
  m.resolveFaceVertexPointers();
}

std::vector<CameraKey> circlingCamera(const Vec3& centre, float radius, float y, int32_t keys, float start, float turn) {
  std::vector<CameraKey> path;
  // n keys leave n - 1 gaps, so the last key lands on start + turn: 9 keys through pi step by pi /
  // 8. A single key stays at start without a division by zero, and a full turn makes the last key
  // repeat the first.
  const float step = keys > 1 ? turn / static_cast<float>(keys - 1) : 0.0f;
  for (int32_t k = 0; k < keys; ++k) {
    const float a = start + step * static_cast<float>(k);
    const Vec3 eye(centre.x + radius * std::cos(a), y, centre.z + radius * std::sin(a));
    path.push_back(CameraKey{eye, centre, radius});
  }
  return path;
}

}  // namespace kro
