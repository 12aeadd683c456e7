// Bodies dropped onto a plane or a fixed ground box: whatever the restitution,
// no bounce climbs above the height the body was released from, at the script
// layer's sub-steps and at the physics scene's.
#include <gtest/gtest.h>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using physics_fixture::addBoxFixedObject;
using physics_fixture::FixtureWorld;
using physics_fixture::scriptBox;
using physics_fixture::sphereBody;
using physics_fixture::useParticleSceneSettings;
using physics_fixture::useScriptSettings;

enum class DropGround { kPlane, kFixedBox };
enum class DropBody { kSphere, kBox };
enum class DropSettings { kScript, kScene };

// The centre's release height above the ground's top (+y is down).
constexpr float kReleaseHeight = 3.0f;
constexpr int kDropSteps = 1500;

struct Drop {
  float peak;    // highest centre after the body first reached the ground
  float lowest;  // lowest centre over the whole run
};

// Drops the body with the ground's and its own restitution e and follows it.
// The fixed box's top face is two triangles meeting on its diagonal; the body
// falls beside that edge, onto one face.
Drop dropOnce(DropSettings settings, DropGround ground, DropBody body, float e) {
  FixtureWorld w;
  if (settings == DropSettings::kScript) {
    useScriptSettings(*w.env);
  } else {
    w.env->clear();
    useParticleSceneSettings(*w.env);
  }
  if (ground == DropGround::kPlane) {
    EXPECT_TRUE(w.env->addPlane(0, -1, 0, 0, e, 0.3f));  // y = 0, solid below
  } else {
    EXPECT_NE(addBoxFixedObject(w, Vec3(8, 1, 8), Vec3(0, 0.5f, 0), e, 0.3f, 8), nullptr);
  }
  const Vec3 at(1.5f, -kReleaseHeight, 0.4f);
  Prop* prop = body == DropBody::kSphere ? sphereBody(w, 0.25f, 1.0f, e, at)
                                     : scriptBox(w, Vec3(1, 1, 1), at);
  prop->setRestitution(e);
  prop->restCounter = 3;
  EXPECT_TRUE(w.env->addProp(prop));
  const float halfHeight = body == DropBody::kSphere ? 0.25f : 0.5f;
  Drop result{-1.0f, kReleaseHeight};
  bool landed = false;
  for (int s = 0; s < kDropSteps; ++s) {
    w.step();
    const float height = -prop->position.y;
    if (height < result.lowest) result.lowest = height;
    if (height - halfHeight < 0.05f) landed = true;
    if (landed && height > result.peak) result.peak = height;
  }
  EXPECT_TRUE(landed);
  return result;
}

TEST(BounceHeight, NoBounceClimbsAboveTheRelease) {
  for (const DropSettings settings : {DropSettings::kScript, DropSettings::kScene}) {
    for (const DropGround ground : {DropGround::kPlane, DropGround::kFixedBox}) {
      for (const DropBody body : {DropBody::kSphere, DropBody::kBox}) {
        for (const float e : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
          SCOPED_TRACE(testing::Message()
                       << (settings == DropSettings::kScript ? "script" : "scene") << " sub-steps, "
                       << (ground == DropGround::kPlane ? "plane" : "fixed box") << ", "
                       << (body == DropBody::kSphere ? "sphere" : "box") << ", restitution " << e);
          const Drop d = dropOnce(settings, ground, body, e);
          EXPECT_LE(d.peak, kReleaseHeight * 1.001f);
          // It lands on the ground and stays out of it.
          const float halfHeight = body == DropBody::kSphere ? 0.25f : 0.5f;
          EXPECT_GT(d.lowest, halfHeight - 0.05f);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kro
