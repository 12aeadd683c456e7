// "bol": the room of the metaball liquid scene. World object 0 is the room
// (floor at y = 0, up towards negative y), 1 to 7 are props on its floor and
// 8 is the trough the balls fall into: an open box with inner x -0.67..2.97,
// z -0.67..0.67 and its floor at y = -1.0. Room and trough face outward, so
// the inverted copies the scene makes face inward and hold the balls. Object
// 9 is the room's walls facing inward, seen from the camera inside the room
// and never given to the physics.
#include "tools/scene_maker/maker/named_scenes.h"

#include <string>

#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/maker/show_scene_parts.h"

namespace kro {

namespace {

// The trough around its centre (1.15, -2.25, 0): 3.64 x 2.5 x 1.34.
constexpr float kTroughWidth = 3.64f;
constexpr float kTroughHeight = 2.5f;
constexpr float kTroughDepth = 1.34f;
// The box's first two faces close its top side (y = -h/2); the trough has
// none, so the liquid shows from above.
constexpr int32_t kTopFaces = 2;
// The room: x -6..8, y -8..0, z -6..6.
const Vec3 kRoomSize(14.0f, 8.0f, 12.0f);
const Vec3 kRoomCentre(1.0f, -4.0f, 0.0f);

void makeTrough(MeshObject& m) {
  MeshObject box;
  box.makeBox(kTroughWidth, kTroughHeight, kTroughDepth);
  m.allocateArrays(box.vertexCount, box.faceCount - kTopFaces);
  for (int32_t v = 0; v < box.vertexCount; ++v) m.vertices[v] = box.vertices[v];
  for (int32_t f = 0; f < m.faceCount; ++f) m.faces[f] = box.faces[f + kTopFaces];
  m.resolveFaceVertexPointers();
  box.freeMeshData();
}

void makeWalls(MeshObject& m) { makeInwardBox(m, kRoomSize); }

ObjectDescription prop(int32_t n, const Vec3& size, const Vec3& pos) {
  ObjectDescription o;
  o.name = "prop " + std::to_string(n);
  o.size = size;
  // Standing on the floor: its centre half its height above y = 0.
  o.POS = Vec3(pos.x, -size.y / 2.0f, pos.z);
  o.textures = {static_cast<uint16_t>(n % 2 + 1)};
  return o;
}

}  // namespace

SceneDescription describeBolScene() {
  SceneDescription d;
  ObjectDescription room;
  room.name = "room";
  room.size = kRoomSize;
  room.POS = kRoomCentre;
  room.textures = {0, 1};
  d.objects.push_back(room);
  const struct {
    Vec3 size, pos;
  } props[7] = {
      {{1.0f, 1.0f, 1.0f}, {-3.0f, 0.0f, 2.5f}}, {{0.6f, 2.0f, 0.6f}, {5.5f, 0.0f, 2.0f}},
      {{1.5f, 0.5f, 1.0f}, {-2.5f, 0.0f, -2.5f}}, {{0.8f, 1.2f, 0.8f}, {4.5f, 0.0f, -3.0f}},
      {{0.4f, 3.0f, 0.4f}, {-4.5f, 0.0f, -4.5f}}, {{2.0f, 0.3f, 0.8f}, {1.0f, 0.0f, 3.5f}},
      {{0.7f, 0.7f, 0.7f}, {6.5f, 0.0f, 4.5f}},
  };
  for (int32_t n = 0; n < 7; ++n) d.objects.push_back(prop(n + 1, props[n].size, props[n].pos));
  ObjectDescription trough;
  trough.name = "trough";
  trough.shape = makeTrough;
  trough.POS = Vec3(1.15f, -(kTroughHeight / 2.0f + 1.0f), 0.0f);
  trough.textures = {2};
  d.objects.push_back(trough);
  ObjectDescription walls;
  walls.name = "walls";
  walls.shape = makeWalls;
  walls.POS = kRoomCentre;
  walls.textures = {0, 1};
  d.objects.push_back(walls);
  d.lights.push_back(LightDescription{Vec3(1.0f, -6.5f, 0.0f), Vec3(1.0f, 0.95f, 0.9f), 0.02f, 20.0f});
  d.lights.push_back(LightDescription{Vec3(-4.0f, -4.0f, 4.0f), Vec3(0.6f, 0.7f, 1.0f), 0.05f, 15.0f});
  d.materials.push_back(MaterialDescription{0, 64, 64, 41});
  d.materials.push_back(MaterialDescription{0, 64, 64, 42});
  d.materials.push_back(MaterialDescription{0, 32, 32, 43});
  // Above the trough, swinging from one side to the other.
  const Vec3 eyes[5] = {{-2.0f, -6.0f, -4.0f}, {1.15f, -6.5f, -4.5f}, {4.5f, -6.0f, -4.0f},
                        {1.15f, -6.5f, -4.5f}, {-2.0f, -6.0f, -4.0f}};
  for (const Vec3& eye : eyes) d.cameraPath.push_back(CameraKey{eye, Vec3(1.15f, -1.5f, 0.0f), 6.0f});
  d.cameraSpeed = 4;
  d.sceneText = "bol";
  return d;
}

}  // namespace kro
