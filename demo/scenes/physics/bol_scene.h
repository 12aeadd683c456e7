// The metaball liquid scene: the room and the trough of the scene file (world
// objects 0 and 8) hold 36 small sphere bodies of a physics world the scene
// owns; a metaball surface through the body positions is rebuilt every frame
// and drawn as the liquid until second 141. The pieces (set-up, one frame,
// release) are public so that tests can drive frames.
#pragma once

#include <cstdint>

#include "demo/scenes/physics/physics_scene_frame.h"
#include "demo/scenes/physics/scene_physics_clock.h"
#include "foundation/math/vec.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/env_physic.h"
#include "physics/prop.h"

namespace kro {

class MetaballField;

constexpr int32_t kBolBodies = 36;
constexpr uint32_t kBolEndSecond = 141;
// The world objects that hold the balls: the trough, then the room.
constexpr int32_t kBolTroughObject = 8;
constexpr int32_t kBolRoomObject = 0;
constexpr int32_t kBolLiquidTexture = 2000;
// Where the balls may go: x and z are clamped into these after each frame's
// physics (the trough's inside less a ball's radius); y never is.
constexpr float kBolMinX = -0.5f;
constexpr float kBolMaxX = 2.8f;
constexpr float kBolMinZ = -0.5f;
constexpr float kBolMaxZ = 0.5f;

// Everything the scene owns while it plays.
struct BolScene {
  EnvPhysic* physics;  // owned
  // Inverted copies of the trough and the room; owned.
  MeshObject* fixedCopies[2];
  // The ball mesh, whose one-box tree all bodies share (owned through body 0).
  MeshObject ballMesh;
  Prop bodies[kBolBodies];
  MetaballField* field;  // owned; ball n follows body n
  ScenePhysicsClock clock;
  CornerOverlays overlays;
  int32_t glowPasses;
  bool result;
};

// Start place of body n = 12a + 3b + c: a grid of 3 x 4 x 3 around the
// trough's left end; every column but the central one starts 0.25 lower.
Vec3 bolStartPosition(int32_t n);

// resetSceneSystem, the optional loading picture, the load and the whole
// set-up into s. False when the scene cannot be played: loaded is then false
// and escaped tells whether Escape ended the loading picture; a scene file
// without world objects 0 and 8 is told in one notice. Nothing is left behind.
bool setUpBolScene(BolScene& s, const char* name, const char* topPicture, const char* bottomPicture,
                   int32_t glowPasses, const char* introPicture, bool& escaped);
// The set-up after the load, on the World as it is.
void setUpBolWorld(BolScene& s, const char* topPicture, const char* bottomPicture, int32_t glowPasses);
// One pass of the frame loop; false when Escape (s.result false) or Space
// ended it.
bool runBolFrame(BolScene& s);
// Each body's x and z clamped into the trough and its ball put on it; then
// the surface is rebuilt.
void updateBolLiquid(BolScene& s);
void releaseBolScene(BolScene& s);

// The scene function. option2 and option3 name corner overlay pictures and
// introPicture a loading picture (null for none); word4 and farPlane are not
// read.
bool runBolScene(const char* name, const char* option2, const char* option3, int32_t word4, int32_t glowPasses,
                 const char* introPicture, int32_t farPlane);

}  // namespace kro
