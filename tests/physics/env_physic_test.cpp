#include "physics/env_physic.h"

#include <gtest/gtest.h>

#include <memory>

namespace kro {
namespace {

TEST(EnvPhysic, ConstructorZeroesTheCollisionFields) {
  const auto env = std::make_unique<EnvPhysic>();
  EXPECT_EQ(env->sphereTreeLevel, 3u);
  EXPECT_EQ(env->propCount, 0);
  EXPECT_EQ(env->planeCount, 0);
  EXPECT_EQ(env->contactCount, 0);
  EXPECT_EQ(env->leastDepth, 0.0f);
  EXPECT_EQ(env->leastAxis2.z, 0.0f);
  EXPECT_EQ(env->props[kMaxWorldProps - 1], nullptr);
  EXPECT_EQ(env->planeRestitution[kMaxWorldPlanes - 1], 0.0f);
  EXPECT_EQ(env->contactDepth[kMaxContacts - 1], 0.0f);
  EXPECT_EQ(env->contactOther[kMaxContacts - 1], 0u);
  EXPECT_EQ(contactMargin, 0.01f);
}

TEST(EnvPhysic, AppendContactWritesAllButTheDepth) {
  const auto env = std::make_unique<EnvPhysic>();
  env->contactDepth[0] = 7.0f;
  EXPECT_EQ(env->appendContact(Vec3(0, 1, 0), Vec3(1, 2, 3), kContactPlane, 5), 0);
  EXPECT_EQ(env->appendContact(Vec3(1, 0, 0), Vec3(4, 5, 6), kContactBody, 9), 1);
  EXPECT_EQ(env->contactCount, 2);
  EXPECT_EQ(env->contactDepth[0], 7.0f);
  EXPECT_EQ(env->contactNormal[0].y, 1.0f);
  EXPECT_EQ(env->contactPoint[1].z, 6.0f);
  EXPECT_EQ(env->contactKind[0], static_cast<uint32_t>(kContactPlane));
  EXPECT_EQ(env->contactOther[1], 9u);
}

TEST(EnvPhysic, AppendContactDropsWhenFull) {
  const auto env = std::make_unique<EnvPhysic>();
  env->contactCount = kMaxContacts - 1;
  EXPECT_EQ(env->appendContact(Vec3(0, 0, 1), Vec3(1, 1, 1), kContactBody, 3), kMaxContacts - 1);
  EXPECT_EQ(env->contactCount, kMaxContacts);
  EXPECT_EQ(env->appendContact(Vec3(0, 0, 1), Vec3(1, 1, 1), kContactBody, 4), -1);
  EXPECT_EQ(env->contactCount, kMaxContacts);
  EXPECT_EQ(env->contactOther[kMaxContacts - 1], 3u);
  env->contactCount = -1;  // a count out of range writes nothing either
  EXPECT_EQ(env->appendContact(Vec3(0, 0, 1), Vec3(1, 1, 1), kContactBody, 5), -1);
  EXPECT_EQ(env->contactCount, -1);
}

}  // namespace
}  // namespace kro
