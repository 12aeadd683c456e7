// The physics scene: the World's world objects become the fixed geometry of
// a physics world the scene owns, and 60 copies of the file's first added
// object fall and tumble in it as rigid bodies until second 157. The pieces
// (set-up, one frame, release) are public so that tests can drive frames.
#pragma once

#include <cstdint>

#include "demo/scenes/physics/physics_scene_frame.h"
#include "demo/scenes/physics/scene_physics_clock.h"
#include "foundation/math/vec.h"
#include "physics/env_physic.h"

namespace kro {

class MeshObject;
class Prop;

constexpr int32_t kPhysicBodies = 60;
constexpr uint32_t kPhysicEndSecond = 157;
// The body textures, by body index mod 5 (added object 0 keeps the file's).
constexpr int32_t kPhysicBodyTextures[5] = {0, 3, 4, 5, 6};
// The environment picture of the scene.
constexpr int32_t kPhysicPhongTexture = 2000;

// Everything the scene owns while it plays.
struct PhysicScene {
  EnvPhysic* physics;  // owned
  // Inverted copies of world objects 0 to 31, the physics world's fixed
  // objects; owned.
  MeshObject* fixedCopies[kMaxFixedObjects];
  int32_t fixedCopyCount;
  // Body i moves added object i; owned (with its box tree and face grid).
  Prop* bodies[kPhysicBodies];
  ScenePhysicsClock clock;
  CornerOverlays overlays;
  int32_t glowPasses;
  bool result;
};

// Start row i (0..59) of the bodies: column i mod 20 of a layer table, layer
// i div 20 (rows 0-19 lowest in the room's height order, 20-39 highest).
Vec3 physicStartPosition(int32_t row);

// The body set-up of the scene: a sphere of half the mesh's bounding radius
// with a one-box tree and a face grid over the mesh, mass 1, restitution 0.5,
// at rest, pulled up by a third of its radius, added to physics.
void setUpSceneBody(Prop& prop, EnvPhysic& physics, MeshObject& mesh);

// resetSceneSystem, the load and the whole set-up into s. False when the
// scene file cannot be played (one notice): nothing is left behind.
bool setUpPhysicScene(PhysicScene& s, const char* name, const char* topPicture, const char* bottomPicture,
                      int32_t glowPasses);
// The set-up after the load, on the World as it is.
void setUpPhysicWorld(PhysicScene& s, const char* topPicture, const char* bottomPicture, int32_t glowPasses);
// One pass of the frame loop; false when Escape (s.result false) or Space
// ended it.
bool runPhysicFrame(PhysicScene& s);
// The clean-up, whichever way the loop ended: physics, copies, bodies, the
// script's environments and the World.
void releasePhysicScene(PhysicScene& s);

// The scene function. option2 and option3 name corner overlay pictures (null
// for none); word4, introPicture and farPlane are not read.
bool runPhysicScene(const char* name, const char* option2, const char* option3, int32_t word4, int32_t glowPasses,
                    const char* introPicture, int32_t farPlane);

}  // namespace kro
