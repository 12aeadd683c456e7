// Object bounds and the link records: which world objects touch or stand in
// one another.
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

constexpr float kWorldBoundsLocalBoundsStart = 10000.0f;
constexpr float kLinkBoundsStart = 1e7f;
constexpr uint32_t kWorldBoundsOpenAir = 2;
constexpr uint32_t kKindWithoutIsolatedLinks = 1;
constexpr int kAdjacencyProbes = 16;

void boundsFrom(MeshObject& mesh, float start, bool world) {
  float* const b = mesh.worldBounds;
  b[kMinX] = b[kMinY] = b[kMinZ] = start;
  b[kMaxX] = b[kMaxY] = b[kMaxZ] = -start;
  for (int32_t v = 0; v < mesh.vertexCount; ++v) {
    const Vec3& p = world ? mesh.vertices[v].worldPosition : mesh.vertices[v].position;
    const float c[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      if (c[axis] < b[2 * axis]) b[2 * axis] = c[axis];
      if (c[axis] > b[2 * axis + 1]) b[2 * axis + 1] = c[axis];
    }
  }
}

// The probe base below the middle of the box's top.
Vec3 probeBase(const float* b) {
  return Vec3((b[kMinX] + b[kMaxX]) * 0.5f, b[kMinY] - 1.0f, (b[kMinZ] + b[kMaxZ]) * 0.5f);
}

bool verticalHit(MeshObject& mesh, const Vec3& p, float h) {
  return mesh.findSegmentHit(p, p.plus(0.0f, h, 0.0f), p);
}

// Vertices closer than 0.1 make two meshes touch; boxes more than twice that
// apart on some axis cannot hold such a pair. Most pairs of a scene are apart
// on one axis, and the vertex test would build a grid for each of them.
bool boxesApartOnSomeAxis(const float* a, const float* b) {
  constexpr float kApart = 0.2f;
  for (int axis = 0; axis < 3; ++axis) {
    if (a[2 * axis + 1] + kApart < b[2 * axis] || b[2 * axis + 1] + kApart < a[2 * axis]) return true;
  }
  return false;
}

void link(WorldObject* objects, int32_t a, int32_t b) {
  objects[a].links.append(b);
  objects[b].links.append(a);
}

}  // namespace

void computeObjectBounds(MeshObject& mesh) { boundsFrom(mesh, kWorldBoundsLocalBoundsStart, false); }

void computeWorldBounds(MeshObject& mesh, float start) { boundsFrom(mesh, start, true); }

bool positionInBounds(const MeshObject& a, const MeshObject& b, float margin) {
  if (&a == &b) return false;
  const float* const w = b.worldBounds;
  const float grown[6] = {w[kMinX] - margin, w[kMaxX] + margin, w[kMinY] - margin,
                          w[kMaxY] + margin, w[kMinZ] - margin, w[kMaxZ] + margin};
  return boxHolds(grown, a.POS.x, a.POS.y, a.POS.z);
}

bool World::objectsAdjacent(int32_t i, int32_t j) {
  MeshObject& a = *objects[i].mesh;
  MeshObject& b = *objects[j].mesh;
  const Vec3 pA = probeBase(a.worldBounds);
  const Vec3 pB = probeBase(b.worldBounds);
  const float heightA = a.worldBounds[kMaxY] - a.worldBounds[kMinY];
  const float heightB = b.worldBounds[kMaxY] - b.worldBounds[kMinY];
  const float h = heightA > heightB ? heightA : heightB;
  if (a.objectType != kWorldBoundsOpenAir || b.objectType != kWorldBoundsOpenAir) return true;
  if (!verticalHit(a, pA, h)) return true;
  if (!verticalHit(b, pB, h)) return true;
  // Open air meets open air only where every probe between the two centres
  // stands over one of them.
  bool adjacent = true;
  const Vec3 step = pB.minus(pA.x, pA.y, pA.z);
  for (int k = 0; k < kAdjacencyProbes; ++k) {
    const float t = static_cast<float>(k) * 0.0625f;
    const Vec3 p = pA.plus(step.x * t, step.y * t, step.z * t);
    if (!verticalHit(a, p, h) && !verticalHit(b, p, h)) adjacent = false;
  }
  return adjacent;
}

void World::buildLinks() {
  for (int32_t i = 0; i < objectCount; ++i) computeWorldBounds(*objects[i].mesh, kLinkBoundsStart);
  for (WorldObject& object : objects) object.links.count = 0;
  for (int32_t i = 0; i < objectCount; ++i) {
    const MeshObject& a = *objects[i].mesh;
    for (int32_t j = i + 1; j < objectCount; ++j) {
      const MeshObject& b = *objects[j].mesh;
      const bool touching = !boxesApartOnSomeAxis(a.worldBounds, b.worldBounds) && a.boundsOverlap(b);
      if (touching) {
        if (objectsAdjacent(i, j)) link(objects, i, j);
      } else if ((a.objectType == kWorldBoundsOpenAir) == (b.objectType == kWorldBoundsOpenAir)) {
        const Vec3 c = boxCentre(b.worldBounds);
        if (boxHolds(a.worldBounds, c.x, c.y, c.z)) link(objects, i, j);
      }
    }
  }
  // An object that touches nothing joins every box that holds its centre; its
  // own box does too, so it lists itself twice.
  for (int32_t i = 0; i < objectCount; ++i) {
    if (objects[i].links.count != 0) continue;
    const Vec3 c = boxCentre(objects[i].mesh->worldBounds);
    for (int32_t k = 0; k < objectCount; ++k) {
      if (objects[k].mesh->objectType == kKindWithoutIsolatedLinks) continue;
      if (!boxHolds(objects[k].mesh->worldBounds, c.x, c.y, c.z)) continue;
      objects[k].links.append(i);
      objects[i].links.append(k);
    }
  }
}

}  // namespace kro
