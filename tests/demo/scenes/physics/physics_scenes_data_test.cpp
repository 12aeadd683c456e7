// The generated scene files of the physics and the metaball liquid scenes
// under the scenes' own set-up: 16 simulated seconds keep every body in the
// room (resp. the trough). What the files hold is checked in tests/show.
#include <gtest/gtest.h>

#include <memory>

#include "demo/scene_player.h"
#include "demo/scenes/physics/bol_scene.h"
#include "demo/scenes/physics/physic_scene.h"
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
};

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
