// Render layers of world objects: the light mask of every face and the
// lightmap block it selects, which lights split a layer, the unsplit layer,
// the mirror-side copy, the size limits with the subdivided variant's
// fallback, and the effect slots the build makes.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/diagnostic_log.h"
#include "tests/world/world_fixture.h"
#include "world/draw/effect_slots.h"
#include "world/draw/layer_formats.h"

namespace kro {
namespace {

// The first of a chart's eight lightmap blocks, as the lightmaps leave it.
constexpr int32_t kChartBlock = 8;
// Fills a light slot that names no light.
constexpr int32_t kNoLight = -1;
// The format code expected of a layer container that is neither subdivided nor bump mapped.
constexpr int32_t kLayerFormat = 7;
constexpr int32_t kSubdividedFormat = 9;
constexpr int32_t kObjectLayersBumpFormat = 5;

// Builds objects with known lightmap blocks and reads back what the layer build left: the meshes
// and containers, the effect slots and the log file. The log is a file in the working directory,
// so tests that read it remove it first and then look only at their own lines.
class ObjectLayersTest : public WorldOnDeviceTest {
 protected:
  void SetUp() override {
    WorldOnDeviceTest::SetUp();
    // Lines left by an earlier test would otherwise be read by logLines.
    std::remove("lib3d_log.txt");
  }
  void TearDown() override {
    // The switch outlives the test object, so it is turned off here to keep later tests from
    // logging.
    logEnabled = 0;
    WorldOnDeviceTest::TearDown();
  }

  // A world object of an n x n grid of square cells of the given side in the
  // plane y = height, facing -y, lit by no light, every face on the chart
  // whose first block is kChartBlock.
  int32_t addGrid(int32_t n, float side, float height) {
    // Makes (n + 1) x (n + 1) shared points, row by row along z, and two triangles per cell. For n
    // = 2 that is 9 points and 8 faces.
    std::vector<Vec3> points;
    for (int32_t z = 0; z <= n; ++z) {
      for (int32_t x = 0; x <= n; ++x) points.emplace_back(side * x, height, side * z);
    }
    std::vector<uint32_t> corners;
    const auto at = [n](int32_t x, int32_t z) { return static_cast<uint32_t>(z * (n + 1) + x); };
    for (int32_t z = 0; z < n; ++z) {
      for (int32_t x = 0; x < n; ++x) {
        // Both triangles of a cell wind the same way; for n = 2 the first cell gives 0, 4, 1 and
        // 0, 3, 4. Swapping two corners would turn a face over, and the shadow test relies on
        // normals towards -y.
        for (uint32_t c : {at(x, z), at(x + 1, z + 1), at(x + 1, z), at(x, z), at(x, z + 1), at(x + 1, z + 1)}) {
          corners.push_back(c);
        }
      }
    }
    const int32_t i = build().addMesh(points.data(), static_cast<int32_t>(points.size()), corners.data(),
                                      2 * n * n, kKindRoom);
    prepare(*w->objects[i].mesh);
    return i;
  }
  // Gives the mesh a known start: no lights in slots 0 to 2 and every face on one chart. The
  // nonzero texture2 lets the unsplit test see that the build clears it. Words 10 to 12 are left
  // alone, so a test sets them itself.
  static void prepare(MeshObject& o) {
    for (int32_t k = 0; k < 3; ++k) o.lightSlots[k] = kNoLight;
    for (int32_t f = 0; f < o.faceCount; ++f) {
      o.faces[f].uvMap0 = kChartBlock;
      o.faces[f].uvMap1 = kChartBlock + 1;
      o.faces[f].texture2 = 5;
    }
  }
  // Returns the log without the lines about loading shaders, so that tests can compare the rest
  // exactly. A missing file gives an empty list, which after a remove means that nothing was
  // logged.
  static std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::ifstream file("lib3d_log.txt");
    for (std::string line; std::getline(file, line);) {
      // Here rfind with position 0 can only match at the start of the line, so it is a prefix
      // test.
      if (line.rfind("READ SHADER", 0) != 0 && line != "D3DXCE" && line.rfind("ERROR", 0) != 0) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  // Collects the indices of the filled slots, so a test can compare the whole table at once.
  std::set<int32_t> createdSlots() const {
    std::set<int32_t> slots;
    for (int32_t s = 0; s < kEffectSlotCount; ++s) {
      if (w->effectSlots[s] != nullptr) slots.insert(s);
    }
    return slots;
  }
};

TEST_F(ObjectLayersTest, LightMaskSelectsTheLayerBlock) {
  // Words 10 to 12 let lights 0 to 2 reach the whole object: the mask is
  // theirs, and each mask has its own block (1 is the direction block).
  const int32_t kOffsets[8] = {-1, 0, 2, 3, 4, 5, 6, 7};
  // Offset 1 is skipped for the direction block, so mask 1 gives block 8, mask 2 gives 10 and mask
  // 7 gives 15. Mask 0 goes to block 0, outside the chart, and its -1 entry is not used.
  for (int32_t mask = 0; mask < 8; ++mask) {
    emptyWorld(*w);
    const int32_t i = addGrid(2, 1.0f, 0.0f);
    // Bit k of the mask goes to word 10 + k: mask 5 sets words 10 and 12. The light slots
    // themselves stay empty, so the mask can come only from these words.
    for (int32_t k = 0; k < 3; ++k) w->objects[i].mesh->lightSlots[10 + k] = (mask >> k) & 1;
    w->buildObjectLayers(i, 1);
    const MeshObject* const layer = w->objects[i].renderMesh;
    ASSERT_NE(layer, nullptr) << mask;
    // Lights that reach the whole object cut nothing, so the 2 x 2 grid keeps its 8 faces.
    ASSERT_EQ(layer->faceCount, 8) << mask;
    for (int32_t f = 0; f < layer->faceCount; ++f) {
      const MeshFace& face = layer->faces[f];
      EXPECT_EQ(face.mark, static_cast<uint32_t>(mask)) << mask;
      EXPECT_EQ(face.uvMap0, mask == 0 ? 0 : kChartBlock + kOffsets[mask]) << mask;
      EXPECT_EQ(face.uvMap1, kChartBlock + 1) << mask;
    }
    for (int32_t v = 0; v < layer->vertexCount; ++v) EXPECT_EQ(layer->vertices[v].colour[1], 1.0f);
    ASSERT_NE(w->objects[i].layerBuffer, nullptr);
    EXPECT_EQ(w->objects[i].layerBuffer->formatCode, kLayerFormat);
    // Without a mirror there is no separate copy, and both pointers name the same container.
    EXPECT_EQ(w->objects[i].layerDraw, w->objects[i].layerBuffer);
    EXPECT_EQ(w->objects[i].coarseMesh, nullptr);
  }
}

TEST_F(ObjectLayersTest, UnsplitLayerPutsEveryFaceOnTheAllLightsBlock) {
  for (const int32_t subdivided : {0, 1}) {
    emptyWorld(*w);
    w->subdivideLayers = subdivided;
    const int32_t i = addGrid(2, 1.0f, 0.0f);
    // The sun in slot 0 and word 10 would each give mask 1 in a split layer, so a mark of 0 shows
    // that the unsplit build ignores them.
    w->objects[i].mesh->lightSlots[0] = kSunLight;
    w->objects[i].mesh->lightSlots[10] = 1;
    w->buildObjectLayers(i, 0);
    const MeshObject* const layer = w->objects[i].renderMesh;
    ASSERT_NE(layer, nullptr);
    // The count is 8 in the subdivided round too: cells of side 1 have a longest edge of about
    // 1.41, too short to be split. Only the format code tells the two rounds apart.
    ASSERT_EQ(layer->faceCount, 8);
    for (int32_t f = 0; f < layer->faceCount; ++f) {
      EXPECT_EQ(layer->faces[f].mark, 0u);
      EXPECT_EQ(layer->faces[f].texture2, 0);
      EXPECT_EQ(layer->faces[f].uvMap0, kChartBlock + 7);
      EXPECT_EQ(layer->faces[f].uvMap1, kChartBlock + 1);
    }
    ASSERT_NE(w->objects[i].layerBuffer, nullptr);
    EXPECT_EQ(w->objects[i].layerBuffer->formatCode, subdivided != 0 ? kSubdividedFormat : kLayerFormat);
    // The unsplit layer makes no light-direction containers.
    EXPECT_EQ(w->objects[i].lightDirBuffer, nullptr);
    EXPECT_EQ(w->objects[i].plainBuffer, nullptr);
  }
}

TEST_F(ObjectLayersTest, WhichLightsSplitTheLayer) {
  // Light 0 stands where the case says; the object's POS is the origin and the
  // distance scale 12: a light splits when nearer than 30, and less than 8.4
  // above or below. Its empty shadow set lights every face.
  const float reach = 2.5f * 12.0f;
  // Both limits are strict: 29.99 away splits and 30 does not, 8.39 in height splits and 8.4 does
  // not.
  const float level = 0.7f * 12.0f;
  // The slots go to words 0 to 2 and the unshadowed flags to words 10 to 12. In the expected mask,
  // slot k sets bit k, so a light in slot 2 gives 4.
  struct Case {
    const char* what;
    int32_t slots[3];
    int32_t unshadowed[3];
    Vec3 light;
    uint32_t mask;
  };
  // The sun counts in slot 0 only, and at any distance. A set unshadowed word also overrides the
  // distance: the light 100 away still gives mask 1. The last case uses an index just past the
  // light table, which must be ignored.
  const Case kCases[] = {
      {"near", {0, kNoLight, kNoLight}, {0, 0, 0}, Vec3(reach - 0.01f, 0, 0), 1},
      {"at the distance", {0, kNoLight, kNoLight}, {0, 0, 0}, Vec3(reach, 0, 0), 0},
      {"at the height", {0, kNoLight, kNoLight}, {0, 0, 0}, Vec3(0, level, 0), 0},
      {"at the height below", {0, kNoLight, kNoLight}, {0, 0, 0}, Vec3(0, -level, 0), 0},
      {"just under the height", {0, kNoLight, kNoLight}, {0, 0, 0}, Vec3(0, level - 0.01f, 0), 1},
      {"far but unshadowed", {0, kNoLight, kNoLight}, {1, 0, 0}, Vec3(100, 0, 0), 1},
      {"near in slot 1", {kNoLight, 0, kNoLight}, {0, 0, 0}, Vec3(1, 0, 0), 2},
      {"near in slot 2", {kNoLight, kNoLight, 0}, {0, 0, 0}, Vec3(1, 0, 0), 4},
      {"near in all slots", {0, 0, 0}, {0, 0, 0}, Vec3(1, 0, 0), 7},
      {"sun in slot 0, far away", {kSunLight, kNoLight, kNoLight}, {0, 0, 0}, Vec3(1000, 1000, 0), 1},
      {"sun in slot 1", {kNoLight, kSunLight, kNoLight}, {0, 0, 0}, Vec3(1, 0, 0), 0},
      {"sun in slot 2", {kNoLight, kNoLight, kSunLight}, {0, 0, 0}, Vec3(1, 0, 0), 0},
      {"light past the table", {kLightCount, kNoLight, kNoLight}, {0, 0, 0}, Vec3(1, 0, 0), 0},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    // The cases name their light by index 0, so the renderer's count goes back to 0 before each
    // one is added.
    r->lightCount = 0;
    build().addLight(c.light);
    const int32_t i = addGrid(1, 1.0f, 0.0f);
    for (int32_t k = 0; k < 3; ++k) {
      w->objects[i].mesh->lightSlots[k] = c.slots[k];
      w->objects[i].mesh->lightSlots[10 + k] = c.unshadowed[k];
    }
    w->buildObjectLayers(i, 1);
    const MeshObject* const layer = w->objects[i].renderMesh;
    ASSERT_NE(layer, nullptr) << c.what;
    for (int32_t f = 0; f < layer->faceCount; ++f) EXPECT_EQ(layer->faces[f].mark, c.mask) << c.what;
  }
}

// The segment from a to b meets the box lo..hi (slab test).
bool segmentMeetsBox(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi) {
  // Keeps the part of the segment, from 0 at a to 1 at b, that lies inside all the slabs so far.
  // From (5, 6, 5) to (5, -6, 5) with a box at y 0..2, the y slab leaves 1/3 to 1/2, so the
  // segment meets the box.
  float t0 = 0.0f;
  float t1 = 1.0f;
  const float from[3] = {a.x, a.y, a.z};
  const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float low[3] = {lo.x, lo.y, lo.z};
  const float high[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    // A segment parallel to the slab would divide by nearly zero. It either lies outside, which
    // settles the answer, or puts no limit on the range.
    if (std::fabs(d[k]) < 1e-9f) {
      if (from[k] < low[k] || from[k] > high[k]) return false;
      continue;
    }
    float ta = (low[k] - from[k]) / d[k];
    float tb = (high[k] - from[k]) / d[k];
    // When the segment runs towards smaller coordinates it enters through the high side, so the
    // two ends are swapped.
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    // Only an empty range is a miss; a segment that just touches the box counts as meeting it.
    if (t0 > t1) return false;
  }
  return true;
}

TEST_F(ObjectLayersTest, ShadowOfABoxSplitsTheFloorLayer) {
  // A floor of 6 x 6 cells of side 2 at y = 6 under a box, the light above
  // the box (up is -y): the floor's faces in the box's shadow lose the light.
  const Vec3 lo(4, 0, 4);
  const Vec3 hi(6, 2, 6);
  const Vec3 light(5, -6, 5);
  const int32_t floor = addGrid(6, 2.0f, 6.0f);
  // The floor has to face the light, which stands on the -y side.
  ASSERT_LT(w->objects[floor].mesh->faces[0].normal.y, 0.0f);
  build().addBox(lo, hi, kKindOther);
  const int32_t l = build().addLight(light);
  // Runs after the box is added, so that it can cast a shadow, and before the layer build, which
  // splits the floor by the result.
  w->buildLightShadowBsp(l, 1.0f, 1.0f);
  // An empty shadow set lights every face, so without this check a failed shadow build would show
  // up only as wrong marks.
  ASSERT_GT(w->lightShadows[l].shadowBsp.trees.count, 0);
  w->objects[floor].mesh->lightSlots[0] = l;
  w->buildObjectLayers(floor, 1);

  const MeshObject* const layer = w->objects[floor].renderMesh;
  ASSERT_NE(layer, nullptr);
  // The box's top, 2 x 2 at 6 below the light, throws a 4 x 4 square on the
  // floor 12 below it: faces cover it exactly.
  double shadowed = 0;
  double lit = 0;
  for (int32_t f = 0; f < layer->faceCount; ++f) {
    const MeshFace& face = layer->faces[f];
    Vec3 c(0, 0, 0);
    // The centre can stand for the whole face because the layer is cut along the shadow's edge.
    // That edge runs at 3 and 7 in x and z, through the middle of cells whose borders lie at 2, 4,
    // 6 and 8.
    for (const uint32_t v : face.v) c = c.plus(layer->vertices[v].position.x, layer->vertices[v].position.y,
                                                layer->vertices[v].position.z);
    c.set(c.x / 3, c.y / 3, c.z / 3);
    const bool inShadow = segmentMeetsBox(c, light, lo, hi);
    EXPECT_EQ(face.mark, inShadow ? 0u : 1u) << c.x << " " << c.z;
    EXPECT_EQ(face.uvMap0, inShadow ? 0 : kChartBlock) << c.x << " " << c.z;
    const Vec3& a = layer->vertices[face.v[0]].position;
    const Vec3& b = layer->vertices[face.v[1]].position;
    const Vec3& d = layer->vertices[face.v[2]].position;
    // The floor is level, so half the cross product in x and z is the full area of the face.
    const double area = 0.5 * std::fabs((b.x - a.x) * (d.z - a.z) - (d.x - a.x) * (b.z - a.z));
    (inShadow ? shadowed : lit) += area;
  }
  // The top's side of 2 grows by 12 / 6 to 4, which gives 16 in shadow out of the floor's 12 x 12
  // = 144.
  EXPECT_NEAR(shadowed, 16.0, 1e-3);
  EXPECT_NEAR(lit, 144.0 - 16.0, 1e-3);
}

TEST_F(ObjectLayersTest, MirrorSideCopyHoldsTheFacesAboveThePlane) {
  // A box 0..2; the plane -y + 1 = 0 keeps the faces with a corner below y = 1
  // (up is -y): the bottom and the four sides, 10 of 12.
  struct Case {
    const char* what;
    int32_t mirror;
    int32_t copies;
    Plane plane;
    uint8_t bump;
    int32_t copiedFaces;  // 0: the layer container itself
  };
  // With -y + 1 the corners at y = 0 give 1 and those at y = 2 give -1, so only the two faces
  // lying wholly at y = 2 are dropped. With -y - 5 even y = 0 gives -5, and no face is left to
  // copy.
  const Case kCases[] = {
      {"plain", 1, 1, Plane(0, -1, 0, 1), 0, 10},
      {"bump", 2, 1, Plane(0, -1, 0, 1), 1, 10},
      {"no face above", 1, 1, Plane(0, -1, 0, -5), 0, 0},
      {"bump, no face above", 1, 1, Plane(0, -1, 0, -5), 1, 0},
      {"not a mirror", 0, 1, Plane(0, -1, 0, 1), 0, 0},
      {"copies off", 1, 0, Plane(0, -1, 0, 1), 0, 0},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    w->reflectionCopies = c.copies;
    const int32_t i = build().addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
    MeshObject& o = *w->objects[i].mesh;
    prepare(o);
    o.mirror = c.mirror;
    o.mirrorPlane = c.plane;
    w->objects[i].bumpMapped = c.bump;
    w->buildObjectLayers(i, 1);
    ASSERT_NE(w->objects[i].layerBuffer, nullptr) << c.what;
    EXPECT_EQ(w->objects[i].layerBuffer->formatCode, c.bump != 0 ? kObjectLayersBumpFormat : kLayerFormat) << c.what;
    // The flag on the layer mesh is 1 exactly when a separate copy was made, and bump mapping does
    // not change that.
    EXPECT_EQ(w->objects[i].renderMesh->effectFlag, c.copiedFaces > 0 ? 1u : 0u) << c.what;
    if (c.copiedFaces == 0) {
      EXPECT_EQ(w->objects[i].layerDraw, w->objects[i].layerBuffer) << c.what;
      continue;
    }
    const VertexBufferContainer* const copy = w->objects[i].layerDraw;
    ASSERT_NE(copy, nullptr) << c.what;
    ASSERT_NE(copy, w->objects[i].layerBuffer) << c.what;
    // Three indices per kept face: 30 for the 10 faces.
    EXPECT_EQ(copy->indexCount, 3 * c.copiedFaces) << c.what;
    EXPECT_EQ(copy->formatCode, c.bump != 0 ? kObjectLayersBumpFormat : kLayerFormat) << c.what;
  }
}

TEST_F(ObjectLayersTest, OversizedObjectsGetOnlyTheWorldBumpSlot) {
  struct Case {
    int32_t vertices;
    int32_t faces;
    bool layered;
  };
  // The limit is 32768 for vertices and for faces, each tested on its own. It goes by the mesh's
  // own vertex count, even though the faces here use only three of the vertices.
  const Case kCases[] = {
      {32768, 2, true},
      {32769, 2, false},
      {3, 32769, false},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    // Slots made by an earlier build would stay filled and be counted by createdSlots below.
    releaseEffectSlots(*w);
    MeshObject* const m = new MeshObject();
    m->allocateArrays(c.vertices, c.faces);
    for (int32_t v = 0; v < c.vertices; ++v) {
      m->vertices[v] = MeshVertex{};
      // The positions repeat (0, 0, 0), (1, 0, 1), (2, 0, 0), so that the corners 0, 1 and 2 used
      // by every face form a real triangle with a normal.
      m->vertices[v].position.set(static_cast<float>(v % 3), 0.0f, static_cast<float>(v % 3 == 1));
    }
    for (int32_t f = 0; f < c.faces; ++f) {
      m->faces[f] = MeshFace{};
      m->faces[f].setIndices(0, 1, 2);
    }
    // The face pointers are resolved once the indices are set, and the normals are computed after
    // both.
    m->resolveFaceVertexPointers();
    m->computeNormals(kAllFaces, Tolerances{});
    // The world was just emptied, so the mesh becomes object 0, the index used from here on. The
    // world holds the pointer from now on, and the test does not delete it.
    w->objects[w->objectCount++].mesh = m;
    prepare(*m);
    w->buildObjectLayers(0, 1);
    EXPECT_EQ(w->objects[0].renderMesh != nullptr, c.layered) << c.vertices << " " << c.faces;
    EXPECT_EQ(w->objects[0].layerBuffer != nullptr, c.layered) << c.vertices << " " << c.faces;
    EXPECT_EQ(w->objects[0].lightDirBuffer != nullptr, c.layered) << c.vertices << " " << c.faces;
    // An object past the limits still gets the world bump slot, though it has no layers of its
    // own.
    const std::set<int32_t> expected =
        c.layered ? std::set<int32_t>{5, 6, 7, 8, 9, 12, 17} : std::set<int32_t>{kSlotWorldBump};
    EXPECT_EQ(createdSlots(), expected) << c.vertices << " " << c.faces;
  }
}

TEST_F(ObjectLayersTest, SlotGroupsAndLightDirectionContainers) {
  logEnabled = 1;
  struct Case {
    int32_t lightMode;
    int32_t singleLayer;
    uint32_t objectType;
    std::vector<std::string> lines;
  };
  const std::vector<std::string> kGroups = {
      "EFFECT_SCRIPT_BUMP",         "EFFECT_SCRIPT_LIGHTDIR",   "EFFECT_SCRIPT_LIGHTDIR_START",
      "EFFECT_SCRIPT_TEXTUREONLY",  "EFFECT_SCRIPT_SHADOWS_INSIDE", "EFFECT_SCRIPT_LIGHTDIR_S",
      "EFFECT_SCRIPT_LIGHTDIR_START_S"};
  // The single-layer case logs the same groups followed by one more line for its container.
  std::vector<std::string> single = kGroups;
  single.push_back("create vb for single layer method");
  const Case kCases[] = {
      {0, 0, 0, {"EFFECT_SCRIPT_BUMP"}},
      {1, 0, 0, kGroups},
      {1, 1, 1, single},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    // Each case must compile its slots afresh, as a slot that is already filled logs nothing.
    releaseEffectSlots(*w);
    // Removed just before the build, so that the exact comparison sees only this case's lines, in
    // order.
    std::remove("lib3d_log.txt");
    w->lightModeValue = c.lightMode;
    w->singleLayer = c.singleLayer;
    const int32_t i = build().addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
    prepare(*w->objects[i].mesh);
    w->objects[i].mesh->objectType = c.objectType;
    w->buildObjectLayers(i, 1);
    EXPECT_EQ(logLines(), c.lines) << c.lightMode << c.singleLayer;
    // Light mode 0 makes the bump slot alone and neither of the light-direction containers.
    if (c.lightMode == 0) {
      EXPECT_EQ(w->objects[i].lightDirBuffer, nullptr);
      EXPECT_EQ(w->objects[i].plainBuffer, nullptr);
      continue;
    }
    const VertexBufferContainer* const lightDir = w->objects[i].lightDirBuffer;
    ASSERT_NE(lightDir, nullptr);
    // The ownership bit is masked out because only the layer flags are compared here.
    EXPECT_EQ(lightDir->flags & ~kContainerOwnsEffect, kBumpLayerFlags);
    EXPECT_EQ(lightDir->effectShared, 1);
    // The same translator pointer as in the slot shows that the container shares the slot's effect
    // and has not compiled its own.
    EXPECT_EQ(lightDir->translator, w->effectSlots[kSlotLightDir]->translator);
    const VertexBufferContainer* const plain = w->objects[i].plainBuffer;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->flags, c.singleLayer != 0 ? kBumpLayerFlags : kPlainFlags);

    // A second object finds every slot made and compiles nothing.
    std::remove("lib3d_log.txt");
    const int32_t j = build().addBox(Vec3(4, 0, 0), Vec3(6, 2, 2), kKindRoom);
    prepare(*w->objects[j].mesh);
    // Turned off because the single-layer method logs its line for each object, which would spoil
    // the check for an empty log.
    w->singleLayer = 0;
    w->buildObjectLayers(j, 1);
    EXPECT_TRUE(logLines().empty());
  }
}

TEST_F(ObjectLayersTest, LayerThatDoesNotFitThePoolsGivesNoLayersAndALogLine) {
  logEnabled = 1;
  // Pools of 30 vertices: a grid of 4 x 4 cells merges into 25.
  w->accumulator.releaseArrays();
  // The vertices run out, not the faces: 5 x 5 cells need 36 vertices out of 30, but only 50 faces
  // out of 60.
  w->accumulator.attach(new MeshVertex[30], new MeshFace[60], 30, 60);
  struct Case {
    int32_t cells;
    bool fits;
  };
  for (const Case& c : {Case{4, true}, Case{5, false}}) {
    emptyWorld(*w);
    std::remove("lib3d_log.txt");
    const int32_t i = addGrid(c.cells, 1.0f, 0.0f);
    w->buildObjectLayers(i, 1);
    EXPECT_EQ(w->objects[i].renderMesh != nullptr, c.fits) << c.cells;
    EXPECT_EQ(w->objects[i].layerBuffer != nullptr, c.fits) << c.cells;
    EXPECT_EQ(w->objects[i].lightDirBuffer != nullptr, c.fits) << c.cells;
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    // Holds in both directions: the line must come last when the layer does not fit and must not
    // come last when it does.
    EXPECT_EQ(lines.back() == "layers of object 0 do not fit: none made", !c.fits) << lines.back();
  }
}

TEST_F(ObjectLayersTest, SubdividedLayerTakesTheDeepestRoundThatFits) {
  // Cells of side 20 are split three times (edges above 4): 8 faces become
  // 512; 800 faces would become 51,200 with three vertices each, past a 16-bit
  // index buffer, so the layer stops at the second round's 12,800.
  w->subdivideLayers = 1;
  struct Case {
    int32_t cells;
    int32_t layerFaces;
  };
  // Each round cuts a face into four and halves its edges: 20, 10, 5, 2.5. Three rounds give 8 x
  // 64 = 512 faces. For 800 faces, two rounds need 800 x 16 x 3 = 38,400 vertices, while a third
  // would need 153,600, more than 65,536.
  for (const Case& c : {Case{2, 8 * 64}, Case{20, 800 * 16}}) {
    emptyWorld(*w);
    const int32_t i = addGrid(c.cells, 20.0f, 0.0f);
    w->buildObjectLayers(i, 1);
    const MeshObject* const layer = w->objects[i].renderMesh;
    ASSERT_NE(layer, nullptr) << c.cells;
    EXPECT_EQ(layer->faceCount, c.layerFaces) << c.cells;
    ASSERT_NE(w->objects[i].coarseMesh, nullptr);
    // The coarse mesh keeps the face count from before the subdivision, 8 and 800.
    EXPECT_EQ(w->objects[i].coarseMesh->faceCount, 2 * c.cells * c.cells);
    const VertexBufferContainer* const container = w->objects[i].layerBuffer;
    ASSERT_NE(container, nullptr) << c.cells;
    EXPECT_EQ(container->formatCode, kSubdividedFormat);
    // Subdivided faces share no vertices, so the container holds three for each.
    EXPECT_EQ(container->vertexCount, 3 * c.layerFaces) << c.cells;
  }
}

TEST_F(ObjectLayersTest, RebuildReleasesTheFirstBuild) {
  // Under the leak checker: the second build of each kind leaves nothing behind.
  const int32_t i = build().addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  MeshObject& o = *w->objects[i].mesh;
  prepare(o);
  o.mirror = 1;
  o.mirrorPlane = Plane(0, -1, 0, 1);
  w->subdivideLayers = 1;
  w->buildObjectLayers(i, 1);
  // Makes sure the first build really made a mirror-side copy, so that the rebuild has one to
  // release.
  ASSERT_NE(w->objects[i].layerDraw, w->objects[i].layerBuffer);
  w->buildObjectLayers(i, 1);
  // Going from split to unsplit must also drop the coarse mesh of the builds before, which is
  // checked below.
  w->buildObjectLayers(i, 0);
  EXPECT_NE(w->objects[i].layerBuffer, nullptr);
  EXPECT_EQ(w->objects[i].coarseMesh, nullptr);
}

}  // namespace
}  // namespace kro
