// The scene writer's header and banner for each flag, its quantiser, and the
// edge cases of what it writes: a World without objects, JPEG 2000 pictures,
// small bump maps, the sections SAVE_NO_OBJECTS leaves, a save request served
// by the load, and a rewritten file that stays byte-identical.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_write/scene_save.h"
#include "formats/scene_write/scene_save_writer.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/formats/scene_write/scene_save_fixture.h"

namespace kro {
namespace {

std::string bannerOf(const std::vector<uint8_t>& file) {
  return std::string(reinterpret_cast<const char*>(file.data()) + 4);
}

TEST_F(SceneSaveTest, HeaderAndBannerFollowTheFlags) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t packLightmaps;
    // Dwords 260 to 320 by offset, then bytes 324, 329, 332 and 344.
    std::vector<std::pair<int, uint32_t>> dwords;
    std::vector<std::pair<int, uint8_t>> bytes;
    const char* lastBannerLines;
  };
  const std::vector<std::pair<int, uint32_t>> full = {
      {260, 2}, {264, 1}, {268, 1}, {272, 1}, {276, 2}, {280, 0}, {284, 0}, {288, 1}, {292, 1},
      {296, 3}, {300, 3}, {304, 3}, {308, 1}, {312, 1}, {316, 0}, {320, 2}, {352, 0}, {356, 0}};
  const std::vector<std::pair<int, uint8_t>> fullBytes = {{324, 0}, {325, 1}, {326, 0}, {327, 1}, {328, 2},
                                                          {329, 3}, {330, 1}, {331, 0}, {332, 0}, {333, 0},
                                                          {334, 1}, {336, 1}, {337, 3}, {338, 3}, {339, 1},
                                                          {340, 1}, {341, 1}, {344, 1}, {348, 1}};
  const char* const plain = "version 1.8 \r\nwritten by the KRO engine\r\nKRO Direct3D Renderer v1.3c\r\n";
  const Case cases[] = {
      {"none", 0, 1, full, fullBytes, plain},
      {"raw lightmaps", 0, 0, {{304, 5}}, {}, plain},
      {"no objects", SAVE_NO_OBJECTS, 1,
       {{260, 0}, {264, 0}, {268, 0}, {272, 0}, {276, 2}, {288, 1}, {296, 0}, {300, 0}, {304, 0}, {308, 0}, {312, 0}},
       {{329, 0}, {344, 0}},
       plain},
      {"no materials", SAVE_NO_MATERIALS, 1, {{276, 0}, {288, 0}}, {{324, 0}}, plain},
      {"low rate", SAVE_LOW_J2K_RATE, 1, full, fullBytes, plain},
      {"no lightmaps", SAVE_NO_LIGHTMAPS, 1, {{300, 3}, {304, 0}}, {}, plain},
      {"direct", SAVE_DIRECT, 1, {{320, 0}, {304, 3}}, {{332, 0}}, plain},
      {"pack", SAVE_PACK, 0, {{304, 3}, {320, 2}}, {{332, 3}},
       "version 1.8\r\nwritten by the KRO engine\r\nKRO Direct3D Renderer v1.3c\r\nPACK!\r\n"},
      {"pack32", SAVE_PACK32, 1, {{304, 3}}, {{332, 4}},
       "version 1.8\r\nwritten by the KRO engine\r\nKRO Direct3D Renderer v1.3c\r\nPACK32!\r\n"},
      {"pack and pack32", SAVE_PACK | SAVE_PACK32, 1, {{304, 3}}, {{332, 4}},
       "version 1.8\r\nwritten by the KRO engine\r\nKRO Direct3D Renderer v1.3c\r\nPACK!\r\n"},
  };
  buildFull(FullWorldOptions{});
  const std::string path = pathOf("header.kro");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(saveScene(*w, path.c_str(), 1, 0, c.packLightmaps, c.flags));
    const std::vector<uint8_t> file = fileBytes(path);
    ASSERT_GE(file.size(), 360u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), std::string("KRO\0", 4));
    const std::string first = "KRO scene file \xA9 the KRO engine authors\r\n";
    EXPECT_EQ(bannerOf(file), first + c.lastBannerLines);
    for (const auto& d : c.dwords) EXPECT_EQ(fileU32(file, static_cast<size_t>(d.first)), d.second) << d.first;
    for (const auto& b : c.bytes) EXPECT_EQ(file[static_cast<size_t>(b.first)], b.second) << b.first;
    // The kept header describes the file written.
    EXPECT_EQ(w->header.objectPacking, file[332]);
  }
  std::remove(path.c_str());
}

TEST(SceneSaveQuantiser, MapsTheWidenedBoxOnto16Bits) {
  struct Vertex {
    Vec3 position;
  };
  const Vertex vertices[3] = {{Vec3(0.0f, 2.0f, 5.0f)}, {Vec3(0.5f, 2.0f, 5.0f)}, {Vec3(1.0f, 2.0f, 6.0f)}};
  const QuantisedBox box = quantisedBox(vertices, 3);
  EXPECT_FLOAT_EQ(box.lo.x, -0.005f);
  EXPECT_FLOAT_EQ(box.hi.x, 1.005f);
  // Equal y: the box keeps equal ends and every y quantises to 0.
  EXPECT_EQ(box.lo.y, 2.0f);
  EXPECT_EQ(box.hi.y, 2.0f);
  struct Case {
    float p;
    uint16_t q;
  };
  for (const Case& c : {Case{0.0f, 324}, Case{0.5f, 32767}, Case{1.0f, 65210}}) {
    EXPECT_EQ(quantise(c.p, box.lo.x, box.hi.x), c.q) << c.p;
  }
  EXPECT_EQ(quantise(2.0f, box.lo.y, box.hi.y), 0);
  // Beyond the box, or not a number, stays within the field.
  EXPECT_EQ(quantise(5.0f, box.lo.x, box.hi.x), 65535);
  EXPECT_EQ(quantise(-5.0f, box.lo.x, box.hi.x), 0);
  EXPECT_EQ(quantise(std::nanf(""), box.lo.x, box.hi.x), 0);
}

TEST_F(SceneSaveTest, AWorldWithoutObjectsWritesEmptyListsAndLoads) {
  for (const uint32_t flags : {0u, SAVE_PACK, SAVE_PACK32, SAVE_DIRECT}) {
    SCOPED_TRACE(flags);
    const std::string path = pathOf("empty.kro");
    ASSERT_TRUE(saveScene(*w, path.c_str(), 1, 0, 1, flags));
    const std::vector<uint8_t> file = fileBytes(path);
    // Nothing in the World: no skeletons, bone sets, materials or morph keys.
    EXPECT_EQ(fileU32(file, 296), 0u);
    EXPECT_EQ(fileU32(file, 276), 0u);
    EXPECT_EQ(file[344], 0);
    // The file ends with the light count 0 after the 2,048-byte table.
    EXPECT_EQ(fileU32(file, file.size() - 4), 0u);
    w->freeAll();
    loadScene(*w, path.c_str(), 0);
    EXPECT_FALSE(w->lastLoadFailed());
    EXPECT_EQ(w->objectCount, 0);
    EXPECT_EQ(w->addedCount, 0);
    std::remove(path.c_str());
  }
}

TEST_F(SceneSaveTest, ATextureWithoutItsFileMakesEveryPictureJpeg2000) {
  FullWorldOptions options;
  options.j2kMaterial = true;
  options.skinning = false;
  buildFull(options);
  const std::string path = pathOf("j2k.kro");
  ASSERT_TRUE(saveScene(*w, path.c_str(), 0, 0, 1, 0));
  const std::vector<uint8_t> file = fileBytes(path);
  EXPECT_EQ(file[324], 1);
  // The last bump map is material 1's flat 16 x 16 map, stored as the empty
  // picture: 16, 16, a length of 1 and one byte 1; then the list's end.
  const std::vector<uint8_t> tail(file.end() - 21, file.end());
  const std::vector<uint8_t> expected = {1, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(tail, expected);
  w->freeAll();
  EXPECT_NE(loadScene(*w, path.c_str(), 0), 0);
  EXPECT_EQ(w->materialTextures[1].width, 64);
  EXPECT_EQ(w->materialTextures[1].height, 32);
  std::remove(path.c_str());
}

TEST_F(SceneSaveTest, NoObjectsKeepsTheSceneValuesAndMaterialsOnly) {
  buildFull(FullWorldOptions{});
  const std::string path = pathOf("no_objects.kro");
  ASSERT_TRUE(saveScene(*w, path.c_str(), 1, 0, 1, SAVE_NO_OBJECTS));
  const std::vector<uint8_t> file = fileBytes(path);
  // World-object morph keys would name world objects the file does not make.
  EXPECT_EQ(file[344], 0);
  w->freeAll();
  EXPECT_NE(loadScene(*w, path.c_str(), 0), 0);
  EXPECT_EQ(w->objectCount, 0);
  EXPECT_EQ(w->addedCount, 0);
  EXPECT_EQ(w->branchCount, 0);
  EXPECT_EQ(w->lightCount, 0);
  EXPECT_STREQ(w->sceneText, "a scene of three rooms");
  EXPECT_EQ(w->addedObjects[3].mark, 21);
  EXPECT_EQ(w->materialTextures[0].used, 1u);
  EXPECT_EQ(w->materialBumpMaps[0].width, 32);
  EXPECT_EQ(w->orbitAngleY, -200);
  std::remove(path.c_str());
}

TEST_F(SceneSaveTest, ALoadedFileWrittenAgainIsByteIdentical) {
  FullWorldOptions options;
  buildFull(options);
  // Every other world object is bump mapped: the load turns their layers
  // inside out after compiling them, and the writer writes the file's
  // winding back, so that each load does not write the other one.
  const std::string first = pathOf("first.kro");
  const std::string second = pathOf("second.kro");
  const std::string third = pathOf("third.kro");
  ASSERT_TRUE(saveScene(*w, first.c_str(), 1, 0, 1, 0));
  w->freeAll();
  ASSERT_NE(loadScene(*w, first.c_str(), 0), 0);
  ASSERT_TRUE(saveScene(*w, second.c_str(), 1, 0, 1, 0));
  w->freeAll();
  ASSERT_NE(loadScene(*w, second.c_str(), 0), 0);
  ASSERT_TRUE(saveScene(*w, third.c_str(), 1, 0, 1, 0));
  const std::vector<uint8_t> a = fileBytes(second);
  const std::vector<uint8_t> b = fileBytes(third);
  ASSERT_EQ(a.size(), b.size());
  size_t firstDifference = 0;
  while (firstDifference < a.size() && a[firstDifference] == b[firstDifference]) ++firstDifference;
  EXPECT_EQ(firstDifference, a.size()) << "first difference at byte " << firstDifference;
  for (const std::string& p : {first, second, third}) std::remove(p.c_str());
}

TEST_F(SceneSaveTest, TheLoadServesASaveRequestAndDropsTheLightmapCopies) {
  FullWorldOptions options;
  buildFull(options);
  const std::string source = pathOf("request_source.kro");
  const std::string target = pathOf("request_target.kro");
  ASSERT_TRUE(saveScene(*w, source.c_str(), 1, 0, 1, 0));
  w->freeAll();
  std::remove(target.c_str());
  std::string requested = target;
  w->savePath = &requested[0];
  w->saveWriteLayers = 1;
  w->savePackLightmaps = 1;
  w->saveFlags = SAVE_PACK;
  int blocksWritten = 0;
  static int* counter = nullptr;
  counter = &blocksWritten;
  w->blockWrittenCallback = [] { ++*counter; };
  const uint8_t result = loadScene(*w, source.c_str(), 0);
  w->savePath = nullptr;
  ASSERT_FALSE(w->lastLoadFailed());
  ASSERT_NE(result, 0);
  EXPECT_EQ(blocksWritten, r->lightmapBlocks.count);
  for (const LinkedListNode<LightmapBlock>* n = r->lightmapBlocks.head; n != nullptr; n = n->next) {
    EXPECT_EQ(n->payload.pixelCopy, nullptr);
  }
  const std::vector<uint8_t> file = fileBytes(target);
  ASSERT_GE(file.size(), 360u);
  EXPECT_EQ(file[332], 3);
  w->freeAll();
  EXPECT_NE(loadScene(*w, target.c_str(), 0), 0);
  EXPECT_EQ(w->objectCount, 3);
  std::remove(source.c_str());
  std::remove(target.c_str());
}

}  // namespace
}  // namespace kro
