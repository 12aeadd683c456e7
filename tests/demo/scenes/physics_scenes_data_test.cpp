// The generated scene files of the physics and the metaball liquid scenes:
// each loads as the scene player loads it, with the objects those scenes
// need, and the scenes' set-up on them keeps every body in the room (resp.
// the trough) for 16 simulated seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "demo/scene_player.h"
#include "demo/scenes/bol_scene.h"
#include "demo/scenes/physic_scene.h"
#include "formats/scene_load_flags.h"
#include "geometry/mesh_object.h"
#include "physics/prop.h"
#include "script/builtins/physics_builtins.h"
#include "tests/demo/scenes/scene_test.h"
#include "world/world.h"

namespace kro {
namespace {

// Steps of 0.035 s in 16 seconds.
constexpr int kSixteenSeconds = 458;

class PhysicsScenesData : public SceneTest {
 protected:
  void TearDown() override {
    clearScriptPhysics();
    world.freeAll();
  }

  // The box of an object's vertices placed by its POS.
  struct Box {
    Vec3 min, max;
  };
  static Box placedBox(const MeshObject& m) {
    Box b{Vec3(1e9f, 1e9f, 1e9f), Vec3(-1e9f, -1e9f, -1e9f)};
    for (int32_t i = 0; i < m.vertexCount; ++i) {
      const Vec3 p = m.vertices[i].position.plus(m.POS.x, m.POS.y, m.POS.z);
      b.min = Vec3(std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z));
      b.max = Vec3(std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z));
    }
    return b;
  }
  static void load(const char* path) {
    resetSceneSystem();
    world.loadScene(path, kScenePlayerLoad);
    ASSERT_FALSE(world.lastLoadFailed()) << path;
  }
};

TEST_F(PhysicsScenesData, PhysicHoldsTheRoomAndOneBallOfRadiusTwo) {
  load("data/physic.kro");
  ASSERT_GE(world.objectCount, 1);
  EXPECT_LE(world.objectCount, 32);
  ASSERT_EQ(world.addedCount, 1);
  const MeshObject& ball = *world.addedObjects[0];
  EXPECT_NEAR(ball.boundingRadius(), 2.0, 1e-3);
  for (int32_t f = 0; f < ball.faceCount; ++f) ASSERT_EQ(ball.faces[f].texture, 0) << f;
  for (int32_t n = 0; n < 3; ++n) EXPECT_EQ(world.materialTextures[n].used, 1) << n;
  // Floor at y = 0, walls around x -10..13 and z -17..7, and room above the
  // highest start row (y -38.3, radius 1).
  const Box room = placedBox(*world.objects[0]);
  EXPECT_NEAR(room.max.y, 0.0f, 1e-3f);
  EXPECT_NEAR(room.min.x, -10.0f, 1e-3f);
  EXPECT_NEAR(room.max.x, 13.0f, 1e-3f);
  EXPECT_NEAR(room.min.z, -17.0f, 1e-3f);
  EXPECT_NEAR(room.max.z, 7.0f, 1e-3f);
  EXPECT_LT(room.min.y, -40.0f);
}

TEST_F(PhysicsScenesData, BolHoldsTheRoomThePropsAndTheTrough) {
  load("data/bol.kro");
  ASSERT_EQ(world.objectCount, 9);
  EXPECT_EQ(world.addedCount, 0);
  const Box trough = placedBox(*world.objects[kBolTroughObject]);
  EXPECT_NEAR(trough.min.x, -0.67f, 1e-3f);
  EXPECT_NEAR(trough.max.x, 2.97f, 1e-3f);
  EXPECT_NEAR(trough.min.z, -0.67f, 1e-3f);
  EXPECT_NEAR(trough.max.z, 0.67f, 1e-3f);
  EXPECT_NEAR(trough.max.y, -1.0f, 1e-3f);
  // Its sides reach above the highest start of the balls (y -3.18).
  EXPECT_LT(trough.min.y, -3.18f);
  EXPECT_NEAR(placedBox(*world.objects[kBolRoomObject]).max.y, 0.0f, 1e-3f);
}

TEST_F(PhysicsScenesData, PhysicBodiesStayInTheRoomForSixteenSeconds) {
  PhysicScene s{};
  ASSERT_TRUE(setUpPhysicScene(s, "data/physic.kro", nullptr, nullptr, 6));
  for (int step = 0; step < kSixteenSeconds; ++step) {
    s.physics->setStepLength(kScenePhysicsStepLength);
    s.physics->step();
  }
  int32_t resting = 0;
  for (int32_t i = 0; i < kPhysicBodies; ++i) {
    const Prop& b = *s.bodies[i];
    const float r = b.boundingRadius;
    EXPECT_LE(b.position.y, 0.0f - r * 0.5f) << i;
    EXPECT_GE(b.position.x, -10.0f) << i;
    EXPECT_LE(b.position.x, 13.0f) << i;
    EXPECT_GE(b.position.z, -17.0f) << i;
    EXPECT_LE(b.position.z, 7.0f) << i;
    resting += b.position.y > -10.0f ? 1 : 0;
  }
  // They fell: most lie in the lower part of the room.
  EXPECT_GT(resting, kPhysicBodies / 2);
  releasePhysicScene(s);
}

TEST_F(PhysicsScenesData, BolBallsStayInTheTroughForSixteenSeconds) {
  std::unique_ptr<BolScene> s(new BolScene());
  bool escaped = false;
  ASSERT_TRUE(setUpBolScene(*s, "data/bol.kro", nullptr, nullptr, 6, nullptr, escaped));
  for (int step = 0; step < kSixteenSeconds; ++step) {
    s->physics->setStepLength(kScenePhysicsStepLength);
    s->physics->step();
    updateBolLiquid(*s);
  }
  for (int32_t n = 0; n < kBolBodies; ++n) {
    const Vec3 p = s->bodies[n].position;
    // Above the trough's floor and between its walls (a ball may splash
    // higher than the walls' top edge).
    EXPECT_LE(p.y, -1.0f) << n;
    EXPECT_GE(p.x, kBolMinX) << n;
    EXPECT_LE(p.x, kBolMaxX) << n;
    EXPECT_GE(p.z, kBolMinZ) << n;
    EXPECT_LE(p.z, kBolMaxZ) << n;
  }
  releaseBolScene(*s);
}

}  // namespace
}  // namespace kro
