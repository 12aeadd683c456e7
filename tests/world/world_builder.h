// Small worlds built in memory for the world tests: boxes of a given kind and
// place, with their links, lights and materials, in a World of the test's own
// (or one that the fixture hands over). Later world tests reuse it.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

class MeshObject;
class Renderer;
class World;

// Object kinds the scene file gives.
constexpr uint32_t kKindRoom = 0;
constexpr uint32_t kKindOther = 1;
constexpr uint32_t kKindOpenAir = 2;

class WorldBuilder {
 public:
  explicit WorldBuilder(World& target) : w(target) {}

  // A closed box of 8 shared corners and 12 faces spanning lo..hi in world
  // space, its POS at the box's centre (or at pos), world fields current and
  // world bounds computed. Returns the object's index.
  int32_t addBox(const Vec3& lo, const Vec3& hi, uint32_t kind);
  int32_t addBoxAt(const Vec3& lo, const Vec3& hi, uint32_t kind, const Vec3& pos);
  // A world object of the given triangles (three corner indices each, in the
  // winding that sets their normals) at POS 0, world fields current and world
  // bounds computed.
  int32_t addMesh(const Vec3* points, int32_t pointCount, const uint32_t* corners, int32_t faceCount,
                  uint32_t kind);
  // A world object without vertices or faces, POS at pos.
  int32_t addPoint(const Vec3& pos, uint32_t kind);
  // Links a and b both ways, as the link build does.
  void link(int32_t a, int32_t b);
  // A point light at p in the World's Renderer; raises its light count.
  int32_t addLight(const Vec3& p);
  // Material n in use, of the given kind, with a malloc'd RGBA picture.
  void addMaterial(int32_t n, uint32_t kind, int32_t width, int32_t height);
  // Every face of object i names material n.
  void setTexture(int32_t i, uint16_t n);

  World& w;
};

// Releases everything the World holds without a Renderer: the objects, their
// links, the plants and the material buffers.
void emptyWorld(World& w);

}  // namespace kro
