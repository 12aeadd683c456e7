// Bounds, centres, radius and parameter fills over the local vertex positions.
#include <cmath>

#include "geometry/mesh/mesh_object.h"

namespace kro {
namespace {

// Axis-aligned box grown from fixed start values: a box that starts at
// (start, -start) keeps a start value on an axis no vertex goes beyond.
struct Box {
  Vec3 min;
  Vec3 max;

  explicit Box(float start) : min(start, start, start), max(-start, -start, -start) {}

  void grow(const Vec3& p) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
  }
};

Box localBox(const MeshVertex* vertices, int32_t count, float start) {
  Box box(start);
  for (int32_t i = 0; i < count; ++i) box.grow(vertices[i].position);
  return box;
}

// (value - low) / (high - low); 0 where every vertex has the same value, which
// would otherwise divide by zero and leave a non-number in the vertex.
float unitRange(float value, float low, float high) {
  const float extent = high - low;
  return extent != 0.0f ? (value - low) / extent : 0.0f;
}

}  // namespace

Vec3& MeshObject::boundingBoxCentre(Vec3& out) const {
  const Box box = localBox(vertices, vertexCount, 100000.0f);
  out.set((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
          (box.min.z + box.max.z) * 0.5f);
  return out;
}

Vec3& MeshObject::centroid(Vec3& out) const {
  out.set(0, 0, 0);
  // An empty mesh has no centroid; (0, 0, 0) rather than 0 * infinity.
  if (vertexCount <= 0) return out;
  for (int32_t i = 0; i < vertexCount; ++i) {
    out.x += vertices[i].position.x;
    out.y += vertices[i].position.y;
    out.z += vertices[i].position.z;
  }
  const float r = 1.0f / static_cast<float>(vertexCount);
  out.set(out.x * r, out.y * r, out.z * r);
  return out;
}

namespace {

void moveBy(MeshObject& mesh, const Vec3& centre) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    Vec3& p = mesh.vertices[i].position;
    p = p.minus(centre.x, centre.y, centre.z);
  }
  for (int32_t k = 0; k < mesh.morphKeyCount; ++k) {
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
      Vec3& p = mesh.morphKeys[k][i].position;
      p = p.minus(centre.x, centre.y, centre.z);
    }
  }
  mesh.geometryChanged = 1;
}

}  // namespace

void MeshObject::recentreOnBoundingBox() {
  Vec3 centre{};
  moveBy(*this, boundingBoxCentre(centre));
}

void MeshObject::recentreOnCentroid() {
  Vec3 centre{};
  moveBy(*this, centroid(centre));
}

double MeshObject::boundingRadius() const {
  float largest = 0.0f;
  for (int32_t i = 0; i < vertexCount; ++i) {
    const float d = vertices[i].position.lengthSquared();
    if (d > largest) largest = d;
  }
  return std::sqrt(static_cast<double>(largest));
}

double MeshObject::boundingBoxVolume() const {
  const Box box = localBox(vertices, vertexCount, 1000000.0f);
  return static_cast<double>(box.max.x - box.min.x) * static_cast<double>(box.max.y - box.min.y) *
         static_cast<double>(box.max.z - box.min.z);
}

void MeshObject::fillVertexParameter(int slot, char mode) {
  // The slot names one of the four weights; anything else would write past them.
  if (slot < 0 || slot > 3) return;
  if (mode != 'R' && mode != 'X' && mode != 'Y' && mode != 'Z') return;
  const Box box = localBox(vertices, vertexCount, 10000.0f);
  float nearest = 10000.0f;
  float farthest = -10000.0f;
  for (int32_t i = 0; i < vertexCount; ++i) {
    const float d = static_cast<float>(vertices[i].position.length());
    if (d < nearest) nearest = d;
    if (d > farthest) farthest = d;
  }
  for (int32_t i = 0; i < vertexCount; ++i) {
    const Vec3& p = vertices[i].position;
    float value = 0.0f;
    switch (mode) {
      case 'R':
        value = unitRange(static_cast<float>(p.length()), nearest, farthest);
        break;
      case 'X':
        value = unitRange(p.x, box.min.x, box.max.x);
        break;
      case 'Y':
        value = unitRange(p.y, box.min.y, box.max.y);
        break;
      default:
        value = unitRange(p.z, box.min.z, box.max.z);
        break;
    }
    vertices[i].weights[slot] = value;
  }
}

}  // namespace kro
