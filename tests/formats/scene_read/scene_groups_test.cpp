// Plants, the two object groups and the lightmap section: every form and
// packing, the dequantisation, the reference rules and the progress reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/diagnostic_log.h"
#include "tests/formats/scene_read/scene_load_fixture.h"

namespace kro {
namespace {

// Builds small scene files in memory with SceneFileBuilder, runs them through the reader and
// compares what the World and Renderer hold with the values put in. A mesh written to the first
// object group comes back as an object's renderMesh, one written to the second group as its mesh.
// Sections are added in the order the reader takes them: first group, lightmaps, second group.
// Most checks follow a full load; where the post-load stages would change the fields under test,
// readObjectSections stops before them. The progress tests share one list, which must be cleared
// before each load.
BuilderMesh triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  BuilderMesh m;
  m.positions = {a, b, c};
  m.faces.push_back(BuilderFace{{0, 1, 2}, 0, 0, 0, 0, 0, 0});
  return m;
}

// Each 16-bit value is a fraction of the mesh's box: min + q / 65535 * (max - min). With a box of
// 2 x 4 x 8, the first vertex (65535, 0, 32768) gives x = 2, y = 0 and z = 32768 / 65535 * 8 =
// 4.000061, just over the half because the divisor is 65535 and not 65536. The exact compare of z
// pins the rounding to single precision.
TEST_F(SceneLoadTest, FormAPositionsDequantiseInSinglePrecision) {
  BuilderMesh m = triangle(Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0));
  m.boxMin = Vec3(0, 0, 0);
  m.boxMax = Vec3(2, 4, 8);
  m.quantised = {65535, 0, 32768, 0, 0, 0, 65535, 65535, 65535};
  for (const uint8_t packing : {1, 2, 3, 4}) {
    SceneFileBuilder b;
    b.firstGroup(GroupForm::A, packing, {m});
    b.secondGroup(GroupForm::A, packing, {m});
    ASSERT_EQ(load(b), 1) << int(packing);
    // The same quantised mesh goes into both groups, so the first group's result and the second's
    // must dequantise alike.
    for (const MeshObject* mesh : {w->objects[0].renderMesh, w->objects[0].mesh}) {
      ASSERT_NE(mesh, nullptr);
      const Vec3& p = mesh->vertices[0].position;
      EXPECT_EQ(p.x, 2.0f);
      EXPECT_EQ(p.y, 0.0f);
      EXPECT_EQ(p.z, 4.00006103515625f);
      EXPECT_EQ(mesh->vertices[1].position.x, 0.0f);
      EXPECT_EQ(mesh->vertices[2].position.y, 4.0f);
      EXPECT_EQ(mesh->vertices[2].position.z, 8.0f);
    }
  }
}

// A face reference written as 3 arrives as 8 under the older rule and as 3 otherwise, while 0
// stays 0 in both. The table shows what decides: form A packing 1 and forms B and C move it when
// dword 300 is 1, packing 2 follows dword 300 in the same way, and packings 3 and 4 keep 3 even
// when dword 300 is 1.
TEST_F(SceneLoadTest, FirstGroupFaceRecordsAndTheOlderReferenceRule) {
  struct Case {
    GroupForm form;
    uint8_t packing;
    uint32_t dword300;
    int32_t block;  // of the face given 3
  };
  const Case kCases[] = {
      {GroupForm::A, 1, 1, 8}, {GroupForm::A, 2, 1, 8}, {GroupForm::A, 2, 2, 3}, {GroupForm::A, 3, 1, 3},
      {GroupForm::A, 4, 1, 3}, {GroupForm::B, 0, 1, 8}, {GroupForm::B, 0, 2, 3}, {GroupForm::C, 0, 1, 8},
  };
  for (const Case& c : kCases) {
    // The texture word holds two numbers: the low half, 5, is the face's texture in every form,
    // and the high half, 0x101, becomes texture2 in form C alone.
    BuilderMesh m = builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1), 0x0101'0005);
    // Face 0 puts the 3 in its second reference and face 1 in its first, so both fields are
    // checked for the move and face 0's zero for staying put.
    m.faces[0].block = 0;
    m.faces[0].block2 = 3;
    m.faces[1].block = 3;
    m.faces[1].flag1 = 2;
    m.faces[1].flag2 = 9;
    m.faces[1].mark = 5;
    m.pos = Vec3(1, 2, 3);
    SceneFileBuilder b;
    b.dword(300, c.dword300);
    // Two copies are written and the second is checked: its fields only come out right if the
    // first record took exactly its own size.
    b.firstGroup(c.form, c.packing, {m, m});
    b.secondGroup(c.form, c.packing, {m, m});
    ASSERT_EQ(load(b), 1);
    ASSERT_EQ(w->objectCount, 2);
    const MeshObject& mesh = *w->objects[1].renderMesh;
    ASSERT_EQ(mesh.faceCount, 12);
    EXPECT_EQ(mesh.POS.y, 2.0f);
    EXPECT_EQ(mesh.faces[0].uvMap0, 0);
    EXPECT_EQ(mesh.faces[0].uvMap1, c.block);
    EXPECT_EQ(mesh.faces[1].uvMap0, c.block);
    EXPECT_EQ(mesh.faces[1].material, 2);
    EXPECT_EQ(mesh.faces[1].drawn, 9);
    EXPECT_EQ(mesh.faces[1].mark, 5u);
    EXPECT_EQ(mesh.faces[1].texture, 5);
    EXPECT_EQ(mesh.faces[1].texture2, c.form == GroupForm::C ? 0x101 : 0);
    EXPECT_EQ(mesh.faces[1].group, 0u);
    EXPECT_EQ(mesh.faces[2].v[2], 7u);
    EXPECT_NEAR(mesh.vertices[7].uv1.x, 0.75f, 1e-5f);  // quantised to 16 bits in packing 1
    // Faces hold pointers to their corners beside the indices; the pointers must lead into this
    // mesh's own vertex array.
    EXPECT_EQ(mesh.faces[3].vp[1], &mesh.vertices[mesh.faces[3].v[1]]);
    EXPECT_EQ(w->objects[1].coarseMesh, nullptr);
  }
}

// With options 1 and 5 both set before the load, a form C face whose block is 0 gets 2 as its
// second reference. Face 0 names block 4, so its second reference stays 0.
TEST_F(SceneLoadTest, FormCWithBothReducedSwitchesPointsBlockZeroFacesAtTwo) {
  BuilderMesh m = builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
  m.faces[0].block = 4;
  SceneFileBuilder b;
  b.firstGroup(GroupForm::C, 0, {m});
  b.secondGroup(GroupForm::C, 0, {m});
  w->setOption(1);
  w->setOption(5);
  ASSERT_EQ(load(b, kLoadSubdivideLayers), 1);
  const MeshObject& mesh = *w->objects[0].renderMesh;
  EXPECT_EQ(mesh.faces[0].uvMap1, 0);
  EXPECT_EQ(mesh.faces[1].uvMap1, 2);
  // Form C keeps the mesh it read, normals computed, whatever subdivideLayers says.
  EXPECT_EQ(mesh.faceCount, 12);
  EXPECT_EQ(w->objects[0].coarseMesh, nullptr);
  EXPECT_NE(mesh.faces[0].normal.lengthSquared(), 0.0f);
}

// A round cuts a face with long edges into four, so three rounds turn 12 faces into 12 * 4 * 4 * 4
// = 768. With 5-unit edges only the first round finds edges over the limit, which leaves 48. The
// layer shares no vertices, hence three for each face, and the mesh as read is kept in coarseMesh.
TEST_F(SceneLoadTest, SubdividedLayersComeFromThreeRounds) {
  struct Case {
    GroupForm form;
    float edge;  // long edges split in each round while longer than the form's limit
    int32_t faces;
  };
  // A 12-face box: every face split once per round while its edges stay long.
  const Case kCases[] = {{GroupForm::A, 40.0f, 12 * 64}, {GroupForm::B, 40.0f, 12 * 64}, {GroupForm::A, 5.0f, 12 * 4}};
  for (const Case& c : kCases) {
    SceneFileBuilder b;
    BuilderMesh m = builderBox(Vec3(0, 0, 0), Vec3(c.edge, c.edge, c.edge));
    b.firstGroup(c.form, 2, {m});
    b.secondGroup(c.form, 2, {m});
    ASSERT_EQ(load(b, kLoadSubdivideLayers), 1);
    const MeshObject* layer = w->objects[0].renderMesh;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->faceCount, c.faces) << c.edge;
    EXPECT_EQ(layer->vertexCount, 3 * c.faces);
    EXPECT_EQ(layer->vertices[0].colour[3], 1.0f);
    ASSERT_NE(w->objects[0].coarseMesh, nullptr);
    EXPECT_EQ(w->objects[0].coarseMesh->faceCount, 12);
  }
}

TEST_F(SceneLoadTest, SubdivisionThatWouldPassOneCompileKeepsTheDeepestRoundThatFits) {
  // 200 squares of 100 units: 3 x 64 x 400 vertices after three rounds pass
  // the 65,536 of a 16-bit compile, two rounds (3 x 16 x 400) fit.
  BuilderMesh m;
  const int n = 20;
  // The grid has 11 rows of 21 points, 231 in all.
  for (int y = 0; y <= 10; ++y) {
    for (int x = 0; x <= n; ++x) m.positions.push_back(Vec3(100.0f * x, 100.0f * y, 0.0f));
  }
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < n; ++x) {
      // Index of the square's lower left corner; a row is n + 1 = 21 points long. For x = 2, y = 1
      // this is 23, with 24 beside it and 44 and 45 above, so the two faces are (23, 24, 45) and
      // (23, 45, 44).
      const uint32_t a = static_cast<uint32_t>(y * (n + 1) + x);
      m.faces.push_back(BuilderFace{{a, a + 1, a + n + 2}, 0, 0, 0, 0, 0, 0});
      m.faces.push_back(BuilderFace{{a, a + n + 2, a + n + 1}, 0, 0, 0, 0, 0, 0});
    }
  }
  SceneFileBuilder b;
  b.firstGroup(GroupForm::B, 0, {m});
  b.secondGroup(GroupForm::B, 0, {m});
  // A log left by an earlier run could hold the expected line already and let the search at the
  // end pass by itself.
  std::remove("lib3d_log.txt");
  logEnabled = 1;
  // The stream entry is given no path, so the name that the notice prints is set here.
  w->leftOutNotices.startScene("data/plain.kro");
  testing::internal::CaptureStderr();
  ASSERT_EQ(load(b, kLoadSubdivideLayers), 1);
  const std::string told = testing::internal::GetCapturedStderr();
  logEnabled = 0;
  ASSERT_NE(w->objects[0].renderMesh, nullptr);
  // The whole of stderr is compared, so the notice must come once and nothing else may be printed
  // during the load.
  EXPECT_EQ(told, std::string("orvimanta: data/plain.kro: object 0 (") + w->objects[0].mesh->name +
                      "): 2 of the 3 subdivision rounds of its layer fit the pools; the rest left out\n");
  EXPECT_EQ(w->objects[0].renderMesh->faceCount, 400 * 16);
  std::ifstream log("lib3d_log.txt");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("layer of object 0: 2 of 3 subdivision rounds fit"), std::string::npos) << text.str();
}

// The groups are read without the post-load stages, so each field is seen as the reader left it.
TEST_F(SceneLoadTest, SecondGroupFieldsByForm) {
  struct Case {
    GroupForm form;
    uint8_t packing;
    uint32_t dword260;
  };
  const Case kCases[] = {{GroupForm::A, 2, 1}, {GroupForm::A, 4, 2}, {GroupForm::B, 0, 2}, {GroupForm::C, 0, 1},
                         {GroupForm::C, 0, 2}};
  for (const Case& c : kCases) {
    BuilderMesh m = builderBox(Vec3(-1, -1, -1), Vec3(1, 1, 1), 0x0002'0007);
    m.name = "crate";
    m.flags = 0x21;
    // Every value differs, so a shifted field shows: entry 1 (1.5) must land in mirrorPlane.b and
    // entry 23 (23.5) in surfaceParams[19].
    for (int k = 0; k < 24; ++k) m.material[k] = static_cast<float>(k) + 0.5f;
    m.materialParam = 3;
    m.kind = 2;
    m.drawFlag = 6;
    m.rot = Vec3(0, 90, 0);
    m.faces[0].flag1 = 2;
    m.faces[0].mark = 9;
    SceneFileBuilder b;
    b.dword(260, c.dword260);
    b.secondGroup(c.form, c.packing, {m});
    ASSERT_TRUE(readObjectSections(b));
    ASSERT_EQ(w->objectCount, 1);
    const MeshObject& o = *w->objects[0].mesh;
    EXPECT_STREQ(o.name, "crate");
    EXPECT_EQ(o.effectFlag, 0x21u);
    EXPECT_EQ(o.mirrorPlane.b, 1.5f);
    EXPECT_EQ(o.surfaceParams[19], 23.5f);
    EXPECT_EQ(o.mirror, 3);
    EXPECT_EQ(o.objectType, 2u);
    // The draw flag is taken from the record only when dword 260 is above 1; with 1 the field
    // stays 0.
    EXPECT_EQ(o.reflectFlag, c.dword260 > 1 ? 6u : 0u);
    EXPECT_EQ(o.ROT.y, 90.0f);
    EXPECT_EQ(o.vertices[7].position.z, 1.0f);
    EXPECT_EQ(o.vertices[7].uv0.y, 1.0f);
    EXPECT_EQ(o.faces[0].texture, 7);
    const bool formC = c.form == GroupForm::C;
    EXPECT_EQ(o.faces[0].texture2, formC ? 2 : 0);
    EXPECT_EQ(o.faces[0].mark, formC ? 0u : 9u);
    EXPECT_EQ(o.faces[0].material, formC ? 0 : 2);
    // Forms A and B finish the mesh here; form C leaves it to the post-load stage.
    EXPECT_EQ(o.boundRadius, formC ? -1.0f : static_cast<float>(o.boundingRadius()));
    // readObjectSections skips the entry's preparation, so the World is emptied here for the next
    // case to count its object from zero.
    w->freeAll();
  }
}

TEST_F(SceneLoadTest, FirstGroupWithoutWorldObjectsIsRefused) {
  // The first group counts two objects; without a second group the file
  // never gives their world objects, which every later stage reads.
  SceneFileBuilder b;
  b.firstGroup(GroupForm::B, 0, {builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1)), builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1))});
  // Besides the result of 0, this checks that the object slots are empty and that a good file then
  // loads into the same World.
  expectRefusedThenRecovers(b.file(), "first group alone");
}

// The capital word may stand anywhere in the object's name, while the lower-case one has no
// effect. Only references of 0 move, to 1; face 1 keeps its 6.
TEST_F(SceneLoadTest, UnderwaterNamesMoveBlockZeroFacesOfTheirLayer) {
  struct Case {
    const char* name;
    uint32_t dword300;
    int32_t block;
  };
  const Case kCases[] = {{"deepUNDERWATERcave", 2, 1}, {"UNDERWATER", 2, 1}, {"underwater", 2, 0}, {"UNDERWATER", 0, 0}};
  for (const Case& c : kCases) {
    BuilderMesh layer = builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
    layer.faces[1].block = 6;
    // The copy is taken before the name is set, so the name is given to the second group's object
    // and not to the layer it affects.
    BuilderMesh object = layer;
    object.name = c.name;
    SceneFileBuilder b;
    if (c.dword300 != 0) {
      b.dword(300, c.dword300);
      b.firstGroup(GroupForm::A, 2, {layer});
    }
    b.secondGroup(GroupForm::A, 2, {object});
    ASSERT_EQ(load(b), 1);
    // Without a first group there is no layer to look at; this case only shows that such a name
    // does no harm to the load.
    if (c.dword300 == 0) continue;
    EXPECT_EQ(w->objects[0].renderMesh->faces[0].uvMap0, c.block) << c.name;
    EXPECT_EQ(w->objects[0].renderMesh->faces[1].uvMap0, 6) << c.name;
  }
}

// The callback is a plain function with no argument for a context, so the calls are gathered in a
// global.
std::vector<std::pair<std::string, float>> progressCalls;

void recordProgress(const char* text, float fraction) { progressCalls.emplace_back(text, fraction); }

// Seven objects are each reported, twelve only at every second index. The first group runs from
// 0.0 in steps of 0.1 * i / count and the second from 0.3: index 10 of 12 gives about 0.083 and
// 0.383. Each group also opens with a report of its own, so 0.0 and 0.3 both come twice in a row.
TEST_F(SceneLoadTest, ProgressOfSevenAndTwelveObjects) {
  struct Case {
    int objects;
    std::vector<int> reported;  // object indices reported in each group
  };
  const Case kCases[] = {{7, {0, 1, 2, 3, 4, 5, 6}}, {12, {0, 2, 4, 6, 8, 10}}};
  for (const Case& c : kCases) {
    std::vector<BuilderMesh> meshes(static_cast<size_t>(c.objects), builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    SceneFileBuilder b;
    b.firstGroup(GroupForm::A, 2, meshes);
    b.secondGroup(GroupForm::A, 2, meshes);
    progressCalls.clear();
    w->progressCallback = recordProgress;
    ASSERT_EQ(load(b), 1);
    w->progressCallback = nullptr;
    std::vector<std::pair<std::string, float>> expected;
    expected.emplace_back("KRO File Format : objects...", 0.0f);
    for (int i : c.reported) expected.emplace_back("KRO File Format : objects...", 0.1f * i / c.objects);
    expected.emplace_back("KRO File Format : objects...", 0.3f);
    for (int i : c.reported) {
      expected.emplace_back("KRO File Format : objects...", 0.3f + 0.1f * static_cast<float>(i) / c.objects);
    }
    expected.emplace_back("KRO File Format : objects added...", 0.4f);
    // The post-load stages report after the reader's messages.
    ASSERT_GE(progressCalls.size(), expected.size()) << c.objects;
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(progressCalls[k].first, expected[k].first) << k;
      EXPECT_FLOAT_EQ(progressCalls[k].second, expected[k].second) << c.objects << " call " << k;
    }
  }
}

// A first group that counts no objects loads without a second group, unlike one that counts two.
// The 0.3 report follows the opening one directly, with no object reports between.
TEST_F(SceneLoadTest, EmptyFirstGroupCreatesNothingAndReportsNothing) {
  SceneFileBuilder b;
  b.firstGroup(GroupForm::A, 2, {});
  progressCalls.clear();
  w->progressCallback = recordProgress;
  ASSERT_EQ(load(b), 1);
  w->progressCallback = nullptr;
  EXPECT_EQ(w->objectCount, 0);
  // objects 0.0, objects 0.3, objects added, then the post-load stages.
  ASSERT_GE(progressCalls.size(), 3u);
  EXPECT_EQ(progressCalls[1].second, 0.3f);
  EXPECT_EQ(progressCalls[2].first, "KRO File Format : objects added...");
}

BuilderPlant plant(float scale) {
  BuilderPlant p{};
  p.words[0] = 1;  // two levels
  const float values[9] = {0.0f, 0.5f, 0.05f, 0.2f, 0.0f, 6.0f, 30.0f, 0.3f, scale};
  // The bits are copied, not converted: assigning 0.5f to an integer word would store 0. The scale
  // lands in word 9.
  for (int k = 1; k <= 9; ++k) std::memcpy(&p.words[k], &values[k - 1], 4);
  // Words 18 to 27 hold their own index, so a check can tell which word a field came from:
  // firstValues[2] is word 20 and secondValues[4] is word 27.
  for (int k = 18; k < 28; ++k) p.words[k] = static_cast<uint32_t>(k);
  p.position = Vec3(1, 2, 3);
  p.shadowExcluded = 1;
  return p;
}

// Plants grow without a Renderer here: the plants' shared effects live for
// the whole run and would outlast the test's device.
class ScenePlantTest : public SceneLoadTest {
 protected:
  // The base set-up must come first, since it provides the World whose renderer is cleared here.
  void SetUp() override {
    SceneLoadTest::SetUp();
    w->renderer = nullptr;
  }
};

// The third plant matches the first in all but a value block, so it takes over the first one's
// meshes and is marked shared, though a plant of another scale lies between them. It still keeps
// its own values, such as the 99.
TEST_F(ScenePlantTest, PlantsGrowOnceAndShareByTheLastMatch) {
  BuilderPlant a = plant(1.0f);
  BuilderPlant other = plant(2.0f);
  BuilderPlant same = a;
  same.words[20] = 99;  // value blocks are not compared
  SceneFileBuilder b;
  b.plants(2, {a, other, same});
  ASSERT_EQ(load(b), 1);
  ASSERT_EQ(w->branchCount, 3);
  EXPECT_EQ(w->branches[0].first->shared, 0u);
  EXPECT_EQ(w->branches[1].first->shared, 0u);
  EXPECT_EQ(w->branches[2].first->shared, 1u);
  EXPECT_EQ(w->branches[2].second->meshes[0], w->branches[0].second->meshes[0]);
  EXPECT_EQ(w->branches[2].first->firstValues[2], 99u);
  EXPECT_EQ(w->branches[2].second->secondValues[4], 27u);
  EXPECT_EQ(w->branches[1].first->position.z, 3.0f);
  EXPECT_EQ(w->branches[1].second->shadowExcluded, 1u);
  EXPECT_EQ(w->branches[0].first->parameters->firstCardLevel, 1);  // word 10 = word 0
  EXPECT_EQ(w->branches[0].first->parameters->maxAngle, 30);
}

// In version 3 word 10 is read as a float and cut, not rounded: 2.9 becomes 2. The kept record
// changes too, holding the integer 2 at byte 40, which is word 10 times 4. Word 17 arrives as
// extra[6].
TEST_F(ScenePlantTest, VersionThreeTruncatesWordTen) {
  BuilderPlant p = plant(1.0f);
  const float level = 2.9f;
  std::memcpy(&p.words[10], &level, 4);
  const float extra = 7.5f;
  std::memcpy(&p.words[17], &extra, 4);
  SceneFileBuilder b;
  b.plants(3, {p});
  ASSERT_EQ(load(b), 1);
  ASSERT_EQ(w->branchCount, 1);
  EXPECT_EQ(w->branches[0].first->parameters->firstCardLevel, 2);
  EXPECT_EQ(w->branches[0].first->parameters->extra[6], 7.5f);
  uint32_t stored = 0;
  std::memcpy(&stored, w->branches[0].fileRecord + 40, 4);
  EXPECT_EQ(stored, 2u);
}

std::vector<uint8_t> texels(size_t count, uint8_t seed) {
  std::vector<uint8_t> t(count);
  // Steps of 7 that wrap at 256 make neighbouring bytes differ, so a wrong channel or offset
  // shows. Seed 2 gives 2, 9, 16, 23, 30, 37, 44.
  for (size_t k = 0; k < count; ++k) t[k] = static_cast<uint8_t>(seed + k * 7);
  return t;
}

TEST_F(SceneLoadTest, LightmapFormatsFillTheAtlas) {
  struct Case {
    uint32_t format;
    uint32_t filterCode;
    bool rgb;
    std::vector<uint32_t> cells;
  };
  const Case kCases[] = {
      {1, 0, false, {4, 4, 4}}, {2, 1, false, {4, 4}},   {2, 2, false, {4, 4}},
      {3, 2, false, {4, 1, 2}}, {3, 2, true, {4, 2, 1}}, {3, 0, true, {4, 4}},
      {5, 0, false, {4, 1, 4}},
  };
  const uint32_t n = 16;
  for (const Case& c : kCases) {
    std::vector<BuilderLightmap> records;
    for (uint32_t cells : c.cells) {
      // A block of 4 cells is n texels wide: with n = 16, cells of 4, 2 and 1 give sides of 16, 8
      // and 4. A side of 8 takes 192 bytes at three per texel and 256 at four.
      const size_t side = cells * n / 4;
      const size_t bytes = side * side * (c.format == 5 || c.rgb ? 3 : 4);
      records.push_back(BuilderLightmap{cells, texels(bytes, static_cast<uint8_t>(records.size()))});
    }
    SceneFileBuilder b;
    b.dword(320, c.filterCode);
    b.dword(300, 2);
    b.firstGroup(c.filterCode != 0 ? GroupForm::B : GroupForm::C, 0, {});
    b.lightmaps(c.format, n, records, c.rgb);
    ASSERT_EQ(load(b), 1) << c.format;
    EXPECT_EQ(w->lightmapSize, c.format == 1 ? 16 : static_cast<int32_t>(n));
    ASSERT_EQ(r->lightmapBlocks.count, static_cast<int32_t>(c.cells.size())) << c.format;
    const LightmapBlock& last = r->lightmapBlocks.getAt(r->lightmapBlocks.count - 1)->payload;
    EXPECT_EQ(last.widthCells, static_cast<int32_t>(c.cells.back()));
    ASSERT_NE(last.pixelCopy, nullptr);
    // The kept copy holds the record's texels (alpha 255 where the record had none).
    const std::vector<uint8_t>& stored = records.back().texels;
    const bool three = c.format == 5 || c.rgb;
    EXPECT_EQ(last.pixelCopy[0], stored[0]);
    // The kept copy has four bytes per texel, so byte 6 is the third channel of the second texel.
    // A three-byte record holds that channel at 3 + 2 = 5.
    EXPECT_EQ(last.pixelCopy[6], stored[three ? 5 : 6]);
    if (c.format == 3 && c.rgb) {
      EXPECT_EQ(last.pixelCopy[3], 255);
    }
  }
}

// A result of 0 here is not a refusal: lastLoadFailed stays false, and the header's lightmap
// format and first group are back at 0. Callers that need to tell the two apart must ask
// lastLoadFailed.
TEST_F(SceneLoadTest, LightmapSectionWithoutLightmapsReturnsZero) {
  for (const uint32_t format : {1u, 2u, 3u, 5u}) {
    SceneFileBuilder b;
    b.dword(300, 2);
    b.firstGroup(GroupForm::C, 0, {});
    b.lightmaps(format, 16, {});
    EXPECT_EQ(load(b), 0) << format;
    EXPECT_FALSE(w->lastLoadFailed());
    EXPECT_EQ(w->header.lightmapFormat, 0u);
    EXPECT_EQ(w->header.firstGroup, 0u);
  }
}

TEST_F(SceneLoadTest, FormatFiveUploadsOnlyTheBlocksFacesUse) {
  // Records 0..11; a face names block 10 with its second reference at 9
  // (difference 1: 9 and 10 marked); 8 and 11 are named by nothing.
  BuilderMesh layer = builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
  for (BuilderFace& f : layer.faces) {
    f.block = 0;
    f.block2 = 40;  // past the count: nothing marked
  }
  // This must follow the loop, which would overwrite face 0's references.
  layer.faces[0].block = 10;
  layer.faces[0].block2 = 9;
  SceneFileBuilder b;
  // With 2 in dword 300, packing 2 leaves the references as written, so 10 and 9 really name
  // records 10 and 9.
  b.dword(300, 2);
  b.firstGroup(GroupForm::A, 2, {layer});
  std::vector<BuilderLightmap> records;
  for (int k = 0; k < 12; ++k) {
    const uint32_t cells = k == 0 ? 4 : 1;
    const size_t side = cells * 16 / 4;
    records.push_back(BuilderLightmap{cells, texels(side * side * 3, static_cast<uint8_t>(k))});
  }
  b.lightmaps(5, 16, records);
  b.secondGroup(GroupForm::A, 2, {layer});
  ASSERT_EQ(load(b), 1);
  ASSERT_EQ(r->lightmapBlocks.count, 12);
  for (int k = 0; k < 12; ++k) {
    // The first eight records are uploaded whether named or not. Records 8 and 11 still get their
    // entry in the list, hence the count of 12, but hold no pixel copy.
    const bool uploaded = k < 8 || k == 9 || k == 10;
    EXPECT_EQ(r->lightmapBlocks.getAt(k)->payload.pixelCopy != nullptr, uploaded) << k;
  }
}

}  // namespace
}  // namespace kro
