// The older variants' answer to body contacts: stepMode0 gathers the contacts
// with one partner into one impulse at their mean point along their mean
// normal; stepAlternate answers each contact; both share every impulse among
// all the contacts of the list.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/step_stages.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

constexpr float kStepOlderDt = 0.01f;

// The two-body world with body 0 falling onto its partner.
struct GatherWorld : physics_fixture::TwoBodyContactWorld {
  GatherWorld() { body.velocity = Vec3(0, 2, 0); }

  Vec3 answer(const Vec3* normals, int count, bool alternate) {
    body.force = Vec3(0, 0, 0);
    body.torque = Vec3(0, 0, 0);
    env->contactCount = 0;
    for (int c = 0; c < count; ++c) contact(normals[c], kContactBody, 1);
    answerGatheredBodyContacts(*env, 0, kStepOlderDt, alternate);
    return body.force;
  }
};

Vec3 tilted(float x) {
  const float length = std::sqrt(x * x + 1.0f);
  return Vec3(x / length, -1.0f / length, 0);
}

TEST(OlderContactAnswer, ThreeContactsWithOnePartner) {
  const Vec3 normals[3] = {tilted(0.0f), tilted(0.3f), tilted(-0.3f)};
  GatherWorld w;
  // stepMode0: the mean normal is (0, -1, 0): one impulse, divided by 3.
  const Vec3 gathered = w.answer(normals, 3, false);
  const Vec3 single = w.answer(normals, 1, false);
  EXPECT_NEAR(gathered.x, 0.0f, 1e-3f);
  EXPECT_NEAR(gathered.y, single.y / 3.0f, 1e-3f);
  // dA = n - 0.15 unit(vA) = (0, -1.15, 0), K = 1.15 + 1, vn = -2, e = 0.
  EXPECT_NEAR(single.y, -1.15f * (2.0f / 2.15f) / kStepOlderDt, 1e-2f);

  // stepAlternate: three impulses of their own, each divided by 3.
  const Vec3 each = w.answer(normals, 3, true);
  Vec3 sum(0, 0, 0);
  for (int c = 0; c < 3; ++c) {
    const Vec3 one = w.answer(&normals[c], 1, true);
    sum = Vec3(sum.x + one.x / 3.0f, sum.y + one.y / 3.0f, sum.z + one.z / 3.0f);
  }
  EXPECT_NEAR(each.x, sum.x, 1e-2f);
  EXPECT_NEAR(each.y, sum.y, 1e-2f);
  EXPECT_GT(std::fabs(each.y - gathered.y), 1.0f);  // not the gathered answer
}

}  // namespace
}  // namespace kro
