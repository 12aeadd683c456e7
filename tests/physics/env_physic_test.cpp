/*
 * Checks the parts of EnvPhysic that can be tested without running a step: construction values,
 * plain setters, the two pair tables, the scratch records and the contact list. Each test builds
 * its own world on the heap, so no state passes from one test to another. Fields are written
 * directly where a test needs a starting state that the methods would not quickly reach, such as a
 * nearly full contact list. Large arrays are mostly sampled at their last element, which shows
 * that initialisation reaches the end.
 */
#include "physics/env_physic.h"

#include <gtest/gtest.h>

#include <memory>

namespace kro {
namespace {

TEST(EnvPhysic, ConstructionValues) {
  const auto env = std::make_unique<EnvPhysic>();
  EXPECT_EQ(env->gravity, 9.81f);
  EXPECT_EQ(env->stepLength, 1.0f);
  EXPECT_EQ(env->stepMode, static_cast<uint32_t>(kStepModeDefault));
  EXPECT_EQ(env->stepVariant, 0);
  EXPECT_EQ(env->adaptiveSubsteps, 1);
  EXPECT_EQ(env->substepLimitFactor, 16u);
  EXPECT_EQ(env->restFrames, 0u);
  EXPECT_EQ(env->eventsEnabled, 0);
  EXPECT_EQ(env->approximation, 0);
  EXPECT_EQ(env->finePass, 0);
  EXPECT_EQ(env->substeps, 0u);
  EXPECT_EQ(env->chainCount, 0);
  EXPECT_EQ(env->fixedObjectCount, 0);
  EXPECT_EQ(env->touchedCount, 0);
  EXPECT_EQ(env->events.count, 0);
  EXPECT_EQ(env->events.head, nullptr);
  // The index starts at -1, not 0, so zero-filling the record would not be enough to construct it.
  EXPECT_EQ(env->events.cursorIndex, -1);
  EXPECT_EQ(env->chains[kMaxChains - 1], nullptr);
  EXPECT_EQ(env->pairCandidates[kMaxPairBodies * kMaxPairBodies - 1], 0);
  EXPECT_EQ(env->pairSeparated[0], 0);
  EXPECT_EQ(env->propVelocities[kMaxPairBodies - 1].y, 0.0f);
  EXPECT_EQ(env->propAccumulators[kMaxPairBodies - 1].count, 0u);
  EXPECT_EQ(env->touchedProps[kMaxPairBodies - 1], 0u);
  for (const FixedObject& fixed : env->fixedObjects) {
    EXPECT_EQ(fixed.faceTree.root, nullptr);
    EXPECT_EQ(fixed.externalMatrix, 0);
    for (int r = 0; r < 4; ++r) {
      // Each fixed object starts with the identity matrix: 1 where row equals column, 0 elsewhere.
      for (int c = 0; c < 4; ++c) EXPECT_EQ(fixed.matrix.m[r][c], r == c ? 1.0f : 0.0f);
    }
  }
}

TEST(EnvPhysic, SettersStoreTheirValues) {
  const auto env = std::make_unique<EnvPhysic>();
  env->setGravity(9.8f);
  env->setSubsteps(3);
  env->setStepLength(0.035f);
  env->setApproximation(1);
  env->disableAdaptiveSubsteps();
  env->setSubstepLimitFactor(4);
  env->enableCollisionEvents();
  env->setRestFrames(3);
  // Both fields are moved off their construction values first, otherwise the reset below could do
  // nothing and still pass.
  env->stepMode = kStepModeOlder;
  env->stepVariant = 1;
  env->setDefaultStepMode();
  EXPECT_EQ(env->gravity, 9.8f);
  EXPECT_EQ(env->substeps, 3u);
  EXPECT_EQ(env->stepLength, 0.035f);
  EXPECT_EQ(env->approximation, 1);
  // The off state is checked before switching back on, because 1 is also the construction value.
  EXPECT_EQ(env->adaptiveSubsteps, 0);
  env->enableAdaptiveSubsteps();
  EXPECT_EQ(env->adaptiveSubsteps, 1);
  EXPECT_EQ(env->substepLimitFactor, 4u);
  EXPECT_EQ(env->eventsEnabled, 1);
  EXPECT_EQ(env->restFrames, 3u);
  EXPECT_EQ(env->stepMode, static_cast<uint32_t>(kStepModeDefault));
  EXPECT_EQ(env->stepVariant, 0);
}

TEST(EnvPhysic, PairTablesAreIndexedRowTimes64) {
  const auto env = std::make_unique<EnvPhysic>();
  // The index is row * 64 + column, so these are 3 * 64 + 5 = 197 and its mirror 5 * 64 + 3 = 323.
  // Setting one order does not set the other, which is why both are written.
  env->setPairContact(3 * 64 + 5);
  env->setPairContact(5 * 64 + 3);
  env->setPairSeparated(197);
  EXPECT_EQ(env->getPairContact(197), 1);
  EXPECT_EQ(env->getPairContact(323), 1);
  EXPECT_EQ(env->getPairContact(198), 0);
  EXPECT_EQ(env->getPairSeparated(197), 1);
  // Only 197 was marked as separated, so the mirrored entry stays 0 although the contact table has
  // both.
  EXPECT_EQ(env->getPairSeparated(323), 0);
  // Outside the tables nothing is written and 0 is read.
  env->setPairContact(-1);
  // 64 * 64 = 4096 is one past the last valid index, 4095.
  env->setPairSeparated(64 * 64);
  EXPECT_EQ(env->getPairContact(64 * 64), 0);
  EXPECT_EQ(env->getPairSeparated(-1), 0);
}

TEST(EnvPhysic, ScratchIsZeroedOnFirstUseAndKept) {
  const auto env = std::make_unique<EnvPhysic>();
  EXPECT_EQ(env->scratch, nullptr);
  ContactAccumulator* records = env->scratchRecords();
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records[kScratchRecords - 1].count, 0u);
  EXPECT_EQ(records[kScratchRecords - 1].pointSum.z, 0.0f);
  // This mark must survive the second call, which has to return the same records without clearing
  // them again.
  records[7].count = 4;
  EXPECT_EQ(env->scratchRecords(), records);
  EXPECT_EQ(env->scratch[7].count, 4u);
}

TEST(EnvPhysic, ConstructorZeroesTheCollisionFields) {
  const auto env = std::make_unique<EnvPhysic>();
  // The level is the exception among these fields: it starts at 3.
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
  // A marker value: appending must leave it alone, so a caller that wants a depth stores it
  // separately at the returned index.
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
  // Leaves exactly one free slot: the next append fills it and the one after is refused with -1,
  // keeping partner 3 in the last entry.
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
