// "physic": the room of the physics scene. One world object, a box whose
// floor lies at y = 0 and whose walls enclose x -10..13 and z -17..7 (the
// up vector is (0, -1, 0), so the room rises towards negative y); its faces
// face outward, so the inverted copy the scene makes faces inward and holds
// the bodies. The one added object is the ball the scene copies into its 60
// bodies: a sphere of bounding radius 2 with material 0. Not lit: the scene
// player builds the lighting after the load.
#include "tools/scene_maker/maker/named_scenes.h"

#include "geometry/mesh/mesh_object.h"

namespace kro {

namespace {

constexpr float kBallRadius = 2.0f;
constexpr int kBallRings = 10;

void makeBall(MeshObject& m) { m.makeSphere(kBallRadius, kBallRings); }

}  // namespace

SceneDescription describePhysicScene() {
  SceneDescription d;
  ObjectDescription room;
  room.name = "room";
  // x -10..13, y -50..0, z -17..7.
  room.size = Vec3(23.0f, 50.0f, 24.0f);
  room.POS = Vec3(1.5f, -25.0f, -5.0f);
  room.textures = {1, 2};
  d.objects.push_back(room);
  ObjectDescription ball;
  ball.name = "ball";
  ball.shape = makeBall;
  ball.POS = Vec3(1.5f, -25.0f, -5.0f);
  ball.textures = {0};
  d.added.push_back(AddedObjectDescription{ball, ""});
  // A light reaches the room only within the world's distance scale (12) of
  // one of its edges: the key light stands by the corner (13, -17), opposite
  // the fill light by the corner (-10, 7), so that the bodies are lit from
  // both sides.
  d.lights.push_back(LightDescription{Vec3(7.0f, -24.0f, -11.0f), Vec3(1.0f, 0.95f, 0.85f), 0.002f, 80.0f});
  d.lights.push_back(LightDescription{Vec3(-6.0f, -8.0f, 3.0f), Vec3(0.6f, 0.7f, 1.0f), 0.005f, 50.0f});
  d.materials.push_back(MaterialDescription{0, 64, 64, 31});
  d.materials.push_back(MaterialDescription{0, 64, 64, 32});
  d.materials.push_back(MaterialDescription{0, 32, 32, 33});
  // Round the room from its corners at half height, looking at the middle
  // above the floor: five keys at speed 4 span 1,000 frame units, about 17 s.
  const Vec3 eyes[5] = {{12.0f, -20.0f, 6.0f},
                        {-9.0f, -22.0f, 6.0f},
                        {-9.0f, -20.0f, -16.0f},
                        {12.0f, -22.0f, -16.0f},
                        {12.0f, -20.0f, 6.0f}};
  for (const Vec3& eye : eyes) d.cameraPath.push_back(CameraKey{eye, Vec3(1.5f, -8.0f, -5.0f), 20.0f});
  d.cameraSpeed = 4;
  d.sceneText = "physic";
  return d;
}

}  // namespace kro
