// Bodies kept in by fixed objects over long runs, at the script layer's
// sub-steps and at the physics scene's: boxes and spheres thrown about a
// closed room never leave it, and the particle scene's balls, whose sphere is
// half the size of the box over their mesh, never end below the floor of its
// room. Long: each run takes seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using physics_fixture::addBoxFixedObject;
using physics_fixture::buildRoom;
using physics_fixture::FixtureWorld;
using physics_fixture::OwnerSettings;
using physics_fixture::scriptBox;
using physics_fixture::settingsName;
using physics_fixture::sphereBody;
using physics_fixture::useOwnerSettings;

constexpr int kLongRun = 5000;

// A room of inner size 12 x 8 x 12 over the origin, its floor's top at y = 0
// (+y is down): floor, ceiling and four walls, each a box one unit thick, of
// the owner's fixed-object material.
constexpr float kRoomHalfSide = 6.0f;
constexpr float kRoomHeight = 8.0f;

void closedRoom(FixtureWorld& w, OwnerSettings settings) {
  useOwnerSettings(*w.env, settings);
  const bool script = settings == OwnerSettings::kScript;
  const float r = script ? 0.2f : 0.1f;
  const float f = script ? 0.3f : 0.1f;
  const int32_t cells = script ? 8 : 3;
  const float side = 2.0f * kRoomHalfSide + 2.0f;
  const float wallY = -0.5f * kRoomHeight;
  const float out = kRoomHalfSide + 0.5f;
  addBoxFixedObject(w, Vec3(side, 1, side), Vec3(0, 0.5f, 0), r, f, cells);
  addBoxFixedObject(w, Vec3(side, 1, side), Vec3(0, -kRoomHeight - 0.5f, 0), r, f, cells);
  addBoxFixedObject(w, Vec3(1, kRoomHeight, side), Vec3(-out, wallY, 0), r, f, cells);
  addBoxFixedObject(w, Vec3(1, kRoomHeight, side), Vec3(out, wallY, 0), r, f, cells);
  addBoxFixedObject(w, Vec3(side, kRoomHeight, 1), Vec3(0, wallY, -out), r, f, cells);
  addBoxFixedObject(w, Vec3(side, kRoomHeight, 1), Vec3(0, wallY, out), r, f, cells);
}

// A small linear congruential sequence: the same throws on every run.
struct Throws {
  uint32_t state = 12345u;
  float next() {  // in [-1, 1)
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

bool insideClosedRoom(const Vec3& p) {
  return p.x > -kRoomHalfSide && p.x < kRoomHalfSide && p.z > -kRoomHalfSide && p.z < kRoomHalfSide &&
         p.y < 0.0f && p.y > -kRoomHeight;
}

class ClosedRoom : public ::testing::TestWithParam<OwnerSettings> {};

// Twenty boxes of sides 0.4 to 1 and twenty spheres of radii 0.2 to 0.5 on a
// grid inside the room, each thrown in its own direction at up to 8 units
// per second: wherever they hit the floor, the ceiling, a wall or the edge
// between two, or each other, none leaves the room.
TEST_P(ClosedRoom, ThrownBoxesAndSpheresStayInside) {
  constexpr int kBodies = 40;
  constexpr float kFastest = 8.0f;
  FixtureWorld w;
  closedRoom(w, GetParam());
  Throws throws;
  Prop* bodies[kBodies] = {};
  for (int k = 0; k < kBodies; ++k) {
    const Vec3 at(-4.5f + 3.0f * static_cast<float>(k % 4), -1.5f - 2.0f * static_cast<float>(k / 16),
                  -4.5f + 3.0f * static_cast<float>((k / 4) % 4));
    const float size = 0.5f + 0.5f * throws.next();  // 0 to 1
    const float side = 0.4f + 0.6f * size;
    Prop* body = k % 2 == 0 ? scriptBox(w, Vec3(side, side, side), at)
                            : sphereBody(w, 0.2f + 0.3f * size, 1.0f, 0.5f, at);
    const Vec3 direction(throws.next(), throws.next(), throws.next());
    const float speed = kFastest * std::fabs(throws.next());
    body->velocity = direction.dividedBy(std::sqrt(static_cast<float>(direction.lengthSquared())) / speed);
    ASSERT_TRUE(w.env->addProp(body));
    bodies[k] = body;
  }
  for (int s = 0; s < kLongRun; ++s) {
    w.step();
    for (int k = 0; k < kBodies; ++k)
      ASSERT_TRUE(insideClosedRoom(bodies[k]->position)) << "body " << k << ", step " << s;
  }
}

// The particle scene's balls in its room, 20 and 60 of them: none ends below
// the floor, whose top face lies at y = 0. Their box, over the whole mesh, is
// twice their sphere: the depth correction never pushed a resting ball, which
// sank out of the room through the floor.
TEST_P(ClosedRoom, TheParticleSceneBallsStayAboveTheFloor) {
  for (const int n : {20, 60}) {
    FixtureWorld w;
    buildRoom(w, n, GetParam());
    for (int s = 0; s < kLongRun; ++s) {
      w.step();
      for (int32_t i = 0; i < w.env->propCount; ++i)
        ASSERT_LE(w.env->props[i]->position.y, 0.0f) << n << " balls: ball " << i << ", step " << s;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ClosedRoom, ::testing::Values(OwnerSettings::kScript, OwnerSettings::kScene),
                         [](const ::testing::TestParamInfo<OwnerSettings>& info) {
                           return std::string(settingsName(info.param));
                         });

}  // namespace
}  // namespace kro
