// A builder file with a section of every kind, loaded as the scene player
// loads it on the software device: every world object gets its layer
// containers (but the skinned one, as in any file with lightmaps) and every
// added object its buffers, sized from the file's meshes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/plants/branch_object.h"
#include "geometry/plants/plant_effects.h"
#include "tests/formats/poisoned_arrays.h"
#include "tests/formats/scene_read/scene_load_fixture.h"
#include "tests/formats/scene_section_builder.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

constexpr uint32_t kSceneWholeFileEnd = 0xFFFFFFFF;
// Header fields of the later sections, by offset.
constexpr int kAddedObjectsPresent = 264;
constexpr int kLightsPresent = 268;
constexpr int kTexturesPresent = 276;
constexpr int kExtraBlockPresent = 280;
constexpr int kSkeletonVersion = 296;
constexpr int kBumpMapsPresent = 288;
constexpr int kFirstGroup = 300;
constexpr int kBoneSetsPresent = 308;
constexpr int kSkinWeightsPresent = 312;
constexpr int kFilterCode = 320;
constexpr int kMorphKeysPresent = 344;

constexpr int32_t kSceneWholeFileWorldObjects = 3;
constexpr int32_t kAddedObjects = 2;
// The world object given a skeleton: in a file with lightmaps it gets no
// layer container.
constexpr int32_t kSkinnedObject = 1;
constexpr int32_t kPictureSide = 8;
// The flat last object (four corners) gets two morph keys, the first a bone set.
constexpr int32_t kMorphedObject = 2;
constexpr int32_t kMorphKeys = 2;
constexpr int32_t kFlatCorners = 4;
constexpr int32_t kBoxCorners = 8;
constexpr int32_t kBoneSetObject = 0;
// Skin bone numbers are stored in 32 bits and keep their low byte.
constexpr uint32_t kSkinBone = 0x103;
constexpr int32_t kExtraBytes = 10;

uint8_t grey(int32_t x, int32_t y, int32_t c) { return static_cast<uint8_t>(40 * c + 3 * x + 5 * y); }

// Added objects in the quantised form (16-bit fields, packing 3): a triangle
// of three vertices on texture 0, positioned at x = 1 + 2 k.
SceneBytes addedSection() {
  SceneBytes content;
  content.u16(kAddedObjects);
  for (int32_t k = 0; k < kAddedObjects; ++k) {
    content.name("CRATE" + std::to_string(k), 64);
    content.u16(3).u16(1);
    content.vec3(Vec3(1.0f + 2.0f * k, 1, 1)).vec3(Vec3(0, 0, 0));
    content.u16(0).u16(0);  // no flags, no keys
    content.vec3(Vec3(0, 0, 0)).vec3(Vec3(0.5f, 0.5f, 0.5f));
    const uint32_t corners[3][3] = {{0, 0, 0}, {65535, 0, 0}, {0, 65535, 0}};
    for (const auto& c : corners) content.u16(c[0]).u16(c[1]).u16(c[2]).vec2(0.0f, 0.5f);
    content.u16(0).u16(1).u16(2).u16(0);
  }
  SceneBytes out;
  out.packed(content);
  return out;
}

uint8_t extraByte(int32_t k) { return static_cast<uint8_t>(7 * k + 1); }

// Object data after the skeletons: a bone set of two bones (the first with the
// second as its child), two morph keys of the flat object lifting its corners
// by the key number, and skin weights of the skinned box; each list ended.
SceneBytes objectDataSections() {
  SceneBytes b;
  b.u32(kBoneSetObject).u32(2);
  b.vec3(Vec3(0, 0, 0)).u32(1).u32(1);
  b.vec3(Vec3(0, 1, 0)).u32(0);
  b.u32(kSceneWholeFileEnd);
  SceneBytes morph;
  morph.u32(kMorphedObject).u32(kFlatCorners).u32(kMorphKeys);
  const Vec3 corners[kFlatCorners] = {Vec3(6, 0, 0), Vec3(8, 0, 0), Vec3(8, 0, 2), Vec3(6, 0, 2)};
  for (int32_t k = 0; k < kMorphKeys; ++k) {
    for (const Vec3& c : corners) morph.vec3(Vec3(c.x, c.y + static_cast<float>(k), c.z));
  }
  b.packed(morph.u32(kSceneWholeFileEnd));
  SceneBytes skin;
  skin.u32(kSkinnedObject).u32(kBoxCorners);
  for (int32_t v = 0; v < kBoxCorners; ++v) skin.u32(kSkinBone).u32(0).u32(0).u32(0).f32(1).f32(0).f32(0).f32(0);
  b.packed(skin.u32(kSceneWholeFileEnd));
  return b;
}

// Two lights, a skeleton of no bones, the object data, one texture (PNG), one
// bump map and the extra block, each list ended.
SceneBytes laterSections() {
  SceneBytes b;
  b.u32(2);
  for (int i = 0; i < 2; ++i) b.vec3(Vec3(1.0f + i, 1, 1)).vec3(Vec3(1, 1, 1)).f32(0.5f).f32(10.0f);
  b.u32(kSkinnedObject).u32(0).u32(1).vec3(Vec3(1, 2, 3)).vec3(Vec3(0, 0, 0)).u32(kSceneWholeFileEnd);
  b.raw(objectDataSections().bytes);
  const std::vector<uint8_t> picture = pngFile(kPictureSide, kPictureSide, 3, grey);
  b.u32(0).u32(100 | 1u << 8).u32(static_cast<uint32_t>(picture.size())).raw(picture).u32(kSceneWholeFileEnd);
  std::vector<uint8_t> heights(kPictureSide * kPictureSide);
  for (size_t t = 0; t < heights.size(); ++t) heights[t] = static_cast<uint8_t>(t % 13);
  b.u32(0).u32(kPictureSide).u32(kPictureSide).deltaPacked(heights).u32(kSceneWholeFileEnd);
  std::vector<uint8_t> extra(kExtraBytes);
  for (int32_t k = 0; k < kExtraBytes; ++k) extra[k] = extraByte(k);
  // Raw size first, then the packed size.
  const std::vector<uint8_t> packedExtra = rawDeflate(byteDelta(extra));
  b.u32(kExtraBytes).u32(static_cast<uint32_t>(packedExtra.size())).raw(packedExtra);
  return b;
}

// One plant of two levels.
BuilderPlant twoLevelPlant() {
  BuilderPlant p{};
  p.words[0] = 1;
  const float values[9] = {0.0f, 0.5f, 0.05f, 0.2f, 0.0f, 6.0f, 30.0f, 0.3f, 1.0f};
  for (int k = 1; k <= 9; ++k) std::memcpy(&p.words[k], &values[k - 1], 4);
  p.position = Vec3(1, 2, 3);
  return p;
}

SceneFileBuilder wholeFile(const std::vector<BuilderMesh>& meshes) {
  SceneFileBuilder b;
  b.sceneText("text");
  b.blob({9, 8, 7});
  b.script(3, "script");
  b.layerFlags({1});
  BuilderAnimation a;
  a.lastKey = 2;
  a.worldTracks = 1;
  a.addedTracks = 1;
  b.animation(3, a);
  b.sceneParameters(SceneFileBuilder::SceneParameters());
  const float light[15] = {0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0, 0, 0, 0, 0.0f, -1.0f, 0.0f};
  b.lightBlock(light);
  b.plants(2, {twoLevelPlant()});
  b.dword(kFilterCode, 2);
  b.dword(kFirstGroup, 2);
  b.firstGroup(GroupForm::A, 3, meshes);
  std::vector<BuilderLightmap> maps;
  for (uint32_t cells : {4u, 1u, 2u}) {
    const size_t side = cells * 16 / 4;
    maps.push_back(BuilderLightmap{cells, std::vector<uint8_t>(side * side * 4, 0x40)});
  }
  b.lightmaps(3, 16, maps);
  b.secondGroup(GroupForm::A, 3, meshes);
  b.dword(kAddedObjectsPresent, 1);
  b.raw(addedSection().bytes);
  b.dword(kLightsPresent, 1);
  b.dword(kSkeletonVersion, 2);
  b.dword(kTexturesPresent, 1);
  b.dword(kBumpMapsPresent, 1);
  b.dword(kBoneSetsPresent, 1);
  b.dword(kSkinWeightsPresent, 1);
  b.dword(kExtraBlockPresent, 1);
  b.byte(kMorphKeysPresent, 1);
  b.raw(laterSections().bytes);
  return b;
}

class SceneWholeFileTest : public AnimatedSceneLoadTest {
 protected:
  void TearDown() override {
    w->freeAll();
    // The shared plant effects live for the whole run; these were made on
    // this test's device, which goes.
    for (VertexBufferContainer*& effect : plantEffects) releaseContainer(effect);
    AnimatedSceneLoadTest::TearDown();
  }
};

// Boxes, the last one flat: two faces on four corners.
std::vector<BuilderMesh> wholeFileMeshes() {
  std::vector<BuilderMesh> meshes;
  for (int32_t i = 0; i < kSceneWholeFileWorldObjects; ++i) {
    meshes.push_back(builderBox(Vec3(3.0f * i, 0, 0), Vec3(3.0f * i + 1 + i, 1, 1)));
  }
  BuilderMesh& flat = meshes.back();
  flat.positions = {Vec3(6, 0, 0), Vec3(8, 0, 0), Vec3(8, 0, 2), Vec3(6, 0, 2)};
  flat.uv0.resize(4);
  flat.uv1.resize(4);
  flat.boxMin = Vec3(6, 0, 0);
  flat.boxMax = Vec3(8, 0, 2);
  flat.faces.resize(2);
  flat.faces[0] = BuilderFace{{0, 2, 1}, 0, 0, 0, 0, 0, 0};
  flat.faces[1] = BuilderFace{{0, 3, 2}, 0, 0, 0, 0, 0, 0};
  return meshes;
}

TEST_F(SceneWholeFileTest, EveryObjectGetsItsBuffers) {
  const std::vector<BuilderMesh> meshes = wholeFileMeshes();
  ASSERT_EQ(load(wholeFile(meshes), kScenePlayerLoad), 1);
  EXPECT_FALSE(w->lastLoadFailed());
  ASSERT_EQ(w->objectCount, kSceneWholeFileWorldObjects);
  ASSERT_EQ(w->addedCount, kAddedObjects);
  EXPECT_EQ(w->lightCount, 2);
  EXPECT_EQ(w->materialTextures[0].used, 1u);
  EXPECT_EQ(w->materialBumpMaps[0].used, 1u);
  EXPECT_EQ(record->trackKeys, 3);
  ASSERT_EQ(w->branchCount, 1);
  EXPECT_NE(w->branches[0].second->meshes[0], nullptr);
  ASSERT_EQ(w->objects[kBoneSetObject].boneCount, 2);
  EXPECT_EQ(w->objects[kBoneSetObject].bones[0]->children[0], w->objects[kBoneSetObject].bones[1]);
  EXPECT_EQ(w->objects[kBoneSetObject].bones[1]->pivot.y, 1.0f);
  const MeshObject& morphed = *w->objects[kMorphedObject].mesh;
  ASSERT_EQ(morphed.morphKeyCount, kMorphKeys);
  for (int32_t v = 0; v < kFlatCorners; ++v) {
    EXPECT_EQ(morphed.morphKeys[1][v].position.y - morphed.morphKeys[0][v].position.y, 1.0f) << v;
  }
  for (int32_t v = 0; v < kBoxCorners; ++v) {
    EXPECT_EQ(w->objects[kSkinnedObject].mesh->vertices[v].bones[0], kSkinBone & 0xFF) << v;
    EXPECT_EQ(w->objects[kSkinnedObject].mesh->vertices[v].weights[0], 1.0f) << v;
  }
  ASSERT_NE(w->extraBlock, nullptr);
  for (int32_t k = 0; k < kExtraBytes; ++k) EXPECT_EQ(w->extraBlock[k], extraByte(k)) << k;

  for (int32_t i = 0; i < kSceneWholeFileWorldObjects; ++i) {
    const BuilderMesh& m = meshes[i];
    ASSERT_EQ(w->objects[i].mesh->faceCount, static_cast<int32_t>(m.faces.size())) << i;
    const VertexBufferContainer* layer = w->objects[i].layerBuffer;
    if (i == kSkinnedObject) {
      EXPECT_NE(w->objects[i].skeleton, nullptr);
      EXPECT_EQ(layer, nullptr);
      EXPECT_EQ(w->objects[i].layerDraw, nullptr);
      continue;
    }
    ASSERT_NE(layer, nullptr) << i;
    ASSERT_NE(w->objects[i].layerDraw, nullptr) << i;
    ASSERT_NE(layer->vertexBuffer, nullptr) << i;
    ASSERT_NE(layer->indexBuffer, nullptr) << i;
    EXPECT_EQ(layer->indexCount, 3 * static_cast<int32_t>(m.faces.size())) << i;
    // Corners share one vertex each: their coordinates agree on every face.
    EXPECT_EQ(layer->vertexCount, static_cast<int32_t>(m.positions.size())) << i;
  }
  for (int32_t i = 0; i < kAddedObjects; ++i) {
    const VertexBufferContainer* added = w->addedObjects[i].mainBuffer;
    ASSERT_NE(added, nullptr) << i;
    ASSERT_NE(added->vertexBuffer, nullptr) << i;
    ASSERT_NE(added->indexBuffer, nullptr) << i;
    EXPECT_EQ(added->vertexCount, 3) << i;
    EXPECT_EQ(added->indexCount, 3) << i;
  }
}

// A scene stored inside a larger stream (bytes before and after it) loads from
// where the stream stands, bounded by its own size, as it loads on its own.
TEST_F(SceneWholeFileTest, ASceneInsideALargerStreamLoadsAsOnItsOwn) {
  const std::vector<uint8_t> scene = wholeFile(wholeFileMeshes()).file();
  for (const size_t before : {size_t{0}, size_t{7}, size_t{4096}}) {
    std::vector<uint8_t> stream(before, 0xAB);
    stream.insert(stream.end(), scene.begin(), scene.end());
    stream.insert(stream.end(), 5, 0xCD);
    FILE* const f = fmemopen(stream.data(), stream.size(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, static_cast<long>(before), SEEK_SET), 0);
    EXPECT_EQ(loadSceneStream(*w, f, scene.size(), kScenePlayerLoad), 1) << before;
    EXPECT_EQ(std::ftell(f), static_cast<long>(before + scene.size())) << before;
    std::fclose(f);
    EXPECT_EQ(w->objectCount, kSceneWholeFileWorldObjects) << before;
    EXPECT_EQ(w->addedCount, kAddedObjects) << before;
    EXPECT_EQ(w->materialTextures[0].used, 1u) << before;
    EXPECT_EQ(w->materialBumpMaps[0].used, 1u) << before;
    ASSERT_NE(w->extraBlock, nullptr) << before;
    for (int32_t k = 0; k < kExtraBytes; ++k) EXPECT_EQ(w->extraBlock[k], extraByte(k)) << before << " " << k;
    w->freeAll();
  }
}

// The meshes the load leaves in the World's object tables, named for messages.
std::vector<std::pair<std::string, MeshRecords>> worldMeshes(const World& w) {
  std::vector<std::pair<std::string, MeshRecords>> out;
  const auto add = [&out](const char* table, int32_t i, const MeshObject* m) {
    if (m != nullptr) out.emplace_back(std::string(table) + " " + std::to_string(i), recordsOf(*m));
  };
  for (int32_t i = 0; i < w.objectCount; ++i) {
    add("object", i, w.objects[i].mesh);
    add("layer mesh", i, w.objects[i].renderMesh);
    add("coarse mesh", i, w.objects[i].coarseMesh);
  }
  for (int32_t i = 0; i < w.addedCount; ++i) add("added object", i, w.addedObjects[i].mesh);
  return out;
}

// Loaded once over new[] memory of zero bytes and once over memory of 0xFF
// bytes, every field of every record is the same: the reader and the stages
// after it write each field of the records they make, none is left as the
// heap held it.
TEST_F(SceneWholeFileTest, EveryRecordFieldIsWritten) {
  const std::vector<uint8_t> file = wholeFile(wholeFileMeshes()).file();
  std::vector<std::pair<std::string, MeshRecords>> first;
  {
    const ScopedArrayPoison poison(0x00);
    ASSERT_EQ(loadBytes(file, kScenePlayerLoad), 1);
    first = worldMeshes(*w);
  }
  w->freeAll();
  const ScopedArrayPoison poison(0xFF);
  ASSERT_EQ(loadBytes(file, kScenePlayerLoad), 1);
  const std::vector<std::pair<std::string, MeshRecords>> second = worldMeshes(*w);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_GT(first.size(), static_cast<size_t>(kSceneWholeFileWorldObjects + kAddedObjects));
  for (size_t k = 0; k < first.size(); ++k) {
    ASSERT_EQ(first[k].first, second[k].first);
    expectSameRecords(first[k].second, second[k].second, first[k].first.c_str());
  }
}

}  // namespace
}  // namespace kro
