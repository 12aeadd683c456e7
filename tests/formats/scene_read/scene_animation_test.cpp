// The animation record's tracks: the camera and the slots named get zeroed
// arrays of the key count, every other slot reads zeros of that count, and a
// release leaves nothing behind. A scene file's tracks cost what its block
// names: slots past its track counts read zero at every key, and a block
// written from them loads back the same.
#include "formats/scene_read/scene_animation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/scene_write/scene_save.h"
#include "tests/formats/load_cost.h"
#include "tests/formats/scene_read/scene_load_fixture.h"

namespace kro {
namespace {

bool isZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
bool isZero(const Quaternion& q) { return q.w == 0.0f && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f; }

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

// A named slot's tracks are its own: what is written there no other slot
// reads. The sanitizer sees each track freed once, however the counts change.
TEST(SceneAnimationTracks, NamedSlotsOwnTheirTracksTheOthersReadZero) {
  constexpr int32_t kKeys = 3;
  auto a = std::make_unique<SceneAnimation>();
  ASSERT_TRUE(allocateAnimationTracks(*a, kKeys, 2, 1));
  EXPECT_EQ(a->trackKeys, kKeys);
  for (int32_t k = 0; k < kKeys; ++k) {
    a->objectPositionTracks[1][k] = Vec3(1, 2, 3);
    a->objectRotationTracks[1][k] = Vec3(4, 5, 6);
    a->addedPositionTracks[0][k] = Vec3(7, 8, 9);
    a->addedRotationTracks[0][k] = Vec3(1, 1, 1);
    a->addedOrientationTracks[0][k] = Quaternion(1, 0, 0, 0);
  }
  int32_t wrong = 0;
  for (int32_t i = 0; i < kAnimationSlots; ++i) {
    for (int32_t k = 0; k < kKeys; ++k) {
      if (i != 1 && (!isZero(a->objectPositionTracks[i][k]) || !isZero(a->objectRotationTracks[i][k]))) ++wrong;
      if (i != 0 && (!isZero(a->addedPositionTracks[i][k]) || !isZero(a->addedRotationTracks[i][k]) ||
                     !isZero(a->addedOrientationTracks[i][k]))) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(a->objectRotationTracks[1][2].z, 6.0f);
  EXPECT_EQ(a->addedOrientationTracks[0][2].w, 1.0f);
  // Counts outside the slots are refused with nothing held.
  for (const int32_t bad : {-1, kAnimationSlots + 1}) {
    EXPECT_FALSE(allocateAnimationTracks(*a, kKeys, bad, 0)) << bad;
    EXPECT_FALSE(allocateAnimationTracks(*a, kKeys, 0, bad)) << bad;
    EXPECT_EQ(a->trackKeys, 0) << bad;
    EXPECT_EQ(a->positionTrack, nullptr) << bad;
    EXPECT_EQ(a->objectPositionTracks[0], nullptr) << bad;
  }
  ASSERT_TRUE(allocateAnimationTracks(*a, kKeys, 0, kAnimationSlots));
  ASSERT_TRUE(allocateAnimationTracks(*a, 1, kAnimationSlots, 0));
  releaseAnimationTracks(*a);
  EXPECT_EQ(a->addedOrientationTracks[kAnimationSlots - 1], nullptr);
  releaseAnimationTracks(*a);
}

class SceneAnimationTracksLoadTest : public AnimatedSceneLoadTest {};

// Where each float of a builder block lands: every float after the track
// counts is 1 + its index, so no value the file names reads as zero.
struct BlockLayout {
  uint8_t version;
  int32_t keys;
  int32_t worldTracks;
  int32_t addedTracks;

  int32_t cameraFloats() const { return version >= 2 ? 10 + 10 * keys : 0; }
  int32_t addedKeyFloats() const { return version == 3 ? 10 : 6; }
  float worldKey(int32_t i, int32_t k) const { return 1.0f + cameraFloats() + i * (6 + 6 * keys) + 6 + 6 * k; }
  float addedKey(int32_t i, int32_t k) const {
    return 1.0f + cameraFloats() + worldTracks * (6 + 6 * keys) + i * (6 + addedKeyFloats() * keys) + 6 +
           addedKeyFloats() * k;
  }
  SceneFileBuilder file() const {
    SceneFileBuilder b;
    BuilderAnimation a;
    a.lastKey = static_cast<uint32_t>(keys - 1);
    a.worldTracks = static_cast<uint32_t>(worldTracks);
    a.addedTracks = static_cast<uint32_t>(addedTracks);
    a.value = 1.0f;
    b.animation(version, a);
    return b;
  }
};

// The slots a block names read its values; every other slot reads zero at
// every key, as a zero-filled track of its own did. Each load replaces the
// previous file's tracks (the sanitizer sees none leak or freed twice).
TEST_F(SceneAnimationTracksLoadTest, SlotsPastTheNamedTracksReadZero) {
  const BlockLayout kCases[] = {
      {3, 3, 0, 0},
      {3, 3, 2, 1},
      {2, 2, 1, 3},
      {1, 3, 3, 0},
      {3, 2, kAnimationSlots, kAnimationSlots},  // every slot named: no zeros to share
      {3, 2, 1, 0},
  };
  for (const BlockLayout& c : kCases) {
    const std::string what = "version " + std::to_string(c.version) + ", " + std::to_string(c.worldTracks) +
                             " world and " + std::to_string(c.addedTracks) + " added tracks";
    ASSERT_EQ(load(c.file()), 1) << what;
    const SceneAnimation& s = *record;
    ASSERT_EQ(s.trackKeys, c.keys) << what;
    int32_t wrong = 0;
    int32_t firstWrongSlot = -1;
    for (int32_t i = 0; i < kAnimationSlots; ++i) {
      const int32_t before = wrong;
      for (int32_t k = 0; k < c.keys; ++k) {
        const Vec3& p = s.objectPositionTracks[i][k];
        const Vec3& r = s.objectRotationTracks[i][k];
        if (i < c.worldTracks) {
          const float x = c.worldKey(i, k);
          if (p.x != x || p.z != x + 2 || r.x != x + 3 || r.z != x + 5) ++wrong;
        } else if (!isZero(p) || !isZero(r)) {
          ++wrong;
        }
        const Vec3& ap = s.addedPositionTracks[i][k];
        const Vec3& ar = s.addedRotationTracks[i][k];
        const Quaternion& q = s.addedOrientationTracks[i][k];
        if (i < c.addedTracks) {
          const float x = c.addedKey(i, k);
          const Quaternion named = c.version == 3 ? Quaternion(x + 6, x + 7, x + 8, x + 9) : Quaternion(1, 0, 0, 0);
          if (ap.x != x || ar.z != x + 5 || q.w != named.w || q.x != named.x || q.z != named.z) ++wrong;
        } else if (!isZero(ap) || !isZero(ar) || !isZero(q)) {
          ++wrong;
        }
      }
      if (wrong != before && firstWrongSlot < 0) firstWrongSlot = i;
    }
    EXPECT_EQ(wrong, 0) << what << ": first at slot " << firstWrongSlot;
  }
}

// 1,576 camera keys in 65 KB of file used to hold 197 MB: tracks for all
// 2,048 slots of both object kinds at every key. The load now holds about
// what the file does.
TEST_F(SceneAnimationTracksLoadTest, CameraKeysCostWhatTheFileHolds) {
  constexpr long kLimitKb = 64 * 1024;
  constexpr int32_t kKeys = 1576;
  SceneFileBuilder empty;
  SceneFileBuilder keys;
  BuilderAnimation a;
  a.lastKey = kKeys - 1;
  keys.animation(2, a);
  ASSERT_LT(keys.file().size(), 66000u);
  ASSERT_TRUE(empty.save("empty.kro"));
  ASSERT_TRUE(keys.save("camera_keys.kro"));
  const LoadCost cost = costOfLoad([&] { return loadScene(*w, "empty.kro", 0) == 1; },
                                   [&] {
                                     return loadScene(*w, "camera_keys.kro", 0) == 1 && !w->lastLoadFailed() &&
                                            record->trackKeys == kKeys &&
                                            record->distanceTrack[kKeys - 1] == 10.0f + 10 * kKeys - 1;
                                   });
  std::remove("empty.kro");
  std::remove("camera_keys.kro");
  ASSERT_TRUE(cost.measured);
  EXPECT_TRUE(cost.answer);
  EXPECT_LT(cost.peakGrowthKb, kLimitKb);
  EXPECT_LT(cost.seconds, kLoadSecondsLimit);
}

// The writer writes tracks for every object the World holds: those past the
// block's counts as the zeros they read. The file loads back the same tracks
// and is written again byte for byte.
TEST_F(SceneAnimationTracksLoadTest, AWrittenBlockLoadsBackTheSame) {
  const BlockLayout layout{3, 3, 1, 0};
  SceneFileBuilder b = layout.file();
  const BuilderMesh box = builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
  b.secondGroup(GroupForm::B, 0, {box, box, box});
  ASSERT_EQ(load(b), 1);
  ASSERT_EQ(w->objectCount, 3);
  const std::string first = ::testing::TempDir() + "kro_animation_first_" + std::to_string(getpid()) + ".kro";
  const std::string second = ::testing::TempDir() + "kro_animation_second_" + std::to_string(getpid()) + ".kro";
  ASSERT_TRUE(saveScene(*w, first.c_str(), 0, 0, 0, 0));
  w->freeAll();
  ASSERT_EQ(loadScene(*w, first.c_str(), 0), 1);
  ASSERT_FALSE(w->lastLoadFailed());
  const SceneAnimation& s = *record;
  ASSERT_EQ(s.trackKeys, 3);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(s.objectPositionTracks[0][k].x, layout.worldKey(0, k)) << k;
    EXPECT_EQ(s.objectRotationTracks[0][k].z, layout.worldKey(0, k) + 5) << k;
    for (int32_t i : {1, 2}) {
      EXPECT_TRUE(isZero(s.objectPositionTracks[i][k])) << i << " " << k;
      EXPECT_TRUE(isZero(s.objectRotationTracks[i][k])) << i << " " << k;
    }
  }
  ASSERT_TRUE(saveScene(*w, second.c_str(), 0, 0, 0, 0));
  FILE* const a = std::fopen(first.c_str(), "rb");
  FILE* const c = std::fopen(second.c_str(), "rb");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> bytesA(1 << 20);
  std::vector<uint8_t> bytesC(1 << 20);
  bytesA.resize(std::fread(bytesA.data(), 1, bytesA.size(), a));
  bytesC.resize(std::fread(bytesC.data(), 1, bytesC.size(), c));
  std::fclose(a);
  std::fclose(c);
  EXPECT_GT(bytesA.size(), 360u);
  EXPECT_EQ(bytesA, bytesC);
  std::remove(first.c_str());
  std::remove(second.c_str());
}

}  // namespace
}  // namespace kro
