/*
 * Builds mesh objects by hand and appends them to a World's object array, taking the next free
 * index each time. Every add of an object settles geometry, POS and kind before the world bounds
 * are computed, because later link and light queries read those bounds. Links, materials and
 * textures are then attached by index, while lights go into the World's Renderer.
 */
#include "tests/world/world_builder.h"

#include <cstdlib>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/owned_objects.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

int32_t WorldBuilder::addBox(const Vec3& lo, const Vec3& hi, uint32_t kind) {
  const Vec3 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
  return addBoxAt(lo, hi, kind, centre);
}

int32_t WorldBuilder::addBoxAt(const Vec3& lo, const Vec3& hi, uint32_t kind, const Vec3& pos) {
  MeshObject* const m = new MeshObject();
  m->makeSharedVertexBox(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
  // The box's local corners sit around the origin; shift them so that the
  // world box stays lo..hi whatever POS is.
  const Vec3 shift((lo.x + hi.x) * 0.5f - pos.x, (lo.y + hi.y) * 0.5f - pos.y, (lo.z + hi.z) * 0.5f - pos.z);
  // With lo.x 10.5, hi.x 20.5 and pos.x 10.8 the shift is 4.7: local corners at -5 and 5 become
  // -0.3 and 9.7, and adding POS gives 10.5 and 20.5 again.
  for (int32_t v = 0; v < m->vertexCount; ++v) {
    m->vertices[v].position = m->vertices[v].position.plus(shift.x, shift.y, shift.z);
  }
  m->POS = pos;
  m->objectType = kind;
  m->updateWorldTransform();
  computeWorldBounds(*m, 10000.0f);
  const int32_t i = w.objectCount++;
  w.objects[i].mesh = m;
  return i;
}

int32_t WorldBuilder::addMesh(const Vec3* points, int32_t pointCount, const uint32_t* corners,
                              int32_t faceCount, uint32_t kind) {
  MeshObject* const m = new MeshObject();
  m->allocateArrays(pointCount, faceCount);
  for (int32_t v = 0; v < pointCount; ++v) {
    m->vertices[v] = MeshVertex{};
    m->vertices[v].position = points[v];
  }
  for (int32_t f = 0; f < faceCount; ++f) {
    m->faces[f] = MeshFace{};
    m->faces[f].setIndices(corners[3 * f], corners[3 * f + 1], corners[3 * f + 2]);
  }
  m->resolveFaceVertexPointers();
  m->computeNormals(kAllFaces, Tolerances{});
  m->objectType = kind;
  m->updateWorldTransform();
  computeWorldBounds(*m, 10000.0f);
  const int32_t i = w.objectCount++;
  w.objects[i].mesh = m;
  return i;
}

int32_t WorldBuilder::addPoint(const Vec3& pos, uint32_t kind) {
  MeshObject* const m = new MeshObject();
  m->POS = pos;
  m->objectType = kind;
  computeWorldBounds(*m, 10000.0f);
  const int32_t i = w.objectCount++;
  w.objects[i].mesh = m;
  return i;
}

void WorldBuilder::link(int32_t a, int32_t b) {
  // Nothing checks for an existing entry, so repeated calls add repeated links, and linking an
  // object to itself puts two entries in its one record.
  w.objects[a].links.append(b);
  w.objects[b].links.append(a);
}

int32_t WorldBuilder::addLight(const Vec3& p) {
  Renderer& r = *w.renderer;
  const int32_t l = r.lightCount++;
  r.lights[l].position = p;
  return l;
}

void WorldBuilder::addMaterial(int32_t n, uint32_t kind, int32_t width, int32_t height) {
  MaterialImage& m = w.materialTextures[n];
  m.used = 1;
  m.kind = kind;
  m.width = width;
  m.height = height;
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  m.pixels = static_cast<uint8_t*>(std::malloc(bytes));
  std::memset(m.pixels, 0x80, bytes);
}

void WorldBuilder::setTexture(int32_t i, uint16_t n) { w.objects[i].mesh->setFaceTexture(n); }

void emptyWorld(World& w) {
  // Without its Renderer the World frees only what it holds itself. The Renderer's light count
  // therefore survives, and a test that adds lights after emptying must reset the count.
  Renderer* const kept = w.renderer;
  w.renderer = nullptr;
  w.freeAll();
  w.renderer = kept;
}

}  // namespace kro
