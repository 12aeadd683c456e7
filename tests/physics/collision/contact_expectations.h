// Checks of one appended contact shared by the collision test files: where it
// lies, how deep, and what it names. The normal is checked by each caller.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "physics/env_physic.h"

namespace kro {
namespace collision_fixture {

inline void expectContactAt(const EnvPhysic& env, int i, const Vec3& point, float depth, uint32_t kind,
                            uint32_t other) {
  EXPECT_NEAR(env.contactPoint[i].x, point.x, 1e-5f) << i;
  EXPECT_NEAR(env.contactPoint[i].y, point.y, 1e-5f) << i;
  EXPECT_NEAR(env.contactPoint[i].z, point.z, 1e-5f) << i;
  EXPECT_NEAR(env.contactDepth[i], depth, 1e-5f) << i;
  EXPECT_EQ(env.contactKind[i], kind) << i;
  EXPECT_EQ(env.contactOther[i], other) << i;
}

}  // namespace collision_fixture
}  // namespace kro
