// Deterministic worlds for the world and scene-file benchmarks. Size S is
// show-sized: 40 world objects of kinds 0, 1 and 2 (about 25,000 faces), 8
// point lights, the sun, 4 plants and 100 added objects; L is eight times S
// (320 objects, about 200,000 faces, 64 lights, 200 added objects) and 2L twice
// L. Each world has one skinned world object, one mirror surface, and added
// objects carrying INIT lines (some with a light), a few of them in no room.
// Rooms (kind 0) form a grid of touching boxes; a row of open-air tiles
// (kind 2) runs along the grid's edge; props (kind 1) stand inside rooms.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/renderer.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {
namespace bench {

struct WorldSize {
  const char* name;
  int32_t rooms;     // 768 faces each
  int32_t openAir;   // 768 faces each
  int32_t props;     // 48 faces each
  int32_t lights;
  int32_t plants;
  int32_t added;
};

constexpr WorldSize kSizeS{"S", 24, 8, 8, 8, 4, 100};
constexpr WorldSize kSizeL{"L", 192, 64, 64, 64, 4, 200};
constexpr WorldSize kSize2L{"2L", 384, 128, 128, 128, 4, 400};

constexpr float kRoomSide = 20.0f;
constexpr float kRoomHeight = 10.0f;
constexpr uint16_t kMirrorMaterial = 1;

// A box of side w, h, d with its faces split `levels` times (12 x 4^levels faces).
inline MeshObject* makeBoxMesh(float w, float h, float d, int levels) {
  MeshObject* mesh = new MeshObject();
  mesh->makeSharedVertexBox(w, h, d);
  for (int k = 0; k < levels; ++k) {
    MeshObject* const finer = mesh->subdivide();
    mesh->freeMeshData();
    delete mesh;
    mesh = finer;
  }
  return mesh;
}

inline int32_t addWorldObject(World& w, MeshObject* mesh, const Vec3& pos, uint32_t kind) {
  mesh->POS = pos;
  mesh->objectType = kind;
  mesh->updateWorldTransform();
  computeObjectBounds(*mesh);
  const int32_t i = w.objectCount++;
  w.objects[i].mesh = mesh;
  return i;
}

// Rooms per grid row: the grid is as square as the count allows.
inline int32_t gridColumns(int32_t rooms) {
  int32_t c = 1;
  while (c * c < rooms) ++c;
  return c;
}

// Room r's centre.
inline Vec3 roomCentre(int32_t r, int32_t columns) {
  return Vec3((static_cast<float>(r % columns) + 0.5f) * kRoomSide, kRoomHeight * 0.5f,
              (static_cast<float>(r / columns) + 0.5f) * kRoomSide);
}

// Fills an emptied World (objects, lights in its Renderer, plants, added
// objects, one skeleton, one mirror material). Same size, same world.
inline void generateWorld(World& w, const WorldSize& size) {
  Renderer& r = *w.renderer;
  const int32_t columns = gridColumns(size.rooms);
  const int32_t gridRows = (size.rooms + columns - 1) / columns;
  for (int32_t k = 0; k < size.rooms; ++k) {
    addWorldObject(w, makeBoxMesh(kRoomSide, kRoomHeight, kRoomSide, 3), roomCentre(k, columns), 0);
  }
  // Open-air tiles in a row past the last grid row, touching it and each other.
  const float tileZ = (static_cast<float>(gridRows) + 0.5f) * kRoomSide;
  for (int32_t k = 0; k < size.openAir; ++k) {
    const Vec3 pos((static_cast<float>(k) + 0.5f) * kRoomSide, kRoomHeight * 0.5f, tileZ);
    addWorldObject(w, makeBoxMesh(kRoomSide, kRoomHeight, kRoomSide, 3), pos, 2);
  }
  for (int32_t k = 0; k < size.props; ++k) {
    const Vec3 c = roomCentre((k * 7) % size.rooms, columns);
    addWorldObject(w, makeBoxMesh(2.0f, 2.0f, 2.0f, 1), Vec3(c.x + 3.0f, c.y + 2.0f, c.z - 3.0f), 1);
  }
  // The mirror: the first prop's faces name a mirror material.
  MaterialImage& mirror = w.materialTextures[kMirrorMaterial];
  mirror.used = 1;
  mirror.kind = kMaterialMirror;
  w.objects[size.rooms + size.openAir].mesh->setFaceTexture(kMirrorMaterial);
  // The skinned object: the second room gets a skeleton of one bone.
  Skeleton* const skeleton = new Skeleton();
  skeleton->root = new Bone(nullptr, 0);
  skeleton->ownBone(skeleton->root);
  w.objects[1].skeleton = skeleton;

  for (int32_t l = 0; l < size.lights; ++l) {
    const Vec3 c = roomCentre((l * 3) % size.rooms, columns);
    r.setPointLight(l, Vec3(c.x + 1.0f, c.y - 2.0f, c.z + 1.0f), 1.0f, 0.9f, 0.8f, 1.0f, 30.0f);
  }
  r.lightCount = size.lights;
  w.lightCount = size.lights;

  // Plants stand on the open-air tiles.
  for (int32_t k = 0; k < size.plants; ++k) {
    BranchObject* const first = new BranchObject();
    first->parameters = new BranchParameters();
    first->parameters->cardSize = 1.0f;
    first->position = Vec3((static_cast<float>(k) * 2.0f + 0.5f) * kRoomSide, kRoomHeight, tileZ);
    first->boundsMin = Vec3(-2.0f, -6.0f, -2.0f);
    first->boundsMax = Vec3(2.0f, 0.0f, 2.0f);
    w.branches[k].first = first;
    w.branches[k].second = new BranchObject();
  }
  w.branchCount = size.plants;

  // Added objects: small boxes in the rooms, every fifth one with a light in
  // its INIT text, the last few out in no room.
  for (int32_t k = 0; k < size.added; ++k) {
    MeshObject* const mesh = makeBoxMesh(1.0f, 1.0f, 1.0f, 0);
    const bool outside = k >= size.added - 3;
    const Vec3 c = outside ? Vec3(-500.0f - 10.0f * static_cast<float>(k), 0.0f, -500.0f)
                           : roomCentre((k * 5) % size.rooms, columns);
    mesh->POS = Vec3(c.x - 4.0f, c.y + 3.0f, c.z + 4.0f);
    mesh->updateWorldTransform();
    char text[96];
    if (k % 5 == 0) {
      std::snprintf(text, sizeof text, "INIT: LIGHT TOP 1.0 0.8 0.6\n");
    } else {
      std::snprintf(text, sizeof text, "INIT: NO SHADOW\n");
    }
    mesh->objectText = strdup(text);
    w.addedObjects[k].mesh = mesh;
  }
  w.addedCount = size.added;
}

inline int64_t worldFaceCount(const World& w) {
  int64_t faces = 0;
  for (int32_t i = 0; i < w.objectCount; ++i) faces += w.objects[i].mesh->faceCount;
  return faces;
}

// Query point k of a fixed spread over a world extent wide: the same points
// for every run of a size, so the point-query timings compare.
inline Vec3 queryPoint(int32_t k, float extent) {
  const float u = static_cast<float>((k * 7919) % 1000) / 1000.0f;
  const float v = static_cast<float>((k * 104729) % 997) / 997.0f;
  const float h = static_cast<float>((k * 31) % 100) / 10.0f;
  return Vec3(u * extent, h, v * extent);
}

}  // namespace bench
}  // namespace kro
