// The animation record's tracks: every slot of both object kinds gets zeroed
// arrays of the key count, and a release leaves nothing behind.
#include "formats/scene_read/scene_animation.h"

#include <gtest/gtest.h>

#include <memory>

namespace kro {
namespace {

TEST(SceneAnimationTracks, AllocateZeroedForEverySlotAndRelease) {
  auto animation = std::make_unique<SceneAnimation>();
  ASSERT_TRUE(allocateAnimationTracks(*animation, 3));
  EXPECT_EQ(animation->trackKeys, 3);
  for (int32_t i : {0, kAnimationSlots - 1}) {
    ASSERT_NE(animation->objectPositionTracks[i], nullptr);
    ASSERT_NE(animation->addedOrientationTracks[i], nullptr);
    EXPECT_EQ(animation->addedRotationTracks[i][2].z, 0.0f);
    EXPECT_EQ(animation->addedOrientationTracks[i][2].w, 0.0f);
  }
  EXPECT_EQ(animation->distanceTrack[2], 0.0f);
  // A second allocation replaces the first (the sanitizer sees no leak).
  ASSERT_TRUE(allocateAnimationTracks(*animation, 1));
  EXPECT_EQ(animation->trackKeys, 1);
  releaseAnimationTracks(*animation);
  EXPECT_EQ(animation->trackKeys, 0);
  EXPECT_EQ(animation->positionTrack, nullptr);
  EXPECT_EQ(animation->objectRotationTracks[kAnimationSlots - 1], nullptr);
  releaseAnimationTracks(*animation);  // nothing left to free
}

}  // namespace
}  // namespace kro
