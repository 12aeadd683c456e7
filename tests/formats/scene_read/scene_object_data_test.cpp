// Lights, skeletons, bone sets, world-object morph keys and skin weights of a
// scene file, and the refusal of records that name nothing, pass their
// tables or were written for another object.
#include <cmath>
#include <vector>

#include "render/renderer.h"
#include "tests/formats/scene_read/scene_section_fixture.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

constexpr uint32_t kSceneObjectDataEnd = 0xFFFFFFFF;

SceneBytes lights(uint32_t count) {
  SceneBytes b;
  b.u32(count);
  for (uint32_t i = 0; i < count; ++i) {
    b.vec3(Vec3(static_cast<float>(i), 2, 3)).vec3(Vec3(0.5f, 0.25f, 1)).f32(0.125f).f32(100.0f + i);
  }
  return b;
}

// A skeleton block of no bones: count, stored value, translation, rotation.
SceneBytes& emptySkeleton(SceneBytes& b, uint32_t value) {
  return b.u32(0).u32(value).vec3(Vec3(1, 2, 3)).vec3(Vec3(0, 0, 0));
}

class ObjectData : public SceneSectionTest {
 protected:
  void prepare() override {
    addWorldObject(4);
    addWorldObject(5);
  }
  void SetUp() override {
    SceneSectionTest::SetUp();
    prepare();
  }
};

TEST_F(ObjectData, LightsStandDisabledInTheRenderer) {
  w->header.lightsPresent = 1;
  ASSERT_TRUE(read(lights(0), readSceneLights));
  EXPECT_EQ(r->lightCount, 0);
  EXPECT_EQ(w->lightCount, 0);
  EXPECT_EQ(r->lightUsed[0], 0);

  ASSERT_TRUE(read(lights(2), readSceneLights));
  EXPECT_EQ(consumed, 4 + 2 * 32);
  EXPECT_EQ(w->lightCount, 2);
  EXPECT_EQ(r->lightCount, 2);
  EXPECT_EQ(r->lights[1].position.x, 1.0f);
  EXPECT_EQ(r->lights[1].colour.y, 0.25f);
  EXPECT_EQ(r->lights[1].attenuation, 0.125f);
  EXPECT_EQ(r->lights[1].range, 101.0f);
  EXPECT_EQ(r->lights[1].enabled, 0);
  EXPECT_EQ(r->lightUsed[1], 1);

  // Appended lights follow the held ones.
  in.appendLoad = true;
  ASSERT_TRUE(read(lights(1), readSceneLights));
  EXPECT_EQ(w->lightCount, 3);
  EXPECT_EQ(r->lights[2].range, 100.0f);
  in.appendLoad = false;

  // The last of the 1,024 records stays free for the World's temporary light.
  ASSERT_TRUE(read(lights(kMaxSceneLights), readSceneLights));
  EXPECT_EQ(r->lightCount, kMaxSceneLights);
  expectRefusedThenRecovers(lights(kMaxSceneLights + 1), lights(1), readSceneLights, "1,024 lights");
  SceneBytes cut = lights(2);
  cut.bytes.resize(cut.size() - 1);
  expectRefusedThenRecovers(cut, lights(2), readSceneLights, "light list cut short");
}

TEST_F(ObjectData, SkeletonsOfBothLayouts) {
  struct Case {
    uint32_t version;
    uint32_t object;  // as the file names it
    int32_t objectsBefore;
  };
  // Version 3 counts indices after the objects held before an append.
  const Case kCases[] = {{1, 1, 0}, {2, 1, 0}, {3, 0, 1}};
  for (const Case& c : kCases) {
    w->header.skeletonVersion = c.version;
    in.objectsBefore = c.objectsBefore;
    SceneBytes b;
    b.u32(c.object);
    emptySkeleton(b, 1).u32(kSceneObjectDataEnd);
    ASSERT_TRUE(read(b, readSkeletons)) << c.version;
    EXPECT_EQ(consumed, 4 + 32 + 4);
    ASSERT_NE(w->objects[1].skeleton, nullptr);
    EXPECT_EQ(w->objects[1].skeleton->bindOnLoad, 1u);
    EXPECT_EQ(w->objects[0].skeleton, nullptr);
    delete w->objects[1].skeleton;
    w->objects[1].skeleton = nullptr;
  }
  in.objectsBefore = 0;
  // Just the end mark: no skeleton.
  ASSERT_TRUE(read(SceneBytes().u32(kSceneObjectDataEnd), readSkeletons));
  EXPECT_EQ(w->objects[0].skeleton, nullptr);
}

TEST_F(ObjectData, SecondSkeletonOfAnObjectReplacesTheFirst) {
  w->header.skeletonVersion = 2;
  SceneBytes b;
  emptySkeleton(b.u32(0), 0);
  emptySkeleton(b.u32(0), 1).u32(kSceneObjectDataEnd);
  ASSERT_TRUE(read(b, readSkeletons));
  ASSERT_NE(w->objects[0].skeleton, nullptr);
  EXPECT_EQ(w->objects[0].skeleton->bindOnLoad, 1u);  // the later one; the sanitizer sees the first freed
}

TEST_F(ObjectData, DamagedSkeletonListsAreRefused) {
  w->header.skeletonVersion = 1;
  SceneBytes good;
  emptySkeleton(good.u32(1), 0).u32(kSceneObjectDataEnd);
  SceneBytes noObject;
  emptySkeleton(noObject.u32(2), 0).u32(kSceneObjectDataEnd);
  SceneBytes tooManyBones;
  tooManyBones.u32(0).u32(kMaxSkeletonBones + 1).zeros(28).u32(kSceneObjectDataEnd);
  SceneBytes noEnd;
  emptySkeleton(noEnd.u32(0), 0);
  expectRefusedThenRecovers(noObject, good, readSkeletons, "object 2 of 2");
  expectRefusedThenRecovers(tooManyBones, good, readSkeletons, "65 bones");
  expectRefusedThenRecovers(noEnd, good, readSkeletons, "no end mark");
}

// A bone set: per bone its position and children.
SceneBytes& boneSet(SceneBytes& b, uint32_t object, const std::vector<std::vector<uint32_t>>& children) {
  b.u32(object).u32(static_cast<uint32_t>(children.size()));
  for (size_t j = 0; j < children.size(); ++j) {
    b.vec3(Vec3(static_cast<float>(j), 0, 0)).u32(static_cast<uint32_t>(children[j].size()));
    for (uint32_t m : children[j]) b.u32(m);
  }
  return b;
}

TEST_F(ObjectData, BoneSetsLinkChildrenWithoutParents) {
  w->header.boneSetsPresent = 1;
  SceneBytes b;
  boneSet(b, 1, {{1}, {}});  // replaced by the next record for object 1
  boneSet(b, 1, {{1, 2}, {}, {}}).u32(kSceneObjectDataEnd);
  ASSERT_TRUE(read(b, readBoneSets));
  EXPECT_EQ(consumed, static_cast<long>(b.size()));
  ASSERT_EQ(w->objects[1].boneCount, 3);
  Bone* const* set = w->objects[1].bones;
  EXPECT_EQ(set[0]->childCount, 2);
  EXPECT_EQ(set[0]->children[1], set[2]);
  EXPECT_EQ(set[2]->pivot.x, 2.0f);
  EXPECT_EQ(set[2]->id, 2);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(set[j]->parent, nullptr);
  EXPECT_EQ(set[3], nullptr);
  EXPECT_EQ(w->objects[0].boneCount, 0);
}

TEST_F(ObjectData, DamagedBoneSetsAreRefused) {
  w->header.boneSetsPresent = 1;
  SceneBytes good;
  boneSet(good, 0, {{1}, {}}).u32(kSceneObjectDataEnd);
  std::vector<std::vector<uint32_t>> bones33(33);
  std::vector<std::vector<uint32_t>> children17(2);
  children17[0].assign(17, 1);
  struct Case {
    const char* what;
    SceneBytes bytes;
  };
  SceneBytes noObject, tooMany, tooManyChildren, childOutside;
  boneSet(noObject, 2, {{}}).u32(kSceneObjectDataEnd);
  boneSet(tooMany, 0, bones33).u32(kSceneObjectDataEnd);
  boneSet(tooManyChildren, 0, children17).u32(kSceneObjectDataEnd);
  boneSet(childOutside, 0, {{2}, {}}).u32(kSceneObjectDataEnd);
  const Case kCases[] = {{"object 2 of 2", noObject},
                         {"33 bones", tooMany},
                         {"17 children", tooManyChildren},
                         {"child 2 of a set of 2", childOutside}};
  for (const Case& c : kCases) expectRefusedThenRecovers(c.bytes, good, readBoneSets, c.what);
}

// A packed block of morph-key records: each key moves every vertex by key on z.
SceneBytes morphBlock(uint32_t object, uint32_t written, uint32_t keys, int32_t nv) {
  SceneBytes content;
  content.u32(object).u32(written).u32(keys);
  for (uint32_t k = 0; k < keys; ++k) {
    for (int32_t v = 0; v < nv; ++v) {
      // A fan whose shape changes with the key, so each key has its own normals.
      content.vec3(Vec3(static_cast<float>(v), static_cast<float>(v * v), k * static_cast<float>(v % 2)));
    }
  }
  content.u32(kSceneObjectDataEnd);
  return SceneBytes().packed(content);
}

TEST_F(ObjectData, MorphKeysRestOnKeyZero) {
  w->header.morphKeysPresent = 1;
  ASSERT_TRUE(read(morphBlock(0, 4, 2, 4), readWorldMorphKeys));
  EXPECT_EQ(consumed, static_cast<long>(morphBlock(0, 4, 2, 4).size()));
  const MeshObject& m = *w->objects[0].mesh;
  ASSERT_EQ(m.morphKeyCount, 2);
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(m.vertices[v].position.z, 0.0f);
    EXPECT_EQ(m.morphKeys[1][v].position.z, static_cast<float>(v % 2));
    // Key 0 is flat: its normals point along z, and so do the vertices'.
    EXPECT_NEAR(std::fabs(m.morphKeys[0][v].normal.z), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(m.vertices[v].normal.z), 1.0f, 1e-6f);
  }
  EXPECT_LT(std::fabs(m.morphKeys[1][1].normal.z), 0.99f);  // key 1 is bent
  EXPECT_EQ(m.vertexAdjacency, nullptr);
  // A second record for the object replaces the keys (the first are freed).
  ASSERT_TRUE(read(morphBlock(0, 4, 1, 4), readWorldMorphKeys));
  EXPECT_EQ(w->objects[0].mesh->morphKeyCount, 1);
}

TEST_F(ObjectData, DamagedMorphKeyRecordsAreRefused) {
  w->header.morphKeysPresent = 1;
  const SceneBytes good = morphBlock(1, 5, 1, 5);
  struct Case {
    const char* what;
    SceneBytes bytes;
  };
  const Case kCases[] = {
      {"object 2 of 2", morphBlock(2, 5, 1, 5)},
      {"written for 4 vertices, object has 5", morphBlock(1, 4, 1, 5)},
      {"513 keys", SceneBytes().packed(SceneBytes().u32(1).u32(5).u32(513))},
      {"keys past the block", SceneBytes().packed(SceneBytes().u32(1).u32(5).u32(2).zeros(60))},
  };
  for (const Case& c : kCases) expectRefusedThenRecovers(c.bytes, good, readWorldMorphKeys, c.what);
  // Morph keys of world objects take no append offset.
  in.objectsBefore = 1;
  ASSERT_TRUE(read(morphBlock(0, 4, 1, 4), readWorldMorphKeys));
  EXPECT_EQ(w->objects[0].mesh->morphKeyCount, 1);
}

SceneBytes skinBlock(uint32_t object, uint32_t written, int32_t nv, uint32_t firstBone) {
  SceneBytes content;
  content.u32(object).u32(written);
  for (int32_t v = 0; v < nv; ++v) {
    content.u32(firstBone).u32(21).u32(22).u32(0).f32(0.5f).f32(0.25f).f32(0.25f).f32(0.0f);
  }
  content.u32(kSceneObjectDataEnd);
  return SceneBytes().packed(content);
}

TEST_F(ObjectData, SkinWeightsKeepTheLowByteOfEachBone) {
  w->header.skinWeightsPresent = 1;
  ASSERT_TRUE(read(skinBlock(1, 5, 5, 300), readSkinWeights));
  const MeshVertex& v = w->objects[1].mesh->vertices[4];
  EXPECT_EQ(v.bones[0], 44);
  EXPECT_EQ(v.bones[1], 21);
  EXPECT_EQ(v.bones[2], 22);
  EXPECT_EQ(v.weights[1], 0.25f);
  // Skin records count objects after the ones held before an append.
  in.objectsBefore = 1;
  ASSERT_TRUE(read(skinBlock(0, 5, 5, 7), readSkinWeights));
  EXPECT_EQ(w->objects[1].mesh->vertices[0].bones[0], 7);
  in.objectsBefore = 0;
  expectRefusedThenRecovers(skinBlock(1, 4, 5, 0), skinBlock(1, 5, 5, 0), readSkinWeights, "vertex count 4 of 5");
  expectRefusedThenRecovers(skinBlock(2, 5, 5, 0), skinBlock(1, 5, 5, 0), readSkinWeights, "object 2 of 2");
}

TEST_F(ObjectData, AbsentSectionsReadNothing) {
  const SectionReader kReaders[] = {readSceneLights, readSkeletons, readBoneSets, readWorldMorphKeys,
                                    readSkinWeights};
  for (SectionReader reader : kReaders) {
    ASSERT_TRUE(read(SceneBytes().u32(kSceneObjectDataEnd), reader));
    EXPECT_EQ(consumed, 0);
  }
}

}  // namespace
}  // namespace kro
