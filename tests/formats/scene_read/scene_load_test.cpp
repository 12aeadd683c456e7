// The reader's entry and leading sections: header flags, tolerances, the text,
// blob and script blocks, the animation block, scene parameters and lights,
// files far larger than the scene they hold, and packed blocks that claim far
// more than they hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_load_flags.h"
#include "foundation/math/math_globals.h"
#include "geometry/tolerances.h"
#include "tests/formats/load_cost.h"
#include "tests/formats/scene_read/scene_load_fixture.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

TEST_F(SceneLoadTest, HeaderAloneLoadsAndReturnsOne) {
  SceneFileBuilder b;
  EXPECT_EQ(load(b), 1);
  EXPECT_FALSE(w->lastLoadFailed());
  EXPECT_EQ(std::memcmp(w->header.tag, "KRO", 4), 0);
  EXPECT_EQ(w->objects[2047].visible, 1);
  EXPECT_EQ(w->addedObjects[0].animated, 1);
}

TEST_F(SceneLoadTest, LeadingBlocksTakeTheirSizes) {
  struct Case {
    uint8_t scriptVersion;
    size_t scriptBytes;  // file bytes of the block
    const char* script;  // what the World holds
  };
  const Case kCases[] = {
      {1, 8192, "short script"}, {2, 131072, "long script"}, {3, 131136, "long script"}, {4, 0, ""}};
  for (const Case& c : kCases) {
    SceneFileBuilder b;
    b.sceneText("scene text");
    b.blob({1, 2, 3, 4, 5});
    const size_t before = b.body.size();
    if (c.scriptVersion <= 3) {
      b.script(c.scriptVersion, c.script, 100);
    } else {
      b.byte(338, c.scriptVersion);
    }
    EXPECT_EQ(b.body.size() - before, c.scriptBytes);
    b.layerFlags({0, 1, 0, 1});
    SceneFileBuilder::SceneParameters p;
    b.sceneParameters(p);
    ASSERT_EQ(load(b), 1) << int(c.scriptVersion);
    EXPECT_STREQ(w->sceneText, "scene text");
    ASSERT_EQ(w->blobSize, 5u);
    EXPECT_EQ(w->blob[4], 5);
    EXPECT_STREQ(w->scriptText, c.script);
    EXPECT_EQ(w->scriptParams[15], c.scriptVersion == 3 ? 115 : 0);
    EXPECT_EQ(w->objects[3].bumpMapped, 1);
    // The parameters follow straight on: their values arrive intact.
    EXPECT_EQ(w->focusIndex, 3);
    EXPECT_EQ(w->sceneValueB, 0xBu);
    w->freeAll();
    std::memset(w->scriptParams, 0, sizeof w->scriptParams);
  }
}

// A blob is read once the rest of the file has read: a file whose blob spans
// a gigabyte of zeros and whose next section cannot be true is refused without
// reading the blob, and a valid scene followed by zeros loads as alone.
TEST_F(SceneLoadTest, AFarLargerFileCostsOnlyWhatTheSceneReaches) {
  constexpr uint32_t kLargeBlobBytes = uint32_t{1} << 30;
  // The animation block's last key, after its tag and three words.
  constexpr uint64_t kLastKeyAt = 16;
  SceneFileBuilder lyingBlob;
  lyingBlob.byte(337, 3);  // an animation block follows the blob
  lyingBlob.byte(339, 1);
  lyingBlob.u32(kLargeBlobBytes);
  SceneFileBuilder valid;
  valid.blob({1, 2, 3});
  struct Case {
    const char* what;
    std::vector<uint8_t> head;  // the file's bytes before two gigabytes of zeros
    bool loads;
  } const kCases[] = {{"a blob before a block that cannot be true", lyingBlob.file(), false},
                      {"a valid scene", valid.file(), true}};
  for (const Case& c : kCases) {
    ASSERT_TRUE(writeWithZeroTail("head.kro", c.head, 0)) << c.what;
    ASSERT_TRUE(writeWithZeroTail("large.kro", c.head, kTwoGigabytes)) << c.what;
    if (!c.loads) {
      // More keys than the rest of the file can hold.
      const int fd = open("large.kro", O_WRONLY | O_CLOEXEC);
      const uint32_t lastKey = 0xFFFFFFF0u;
      ASSERT_EQ(pwrite(fd, &lastKey, sizeof lastKey, static_cast<off_t>(c.head.size() + kLargeBlobBytes + kLastKeyAt)),
                static_cast<ssize_t>(sizeof lastKey));
      close(fd);
    }
    const LoadCost cost = costOfLoad([&] { return loadScene(*w, "head.kro", 0) == 1; },
                                     [&] {
                                       loadScene(*w, "large.kro", 0);
                                       return !w->lastLoadFailed() && w->blobSize == 3 && w->blob[2] == 3;
                                     });
    std::remove("large.kro");
    std::remove("head.kro");
    expectCheapLoad(cost, c.loads, c.what);
  }
}

// A packed block costs what its stream yields, not what it claims: the first
// block the reader meets, 4.2 MB whose sizes claim 4 GB (as much as the
// inflate ratio lets its size claim), is refused as cheaply as a small scene
// loads.
TEST_F(SceneLoadTest, APackedBlockClaimingFarMoreThanItHoldsIsRefusedCheaply) {
  const ClaimingStreams streams = claimingStreams(43);
  const std::vector<uint8_t>& garbage = streams.garbage;
  const std::vector<uint8_t>& shortStream = streams.shortStream;
  // A scene whose first object group is packed: its block comes first.
  SceneFileBuilder small;
  const size_t blockAt = small.body.size();
  small.firstGroup(GroupForm::B, 0, {});
  ASSERT_EQ(load(small), 1);
  ASSERT_TRUE(small.save("small.kro"));
  struct Case {
    const char* what;
    const std::vector<uint8_t>& stream;
  } const kCases[] = {{"garbage", garbage}, {"a stream that ends at 16 MiB", shortStream}};
  for (const Case& c : kCases) {
    SceneFileBuilder claim = small;
    claim.body.resize(blockAt);
    claim.u32(static_cast<uint32_t>(c.stream.size()));
    claim.u32(UINT32_MAX);
    claim.raw(c.stream);
    ASSERT_TRUE(claim.save("claim.kro")) << c.what;
    const LoadCost cost = costOfLoad([&] { return loadScene(*w, "small.kro", 0) == 1; },
                                     [&] { return loadScene(*w, "claim.kro", 0) == 1 || !w->lastLoadFailed(); });
    std::remove("claim.kro");
    expectCheapLoad(cost, false, c.what);
  }
  std::remove("small.kro");
}

TEST_F(SceneLoadTest, TextBlocksWithoutANulAreCut) {
  SceneFileBuilder b;
  b.sceneText(std::string(4096, 't'));
  b.script(1, std::string(8192, 's'));
  ASSERT_EQ(load(b), 1);
  EXPECT_EQ(std::strlen(w->sceneText), 4095u);
  EXPECT_EQ(std::strlen(w->scriptText), 8191u);
}

TEST_F(SceneLoadTest, TolerancesLightModeAndSubdivisionFollowTheHeader) {
  SceneFileBuilder fine;
  fine.byte(335, 1);
  fine.byte(334, 7);
  ASSERT_EQ(load(fine), 1);
  EXPECT_EQ(w->tolerances.point, 1e-7f);
  EXPECT_EQ(w->tolerances.coplanar, 1e-6f);
  EXPECT_EQ(w->tolerances.coarse, 1e-4f);
  EXPECT_EQ(w->precisionMode, 1);
  EXPECT_EQ(w->lightMode, 7);  // 0 was replaced

  SceneFileBuilder plain;
  plain.byte(334, 1);
  ASSERT_EQ(load(plain, kLoadSubdivideLayers), 1);
  EXPECT_EQ(w->tolerances.point, 1e-5f);
  EXPECT_EQ(w->tolerances.coarse, 0.01f);
  EXPECT_EQ(w->precisionMode, 0);
  EXPECT_EQ(w->lightMode, 7);  // 2 or more stays
  EXPECT_EQ(w->subdivideLayers, 1);

  struct Case {
    int32_t before;
    int32_t after;
  };
  for (const Case& c : {Case{1332, 1332}, Case{2, 2}, Case{0, 1}, Case{1, 1}}) {
    w->lightMode = c.before;
    load(plain);
    EXPECT_EQ(w->lightMode, c.after) << c.before;
  }
  EXPECT_EQ(w->subdivideLayers, 0);
}

// A fine load sets the World's record to the fine set and leaves a second
// World's plain; a plain load puts the plain set back.
TEST_F(SceneLoadTest, TheWorldKeepsTheToleranceSetOfItsScene) {
  const auto other = std::make_unique<World>();
  SceneFileBuilder fine;
  fine.byte(335, 1);
  ASSERT_EQ(load(fine), 1);
  EXPECT_EQ(w->tolerances.point, 1e-7f);
  EXPECT_EQ(w->tolerances.coplanar, 1e-6f);
  EXPECT_EQ(w->tolerances.coarse, 1e-4f);
  EXPECT_EQ(other->tolerances.point, 1e-5f);
  EXPECT_EQ(other->tolerances.coplanar, 0.001f);
  EXPECT_EQ(other->tolerances.coarse, 0.01f);

  ASSERT_EQ(load(SceneFileBuilder()), 1);
  EXPECT_EQ(w->tolerances.point, 1e-5f);
  EXPECT_EQ(w->tolerances.coplanar, 0.001f);
  EXPECT_EQ(w->tolerances.coarse, 0.01f);
}

// Two Worlds loaded from a fine and a plain scene: a weld handed each World's
// record merges by that World's own set, whichever of them loaded last.
TEST_F(SceneLoadTest, EachWorldWeldsByItsOwnToleranceSet) {
  const auto owned = std::make_unique<World>();
  World& other = *owned;
  other.renderer = r.get();
  const auto loadInto = [this](World& into, bool fine) {
    SceneFileBuilder b;
    if (fine) b.byte(335, 1);
    std::vector<uint8_t> bytes = b.file();
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(loadSceneStream(into, f, bytes.size(), 0), 1);
    std::fclose(f);
  };
  // Two corners 0.0005 apart: within the plain coplanar tolerance, outside the fine one.
  OwnedMesh source;
  buildMesh(source.mesh, {{0, 0, 0}, {0.0005f, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 2, 3}, {1, 2, 3}});
  for (const bool fineLast : {false, true}) {
    if (fineLast) {
      loadInto(other, false);
      loadInto(*w, true);
    } else {
      loadInto(*w, true);
      loadInto(other, false);
    }
    const OwnedResult fineWeld(source.mesh.weldedCopyDefault(w->tolerances));
    const OwnedResult plainWeld(source.mesh.weldedCopyDefault(other.tolerances));
    EXPECT_EQ(fineWeld.mesh->vertexCount, 4) << fineLast;
    EXPECT_EQ(plainWeld.mesh->vertexCount, 3) << fineLast;
    w->freeAll();
    other.freeAll();
  }
  releaseBuffer(other.blob);
  releaseEffectSlots(other);
}

TEST_F(SceneLoadTest, SceneParameterMarkersAndOrbitDistance) {
  struct Case {
    uint8_t markers[4];
    float distance;
    float worldDistance;  // before the load
    int32_t angleX;
    float expectedDistance;
    uint32_t valueA;
  };
  const Case kCases[] = {
      {{0, 0, 0, 1}, 300.0f, 7.0f, 100, 300.0f, 0xA},
      {{0xFF, 0xFF, 0xFF, 2}, 300.0f, 7.0f, 0, 7.0f, 0x77},  // kept, and the marker 2 word dropped
      {{0, 0, 0, 1}, 0.5f, 7.0f, 100, 5.0f, 0xA},
      {{0, 0, 0xFF, 1}, 300.0f, 0.5f, 100, 5.0f, 0xA},      // the World's own 0.5 too
      {{0, 0, 0, 1}, 1.0f, 7.0f, 100, 1.0f, 0xA},
  };
  for (const Case& c : kCases) {
    SceneFileBuilder b;
    SceneFileBuilder::SceneParameters p;
    std::memcpy(p.markers, c.markers, 4);
    p.distance = c.distance;
    b.sceneParameters(p);
    w->orbitDistance = c.worldDistance;
    w->orbitAngleX = 0;
    w->sceneValueA = 0x77;
    ASSERT_EQ(load(b), 1);
    EXPECT_EQ(w->orbitDistance, c.expectedDistance) << c.distance;
    EXPECT_EQ(w->orbitAngleX, c.angleX);
    EXPECT_EQ(w->sceneValueA, c.valueA);
    EXPECT_EQ(w->lightingEnabled, 1);
    EXPECT_EQ(w->carriedCameraValue, 4);
    EXPECT_EQ(w->carriedSceneValues[0], 0x44);
  }
}

TEST_F(SceneLoadTest, LoadFlagsKeepColoursOrSunDirection) {
  float values[15];
  for (int k = 0; k < 15; ++k) values[k] = 0.5f + 0.01f * static_cast<float>(k);
  SceneFileBuilder b;
  b.lightBlock(values);
  struct Case {
    uint32_t flags;
    bool colours;
    bool direction;
  };
  for (const Case& c : {Case{0, true, true}, Case{kLoadKeepColours, false, true},
                        Case{kLoadKeepSunDirection, true, false}}) {
    w->ambientColour = Vec4(0.1f, 0.1f, 0.1f, 0.1f);
    w->ambientColourCopy = w->ambientColour;
    w->sunColour[0] = 0.2f;
    w->sunDirection = Vec3(0, -1, 0);
    ASSERT_EQ(load(b, c.flags), 1);
    EXPECT_EQ(w->ambientColour.x, c.colours ? values[0] : 0.1f) << c.flags;
    EXPECT_EQ(w->ambientColourCopy.w, c.colours ? values[3] : 0.1f) << c.flags;
    EXPECT_EQ(w->sunColour[0], c.colours ? values[4] : 0.2f) << c.flags;
    EXPECT_EQ(w->sceneVector[3], values[11]) << c.flags;
    EXPECT_EQ(w->sunDirection.z, c.direction ? values[14] : 0.0f) << c.flags;
  }
}

class SceneAnimationLoadTest : public AnimatedSceneLoadTest {};

TEST_F(SceneAnimationLoadTest, VersionsPlaceEveryFloat) {
  struct Case {
    uint8_t version;
    uint32_t lastKey;
    uint32_t worldTracks;
    uint32_t addedTracks;
    size_t bytes;
  };
  const Case kCases[] = {
      {3, 0, 0, 0, 4 + 20 + 2048 + 4 + 8 + 40 + 40 + 4},
      {3, 2, 2, 1, 4 + 20 + 2048 + 4 + 8 + 40 + 3 * 40 + 2 * (24 + 3 * 24) + (24 + 3 * 40) + 4},
      {2, 2, 1, 2, 4 + 20 + 2048 + 4 + 8 + 40 + 3 * 40 + (24 + 3 * 24) + 2 * (24 + 3 * 24) + 4},
      {1, 1, 1, 1, 4 + 20 + 2048 + 4 + 8 + (24 + 2 * 24) + (24 + 2 * 24) + 4},
  };
  for (const Case& c : kCases) {
    SceneFileBuilder b;
    BuilderAnimation a;
    a.lastKey = c.lastKey;
    a.worldTracks = c.worldTracks;
    a.addedTracks = c.addedTracks;
    a.value = 1000.0f;
    b.animation(c.version, a);
    EXPECT_EQ(b.body.size(), c.bytes) << int(c.version);
    SceneFileBuilder::SceneParameters p;
    b.sceneParameters(p);  // read intact only when the block took its size
    ASSERT_EQ(load(b), 1) << int(c.version);
    EXPECT_EQ(w->focusIndex, 3);
    EXPECT_EQ(w->animBlockLoaded, 1);
    const SceneAnimation& s = *record;
    const int32_t keys = static_cast<int32_t>(c.lastKey) + 1;
    EXPECT_EQ(s.trackKeys, keys);
    EXPECT_EQ(s.NBFRAMES, static_cast<int32_t>(c.lastKey));
    EXPECT_EQ(s.SPEED, 20);
    EXPECT_EQ(s.enabled, 1);
    EXPECT_EQ(s.animationBytes[5], 15);
    float next = 1000.0f;
    if (c.version >= 2) {
      EXPECT_EQ(s.startPosition.x, next);
      EXPECT_EQ(s.startDistance, next + 9);
      EXPECT_EQ(s.positionTrack[0].x, next + 10);
      EXPECT_EQ(s.distanceTrack[keys - 1], next + 10 + 10 * keys - 1);
      next += 10 + 10.0f * keys;
    } else {
      EXPECT_EQ(s.positionTrack[0].x, 0.0f);  // no camera bytes
    }
    for (uint32_t i = 0; i < c.worldTracks; ++i) {
      EXPECT_EQ(s.objectStartPositions[i].x, next);
      EXPECT_EQ(s.objectPositionTracks[i][0].x, next + 6);
      EXPECT_EQ(s.objectRotationTracks[i][keys - 1].z, next + 6 + 6 * keys - 1);
      next += 6 + 6.0f * keys;
    }
    for (uint32_t i = 0; i < c.addedTracks; ++i) {
      EXPECT_EQ(s.addedStartRotations[i].z, next + 5);
      const Quaternion& q = s.addedOrientationTracks[i][0];
      if (c.version == 3) {
        EXPECT_EQ(q.w, next + 12);
        EXPECT_EQ(q.z, next + 15);
      } else {
        EXPECT_EQ(q.w, 1.0f);
        EXPECT_EQ(q.x, 0.0f);
      }
      next += 6 + (c.version == 3 ? 10.0f : 6.0f) * keys;
    }
    // Tracks exist for every slot whatever the file's counts.
    EXPECT_NE(s.addedOrientationTracks[kAnimationSlots - 1], nullptr);
  }
}

TEST_F(SceneAnimationLoadTest, ASecondAnimationReplacesTheFirstTracks) {
  SceneFileBuilder first;
  BuilderAnimation a;
  a.lastKey = 9;
  first.animation(2, a);
  ASSERT_EQ(load(first), 1);
  EXPECT_EQ(record->trackKeys, 10);
  SceneFileBuilder second;
  a.lastKey = 0;
  a.enabled = 0;
  second.animation(1, a);
  ASSERT_EQ(load(second), 1);
  EXPECT_EQ(record->trackKeys, 1);
  EXPECT_EQ(record->enabled, 0);
  // The tracks stay allocated with enabled 0; a third load releases them anyway.
  ASSERT_EQ(load(first), 1);
  EXPECT_EQ(record->trackKeys, 10);
}

TEST_F(SceneLoadTest, AnimationWithoutARecordGetsTheReadersOwn) {
  SceneFileBuilder b;
  BuilderAnimation a;
  b.animation(2, a);
  w->animBlock = nullptr;
  ASSERT_EQ(load(b), 1);
  ASSERT_NE(w->animBlock, nullptr);
  EXPECT_EQ(w->animBlock->trackKeys, 1);
}

}  // namespace
}  // namespace kro
