// Damaged scene files: each is refused before anything is read or allocated
// past what it holds, leaves an empty World, and the next load succeeds. The
// sanitizers see every byte and every allocation.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "tests/formats/scene_read/scene_load_fixture.h"

namespace kro {
namespace {

constexpr size_t kBody = 360;  // sections start after the header

// Patches a size or count inside a finished file, low byte first. The length and the other bytes
// stay, so a test damages just the number it names. The four bytes at the offset must exist.
void putRefusalU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

BuilderMesh box() { return builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1)); }

// A file with a section of every kind this reader takes.
SceneFileBuilder everySection() {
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
  float light[15] = {0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0, 0, 0, 0, 0.0f, -1.0f, 0.0f};
  b.lightBlock(light);
  // Header dword 320 is packMode and dword 300 is firstGroup, which announces the group added
  // next.
  b.dword(320, 2);
  b.dword(300, 2);
  b.firstGroup(GroupForm::A, 3, {box(), box()});
  std::vector<BuilderLightmap> maps;
  for (uint32_t cells : {4u, 1u, 2u}) {
    // A record of c cells is c * 16 / 4 texels wide: 16, 4 and 8 for the cells 4, 1 and 2. At four
    // bytes per texel the records take 1024, 64 and 256 bytes.
    const size_t side = cells * 16 / 4;
    maps.push_back(BuilderLightmap{cells, std::vector<uint8_t>(side * side * 4, 0x40)});
  }
  b.lightmaps(3, 16, maps);
  b.secondGroup(GroupForm::A, 3, {box(), box()});
  return b;
}

class SceneRefusalTest : public AnimatedSceneLoadTest {};

// The undamaged file has to load in full, or the cuts in the next test would prove nothing: they
// could be refused for some other reason.
TEST_F(SceneRefusalTest, EverySectionLoads) {
  const SceneFileBuilder b = everySection();
  ASSERT_EQ(load(b), 1);
  EXPECT_EQ(w->objectCount, 2);
  EXPECT_NE(w->objects[1].renderMesh, nullptr);
  EXPECT_NE(w->objects[1].mesh, nullptr);
  // The last key is an index, so lastKey 2 makes the three keys 0, 1 and 2.
  EXPECT_EQ(record->trackKeys, 3);
  EXPECT_EQ(r->lightmapBlocks.count, 3);
}

TEST_F(SceneRefusalTest, AFileCutShortAnywhereIsRefused) {
  const std::vector<uint8_t> whole = everySection().file();
  // The cuts fall at nothing, inside the 360-byte header, one byte before its end, right behind
  // it, and then at several places in the sections up to the last byte.
  for (size_t cut : {size_t{0}, size_t{100}, size_t{359}, size_t{360}, kBody + 4096, kBody + 4100, kBody + 4106,
                     whole.size() / 2, whole.size() * 3 / 4, whole.size() - 1}) {
    ASSERT_LT(cut, whole.size());
    expectRefusedThenRecovers(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)),
                              ("cut at " + std::to_string(cut)).c_str());
    // The whole file carries three animation keys; none of them may remain in the record after a
    // refusal.
    EXPECT_EQ(record->trackKeys, 0);
    EXPECT_EQ(record->enabled, 0);
  }
}

TEST_F(SceneRefusalTest, AFileThatDoesNotOpen) {
  SceneFileBuilder b;
  b.secondGroup(GroupForm::B, 0, {box()});
  ASSERT_TRUE(b.save("one.kro"));
  // An object is loaded first so that the failed open has something to clear: the count must drop
  // from 1 to 0 and the mesh pointer must go.
  EXPECT_TRUE(loadSceneFile(*w, "one.kro"));
  EXPECT_EQ(w->objectCount, 1);
  EXPECT_EQ(loadScene(*w, "missing.kro", 0), 0);
  EXPECT_TRUE(w->lastLoadFailed());
  EXPECT_EQ(w->objectCount, 0);
  EXPECT_EQ(w->objects[0].mesh, nullptr);
  EXPECT_FALSE(loadSceneFile(*w, "missing.kro"));
  EXPECT_EQ(loadScene(*w, "one.kro", kLoadAtlasSize4), 1);
  // The failure mark belongs to the latest load, so a good one clears it.
  EXPECT_FALSE(w->lastLoadFailed());
}

TEST_F(SceneRefusalTest, EmptyBlocksHoldNothing) {
  SceneFileBuilder b;
  // Byte 329 and the dwords 300 and 260 each announce one packed block, read in the order they are
  // added. With both sizes 0 they stand for no plants and no objects in either group, and the load
  // still succeeds.
  b.byte(329, 2);
  b.packedBlock({});
  b.byte(332, 3);
  b.dword(300, 2);
  b.packedBlock({});
  b.dword(260, 1);
  b.packedBlock({});
  ASSERT_EQ(load(b), 1);
  EXPECT_EQ(w->branchCount, 0);
  EXPECT_EQ(w->objectCount, 0);
}

TEST_F(SceneRefusalTest, LeadingBlockSizesPastTheFile) {
  SceneFileBuilder b;
  b.blob({1, 2, 3});
  std::vector<uint8_t> bytes = b.file();
  // The blob opens the body with its size, here 3. A size of 4 reaches one byte past the end of
  // the file, the smallest excess there is.
  putRefusalU32(bytes, kBody, 4);
  expectRefusedThenRecovers(bytes, "blob one byte past the file");
  putRefusalU32(bytes, kBody, 0xFFFFFFFF);
  expectRefusedThenRecovers(bytes, "blob of 4 GiB");
}

TEST_F(SceneRefusalTest, AnimationCountsBeyondTheTablesOrTheFile) {
  // Offsets in the body of an animation block that opens the file.
  constexpr size_t kLastKey = kBody + 16;
  // Adds up to offset 2436, with the added-track count right behind it at 2440 and the last key
  // far before them at 376. The offsets hold only while the animation is the first section of the
  // body.
  constexpr size_t kWorldTracks = kBody + 4 + 20 + 2048 + 4;
  constexpr size_t kAddedTracks = kWorldTracks + 4;
  struct Case {
    const char* what;
    uint8_t version;
    size_t at;
    uint32_t value;
  };
  // Keys are stored as the index of the last one, so 2048 asks for 2,049 keys, 512 for 513, and
  // 0xFFFFFFFF, which is -1, for none. The rows that name the file stay within the tables and ask
  // for more data than the bytes hold.
  const Case kCases[] = {
      {"2,049 world tracks", 3, kWorldTracks, 2049},
      {"2,049 added tracks", 3, kAddedTracks, 2049},
      {"2,049 keys", 2, kLastKey, 2048},
      {"no keys", 2, kLastKey, 0xFFFFFFFF},
      {"keys beyond the file", 2, kLastKey, 100},
      {"version 1, 513 keys without tracks", 1, kLastKey, 512},
      {"version 1, keys of one world track beyond the file", 1, kWorldTracks, 1},
  };
  for (const Case& c : kCases) {
    SceneFileBuilder b;
    BuilderAnimation a;
    b.animation(c.version, a);
    std::vector<uint8_t> bytes = b.file();
    putRefusalU32(bytes, c.at, c.value);
    expectRefusedThenRecovers(bytes, c.what);
    EXPECT_EQ(record->trackKeys, 0) << c.what;
  }
  // The largest free key count still loads.
  SceneFileBuilder b;
  BuilderAnimation a;
  a.lastKey = 511;
  b.animation(1, a);
  ASSERT_EQ(load(b), 1);
  EXPECT_EQ(record->trackKeys, 512);
}

TEST_F(SceneRefusalTest, ColoursThatCannotBeColours) {
  // NaN compares false with both bounds, so a check that only looks for values below or above the
  // range would let it pass.
  for (const float bad : {1e12f, -300.0f, std::numeric_limits<float>::quiet_NaN()}) {
    float light[15] = {0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    light[1] = bad;
    SceneFileBuilder b;
    b.lightBlock(light);
    expectRefusedThenRecovers(b.file(), "ambient green out of range");
    // Dropped by load flag 0x8, the same colours harm nothing.
    EXPECT_EQ(load(b, kLoadKeepColours), 1);
  }
}

TEST_F(SceneRefusalTest, DamagedPackedBlocks) {
  BuilderPlant p{};
  p.words[0] = 1;
  SceneFileBuilder b;
  b.plants(1, {p});
  const std::vector<uint8_t> good = b.file();
  uint32_t packed = 0;
  // Rebuilds the stored packed size from its top byte down to its low byte, so the cases can ask
  // for exactly one byte more than the file has.
  for (int k = 3; k >= 0; --k) packed = (packed << 8) | good[kBody + k];
  struct Case {
    const char* what;
    uint32_t packedSize;
    uint32_t rawSize;
  };
  // The block unpacks to 96 bytes: a count of 4 bytes and one plant of 92. A raw size of 97 is
  // thus one too many, and 4 leaves room for the count but not for the plant it promises.
  const Case kCases[] = {
      {"packed size 0 with a raw size", 0, 96},
      {"packed bytes past the file", packed + 1, 96},
      {"raw size past deflate's ratio", packed, 1032 * packed + 1033},
      {"result shorter than stated", packed, 97},
      {"raw size without its entry", packed, 4},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> bytes = good;
    putRefusalU32(bytes, kBody, c.packedSize);
    putRefusalU32(bytes, kBody + 4, c.rawSize);
    expectRefusedThenRecovers(bytes, c.what);
  }
}

// A plant block whose count promises more entries than it holds, or more
// plants than the table.
TEST_F(SceneRefusalTest, PlantCounts) {
  for (const uint32_t count : {2u, 2049u}) {
    std::vector<uint8_t> content;
    appendU32(content, count);
    // With count 2 the block holds one entry, 96 bytes, and is too short. With 2,049 it holds all
    // of them, 188,512 bytes, so only the size of the table can refuse it.
    content.resize(4 + 92 * (count == 2049 ? 2049 : 1), 0);
    SceneFileBuilder b;
    b.byte(329, 1);
    b.packedBlock(content);
    expectRefusedThenRecovers(b.file(), count == 2 ? "two entries, one held" : "2,049 plants");
  }
}

TEST_F(SceneRefusalTest, FaceIndicesAndCountsOfEveryForm) {
  struct Case {
    GroupForm form;
    uint8_t packing;
    bool first;  // the first group, else the second
  };
  const Case kCases[] = {{GroupForm::A, 2, true},  {GroupForm::A, 3, true},  {GroupForm::A, 4, true},
                         {GroupForm::B, 0, true},  {GroupForm::C, 0, true},  {GroupForm::A, 2, false},
                         {GroupForm::A, 4, false}, {GroupForm::B, 0, false}, {GroupForm::C, 0, false}};
  for (const Case& c : kCases) {
    // Indexing "ABC" relies on the forms A, B and C having the values 0, 1 and 2.
    const std::string what = std::string(c.first ? "first" : "second") + " group form " +
                             "ABC"[static_cast<int>(c.form)] + " packing " + std::to_string(c.packing);
    BuilderMesh bad = box();
    // This is the last corner of the last face, so a check that stops early misses it. The damaged
    // box also comes second, after a good object that has to be released again.
    bad.faces[11].v[2] = 8;  // one past the last vertex
    SceneFileBuilder b;
    if (c.first) {
      b.firstGroup(c.form, c.packing, {box(), bad});
    } else {
      b.secondGroup(c.form, c.packing, {box(), bad});
    }
    expectRefusedThenRecovers(b.file(), (what + ", face index at the vertex count").c_str());

    // A vertex count beyond the bytes: the last object loses its last byte.
    SceneFileBuilder cut;
    if (c.first) {
      cut.firstGroup(c.form, c.packing, {box()});
    } else {
      cut.secondGroup(c.form, c.packing, {box()});
    }
    if (c.form == GroupForm::C) {
      cut.body.pop_back();
      expectRefusedThenRecovers(cut.file(), (what + ", object cut short").c_str());
    }
  }
}

TEST_F(SceneRefusalTest, ObjectCountsPastTheTable) {
  for (const bool first : {true, false}) {
    std::vector<uint8_t> content;
    appendU16(content, 2049);
    // The block is long enough for 2,049 objects of 64 bytes, so the refusal must come from the
    // count and not from missing data.
    content.resize(content.size() + 2049 * 64, 0);  // empty objects
    SceneFileBuilder b;
    b.byte(332, 2);
    if (first) {
      b.dword(300, 2);
    } else {
      b.dword(260, 1);
    }
    b.packedBlock(content);
    expectRefusedThenRecovers(b.file(), first ? "2,049 first-group objects" : "2,049 world objects");
  }
  // Both groups together: the second group appends to nothing, but added up
  // objects of an appending load pass the table.
  SceneFileBuilder both;
  both.secondGroup(GroupForm::B, 0, std::vector<BuilderMesh>(3, box()));
  w->appendLoad = 1;
  // Three objects fit by themselves, but 2046 + 3 = 2049 is one past the table. With appendLoad
  // set, the new objects count on from those already there.
  w->objectCount = 2046;
  EXPECT_EQ(load(both), 0);
  EXPECT_TRUE(w->lastLoadFailed());
  // Switched off again before the last check, whose recovering load has to start from an empty
  // World.
  w->appendLoad = 0;
  expectRefusedThenRecovers(std::vector<uint8_t>(10, 0), "no header");
}

TEST_F(SceneRefusalTest, LightmapSections) {
  struct Case {
    const char* what;
    uint32_t format;
    uint32_t n;
    uint32_t filterCode;
    std::vector<uint32_t> cells;
  };
  // Each row breaks one rule. The texels built below match the stated cells and size, so none of
  // these files is refused merely for being short.
  const Case kCases[] = {
      {"lightmap size 12", 2, 12, 0, {4}},
      {"lightmap size 256", 1, 256, 0, {4}},
      {"format 3 with 8 cells", 3, 16, 0, {4, 8, 1}},
      {"format 5 with 3 cells", 5, 16, 0, {4, 3}},
      {"first record of 2 cells", 3, 16, 0, {2}},
      {"filter code 3", 2, 16, 3, {4}},
  };
  for (const Case& c : kCases) {
    std::vector<BuilderLightmap> maps;
    for (uint32_t cells : c.cells) {
      const size_t side = cells * c.n / 4;
      maps.push_back(BuilderLightmap{cells, std::vector<uint8_t>(side * side * (c.format == 5 ? 3 : 4), 1)});
    }
    SceneFileBuilder b;
    b.dword(320, c.filterCode);
    b.lightmaps(c.format, c.n, maps);
    expectRefusedThenRecovers(b.file(), c.what);
  }
  SceneFileBuilder many;
  many.lightmaps(1, 16, {});
  std::vector<uint8_t> bytes = many.file();
  // The file is built with no records, and the dword at kBody + 4 is their count.
  putRefusalU32(bytes, kBody + 4, 1000);  // a thousand raw records the file lacks
  expectRefusedThenRecovers(bytes, "records past the file");
}

// Lightmaps of 128 texels fill a page each, so some 2,040 records use up the
// atlas's page ids (a heavy test: every page is a texture of the device).
TEST_F(SceneRefusalTest, AnAtlasOutOfPages) {
  SceneFileBuilder full;
  // Four cells at size 128 make a side of 4 * 128 / 4 = 128 texels, or 65,536 bytes for each
  // record. With 2,100 records the atlas runs out before the file does.
  full.lightmaps(3, 128, std::vector<BuilderLightmap>(2100, BuilderLightmap{4, std::vector<uint8_t>(128 * 128 * 4)}));
  expectRefusedThenRecovers(full.file(), "more blocks than the atlas holds");
}

}  // namespace
}  // namespace kro
