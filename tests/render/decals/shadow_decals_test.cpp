// Shadow decals of a mesh object: a box (or a sphere, or one triangle) between
// a point light and a floor of lightmapped cells. The decal's area against the
// shadow computed here from the light and the box's corners, the cases that
// give nothing, the blocks each light mask draws with, the cached volumes, the
// corner order, append mode, the lightmap coordinates against the mesh
// compiler's, and casters, containers and cells past every limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/tolerances.h"
#include "render/decals/decal_work.h"
#include "tests/render/decals/decal_fixture.h"
#include "tests/render/render_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kShadowDecalsDecalFlags = 0x200287;       // position, uv0, uv1 (code 6), as the show's decal containers
constexpr uint32_t kThirdSetFlags = 0x200687;    // with a third set (code 7)
// The floor lies at y = 0 and the light at y = -6, so negative y is the light's side. Casters at y
// = -1.5 stand between the two, and a normal with y = -1 points towards the light.
const Vec3 kShadowDecalsLight(0.7f, -6.0f, 0.4f);
const Vec3 kBoxAt(0.2f, -1.5f, 0.1f);
constexpr int32_t kBlockCount = 16;

using Point = std::array<double, 2>;  // (x, z) on the floor

// The floor points under the box's corners as seen from the light, and their
// convex hull: the box's shadow.
std::vector<Point> shadowHull(const MeshObject& box) {
  // place() writes only POS while this reads worldPosition, so the tests call shadowHull after
  // cast().
  std::vector<Point> points;
  for (int32_t i = 0; i < box.vertexCount; ++i) {
    const Vec3& p = box.vertices[i].worldPosition;
    // The ray from the light through p reaches y = 0 at s times the distance to p. For p.y = -1.5
    // that is 6 / 4.5 = 1.333, so an offset of 0.3 from the light becomes 0.4 on the floor. It
    // holds only for points with p.y greater than the light's y.
    const double s = -static_cast<double>(kShadowDecalsLight.y) / (static_cast<double>(p.y) - kShadowDecalsLight.y);
    points.push_back({kShadowDecalsLight.x + (p.x - kShadowDecalsLight.x) * s, kShadowDecalsLight.z + (p.z - kShadowDecalsLight.z) * s});
  }
  // The hull is built as two monotone chains, which need the points in order of x and then z.
  // std::array compares in just that order.
  std::sort(points.begin(), points.end());
  // Twice the signed area of the triangle o, a, b. Zero or less means that a is a right turn, lies
  // on a straight line or repeats a point, and the loops below drop it, so box corners that
  // project to the same place do no harm.
  const auto turn = [](const Point& o, const Point& a, const Point& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  };
  // Each chain holds at most every point once, so twice the point count is enough room before the
  // final trim.
  std::vector<Point> hull(2 * points.size());
  size_t k = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The way back starts at the second last point, since the last one already ends the first chain.
  // The bound t stops this chain from popping points of the first.
  for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  // The second chain ends on the point the first began with, so the last entry is a duplicate and
  // is cut off.
  hull.resize(k - 1);
  return hull;
}

// The polygon cut to the rectangle [x0, x1] x [z0, z1], one side at a time.
std::vector<Point> clipToRectangle(std::vector<Point> polygon, double x0, double x1, double z0, double z1) {
  struct Side {
    int axis;
    double sign;  // inside: sign x coordinate >= sign x bound
    double bound;
  };
  // The sign lets one >= test serve both directions: for the upper bound x1 the test -x >= -x1 is
  // the same as x <= x1. Points exactly on a side count as inside.
  const Side sides[4] = {{0, 1.0, x0}, {0, -1.0, x1}, {1, 1.0, z0}, {1, -1.0, z1}};
  for (const Side& side : sides) {
    const auto inside = [&](const Point& p) { return side.sign * p[side.axis] >= side.sign * side.bound; };
    std::vector<Point> out;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Point& a = polygon[i];
      const Point& b = polygon[(i + 1) % polygon.size()];
      if (inside(a)) out.push_back(a);
      // An edge with one end inside and one outside has different coordinates on this axis, so the
      // division below never meets zero. An edge from 0 to 4 against a bound of 1 gives t = 0.25.
      if (inside(a) != inside(b)) {
        const double t = (side.bound - a[side.axis]) / (b[side.axis] - a[side.axis]);
        out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
      }
    }
    // The result of one side is the input of the next. A polygon wholly outside becomes empty and
    // stays so, because the inner loop then never runs.
    polygon = out;
  }
  return polygon;
}

// Shoelace sum over the closed outline. The absolute value makes the winding irrelevant, and an
// empty polygon gives 0, which is what a cell outside the shadow must show. The unit square sums
// to 2 and so gives 1.
double polygonArea(const std::vector<Point>& polygon) {
  double twice = 0.0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return std::fabs(twice) / 2.0;
}

// Copies the payloads in list order, so a result taken before a second cast() can still be
// compared after the list has changed.
std::vector<DrawGroup> decalGroupsOf(const VertexBufferContainer& c) {
  std::vector<DrawGroup> out;
  for (const LinkedListNode<DrawGroup>* at = c.drawGroups.head; at != nullptr; at = at->next) out.push_back(at->payload);
  return out;
}

class ShadowDecalTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(createDevice(64, 48));
    r->setPointLight(0, kShadowDecalsLight, 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
    addDecalBlocks(*r, kBlockCount);
    // Decals go into the renderer's current mesh container, so this assignment is what lets the
    // tests read the output of cast() from decal.
    r->meshContainer = &decal;
  }
  // The container was bound to the renderer in makeContainer, so it is destroyed before the base
  // fixture takes its own objects down.
  void TearDown() override {
    decal.destroy();
    caster.freeMeshData();
    floor.reset();
    RenderTest::TearDown();
  }

  void makeFloor(const DecalFloorLayout& layout, int32_t extraVertices = 0) {
    floor = std::make_unique<DecalFloor>();
    floor->build(layout, extraVertices);
  }
  // A test that makes a container for each case calls decal.destroy() first, because the fixture
  // has a single container object that is filled again.
  void makeContainer(uint32_t flags = kShadowDecalsDecalFlags, int32_t vertices = 4000, int32_t indices = 12000) {
    decal.flags = flags;
    decal.bindRenderer(r.get());
    decal.create(vertices, indices, 0);
    // A failed ASSERT leaves only this helper and not the calling test, which then carries on with
    // a container that has no buffer.
    ASSERT_NE(decal.vertexBuffer, nullptr);
  }
  void makeBox(const Vec3& at) {
    caster.makeSharedVertexBox(1.0f, 1.0f, 1.0f);
    place(at);
  }
  void makeSphere(int32_t rings, const Vec3& at) {
    caster.makeSphere(0.5f, rings);
    place(at);
  }
  // One triangle whose normal points along normalY (-1: towards the light).
  void makeTriangle(const Vec3 corners[3], float normalY) {
    caster.allocateArrays(3, 1);
    for (int k = 0; k < 3; ++k) {
      caster.vertices[k] = MeshVertex{};
      caster.vertices[k].position = corners[k];
    }
    caster.faces[0] = MeshFace{};
    caster.faces[0].setIndices(0, 1, 2);
    // The normal is set by hand and not derived from the corners, so a test can turn the face
    // towards or away from the light without reordering them.
    caster.faces[0].normal = Vec3(0.0f, normalY, 0.0f);
    caster.resolveFaceVertexPointers();
    // Placed at the origin, so the corners passed in are world positions already.
    place(Vec3(0.0f, 0.0f, 0.0f));
  }
  void place(const Vec3& at) {
    caster.POS = at;
    caster.boundRadius = -1.0f;
  }
  void cast(int32_t flags = kDecalReplace, int32_t light = 0) {
    r->drawMeshObject(light, &caster, &floor->fixed, flags, Tolerances{});
  }
  // Within capacity, whole triangles, every index naming a written vertex.
  void expectSoundOutput() {
    EXPECT_LE(decal.drawVertexCount, decal.vertexCount);
    EXPECT_LE(decal.drawIndexCount, decal.indexCount);
    EXPECT_EQ(decal.drawIndexCount % 3, 0);
    const DecalOutput out = readDecal(decal);
    // ASSERT ends the check at the first bad index, where EXPECT would report thousands for a
    // large caster.
    for (const uint16_t i : out.indices) ASSERT_LT(i, decal.drawVertexCount);
  }

  std::unique_ptr<DecalFloor> floor;
  MeshObject caster{};
  VertexBufferContainer decal;
};

TEST_F(ShadowDecalTest, EachCellHoldsTheBoxShadowWithinItsOutline) {
  makeFloor(DecalFloorLayout{});
  makeContainer();
  makeBox(kBoxAt);
  cast();
  const std::vector<Point> hull = shadowHull(caster);
  const DecalOutput out = readDecal(decal);
  // The test floor gives each cell its own number as texture id, so the texture id of a draw group
  // tells which cell its triangles belong to. Several groups may add to one cell.
  std::vector<double> decalByCell(static_cast<size_t>(floor->cellCount), 0.0);
  for (const DrawGroup& g : decalGroupsOf(decal)) {
    ASSERT_LT(g.textureId, floor->cellCount);
    decalByCell[static_cast<size_t>(g.textureId)] += decalArea(out, g.firstIndex, g.endIndex);
  }
  DecalFloorLayout layout;
  int shadowedCells = 0;
  double total = 0.0;
  for (int32_t c = 0; c < floor->cellCount; ++c) {
    // Cells are numbered along x first and then along z. With 4 cells a side, cell 10 would be
    // column 2 of row 2.
    const double x0 = layout.left + layout.cellSize * (c % layout.cells);
    const double z0 = layout.near + layout.cellSize * (c / layout.cells);
    const double expected = polygonArea(clipToRectangle(hull, x0, x0 + layout.cellSize, z0, z0 + layout.cellSize));
    // The area is compared in both directions: a gap in the decal makes it too small, while
    // overlapping triangles or a spill into the next cell make it too large.
    EXPECT_NEAR(decalByCell[static_cast<size_t>(c)], expected, 1e-4) << "cell " << c;
    shadowedCells += expected > 1e-3 ? 1 : 0;
    total += decalByCell[static_cast<size_t>(c)];
  }
  EXPECT_GE(shadowedCells, 4);  // the shadow crosses cell edges both ways
  // The sum over the cells equals the whole hull only while the floor is large enough to catch all
  // of the shadow, so a change to the box, the light or the layout must keep it on the floor.
  EXPECT_NEAR(total, polygonArea(hull), 1e-4);
  for (const Vec3& p : out.positions) EXPECT_FLOAT_EQ(p.y, 0.0f);  // world coordinates, on the floor
  expectSoundOutput();
}

TEST_F(ShadowDecalTest, CasesThatReceiveNothing) {
  const Vec3 towardsLight[3] = {{-0.5f, -1.5f, -0.5f}, {0.5f, -1.5f, -0.5f}, {0.0f, -1.5f, 0.5f}};
  struct Case {
    const char* name;
    DecalFloorLayout layout;
    Vec3 boxAt;
    bool triangle;  // one face towards the light instead of the box
    bool decal;
  };
  // A normal of +y points away from the light at y = -6, so this floor shows it its back.
  DecalFloorLayout turnedAway;
  turnedAway.normalY = 1.0f;
  DecalFloorLayout otherLights;
  otherLights.lightSlots[0] = 3;
  DecalFloorLayout bitClear;
  bitClear.mark = 0x6;  // the light's slot 0 without its bit
  const Case kCases[] = {
      {"box between light and floor", DecalFloorLayout{}, kBoxAt, false, true},
      {"no face turned away from the light", DecalFloorLayout{}, kBoxAt, true, false},
      {"no vertex between light and plane", DecalFloorLayout{}, Vec3(0.2f, 1.5f, 0.1f), false, false},
      {"receiver facing away", turnedAway, kBoxAt, false, false},
      {"receiver slots lack the light", otherLights, kBoxAt, false, false},
      {"receiver not lit by the light", bitClear, kBoxAt, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case runs in both modes, since a call that draws nothing must still drop the earlier
    // decal when replacing and leave it alone when appending.
    for (const bool replace : {true, false}) {
      makeFloor(c.layout);
      decal.destroy();
      makeContainer();
      decal.drawGroups.clear();
      // Stands for an earlier decal of 6 vertices and 9 indices. Its counts are set by hand below,
      // and no such geometry is written to the buffers.
      decal.drawGroups.append(DrawGroup{0, 9, 0, 6, 0, 0, 0, 0, 0, 0, 0});
      decal.hasDrawGroups = 0;
      decal.drawVertexCount = 6;
      decal.drawIndexCount = 9;
      caster.freeMeshData();
      if (c.triangle) {
        makeTriangle(towardsLight, -1.0f);
      } else {
        makeBox(c.boxAt);
      }
      cast(replace ? kDecalReplace : 0);
      // The flag was cleared above and is set even when nothing is drawn, so it records that the
      // call ran and not that it found a shadow.
      EXPECT_EQ(decal.hasDrawGroups, 1);
      const int32_t kept = replace ? 0 : 1;
      if (c.decal) {
        EXPECT_GT(decal.drawGroups.count, kept);
        EXPECT_GT(decal.drawIndexCount, replace ? 0 : 9);
        continue;
      }
      EXPECT_EQ(decal.drawGroups.count, kept);
      EXPECT_EQ(decal.drawVertexCount, replace ? 0 : 6);
      EXPECT_EQ(decal.drawIndexCount, replace ? 0 : 9);
    }
  }
}

TEST_F(ShadowDecalTest, LightMaskChoosesTheLayerOfTheOtherLights) {
  struct Case {
    const char* name;
    uint32_t mark;
    int32_t slots[3];
    int32_t firstBlock;
    int32_t blockB;  // -1: the cell is skipped
  };
  // With b the first block, mask 0b011 and the light in slot 0 leave slot 1, whose layer is b + 2
  // = 6. Mask 0b111 with the light in slot 1 leaves slots 0 and 2, layer b + 5 = 9. A mask holding
  // the light alone leaves nothing, and block 0 stands in.
  const Case kCases[] = {
      {"0b011, light first: b + 2", 0x3, {0, 5, 6}, 4, 6},
      {"0b001, light first: block 0", 0x1, {0, 5, 6}, 4, 0},
      {"0b111, light second: b + 5", 0x7, {5, 0, 6}, 4, 9},
      {"0b011 under high mark bits: b + 2", 0xFFFFC003u, {0, 5, 6}, 4, 6},
      {"layer past the atlas: skipped", 0x7, {0, 5, 6}, 12, -1},
      {"second block past the atlas: skipped", 0x1, {0, 5, 6}, kBlockCount - 1, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DecalFloorLayout layout;
    layout.mark = c.mark;
    for (int k = 0; k < 3; ++k) layout.lightSlots[k] = c.slots[k];
    layout.firstBlock = c.firstBlock;
    layout.material = 1;
    makeFloor(layout);
    decal.destroy();
    makeContainer();
    caster.freeMeshData();
    makeBox(kBoxAt);
    cast();
    const std::vector<DrawGroup> groups = decalGroupsOf(decal);
    if (c.blockB < 0) {
      EXPECT_TRUE(groups.empty());
      continue;
    }
    ASSERT_FALSE(groups.empty());
    for (const DrawGroup& g : groups) {
      // The fixture's blocks carry the lightmap id 100 plus their index, so the expected block can
      // be read straight from the group. The second id belongs to block b + 1, here 105, whatever
      // the mask is.
      EXPECT_EQ(g.lightmapId, 100 + c.blockB);
      EXPECT_EQ(g.lightmapId2, 100 + c.firstBlock + 1);
      EXPECT_EQ(g.kind, 1);
      EXPECT_EQ(g.textureId2, 0);
      EXPECT_EQ(g.tag, 0);
    }
  }
}

TEST_F(ShadowDecalTest, TwoCallsBuildEachVolumeOnce) {
  makeFloor(DecalFloorLayout{});
  makeContainer();
  makeBox(kBoxAt);
  cast();
  // One entry for each cell, in the order of cells(), with null where the first call built no
  // volume. The loop after the second call walks the cells in the same order.
  std::vector<const SolidNode*> roots;
  for (const DrawCell* cell : floor->cells()) {
    ASSERT_LE(cell->clips.count, 1);
    roots.push_back(cell->clips.count == 1 ? cell->clips.head->payload.root : nullptr);
  }
  const DecalOutput first = readDecal(decal);
  cast();
  size_t k = 0;
  for (const DrawCell* cell : floor->cells()) {
    ASSERT_LE(cell->clips.count, 1);
    // The same root pointer means that the second call used the volume stored by the first, and a
    // null entry that it added none to a cell the first had left without one.
    EXPECT_EQ(cell->clips.count == 1 ? cell->clips.head->payload.root : nullptr, roots[k++]);
    if (cell->clips.count == 1) {
      EXPECT_EQ(cell->clips.head->key, 0);
      EXPECT_EQ(cell->clips.head->payload.polygons, nullptr);  // no work array left behind
    }
  }
  const DecalOutput second = readDecal(decal);
  EXPECT_EQ(second.indices, first.indices);
  ASSERT_EQ(second.positions.size(), first.positions.size());
}

TEST_F(ShadowDecalTest, TrianglesListTheCornersFirstThirdSecond) {
  // A small face turned away from the light, wholly over cell 10: it goes
  // into the volume uncut.
  const Vec3 corners[3] = {{0.5f, -1.5f, 0.5f}, {0.6f, -1.5f, 0.5f}, {0.5f, -1.5f, 0.62f}};
  makeFloor(DecalFloorLayout{});
  makeContainer();
  makeTriangle(corners, 1.0f);
  cast();
  const DecalOutput out = readDecal(decal);
  ASSERT_EQ(out.indices.size(), 3u);
  // s is 6 / 4.5 = 1.333, so the first corner (0.5, 0.5) lands at x = 0.7 - 0.2 * 1.333 = 0.433
  // and z = 0.4 + 0.1 * 1.333 = 0.533.
  const double s = -static_cast<double>(kShadowDecalsLight.y) / (-1.5 - kShadowDecalsLight.y);
  const int order[3] = {0, 2, 1};
  // The corners are read through the index list, so only the order of the triangle is fixed, not
  // the order in which its vertices were written.
  for (int k = 0; k < 3; ++k) {
    const Vec3& c = corners[order[k]];
    const Vec3& p = out.positions[out.indices[k]];
    EXPECT_NEAR(p.x, kShadowDecalsLight.x + (c.x - kShadowDecalsLight.x) * s, 1e-5);
    EXPECT_NEAR(p.z, kShadowDecalsLight.z + (c.z - kShadowDecalsLight.z) * s, 1e-5);
  }
  EXPECT_EQ(caster.faces[0].drawn, 1);  // whole inside: not offered to later cells
}

TEST_F(ShadowDecalTest, AppendModeKeepsEarlierGeometry) {
  makeFloor(DecalFloorLayout{});
  makeContainer();
  makeBox(kBoxAt);
  cast();
  // Taken before the second call, because the draw counts and groups compared below change with
  // it.
  const DecalOutput first = readDecal(decal);
  const std::vector<DrawGroup> firstGroups = decalGroupsOf(decal);
  const int32_t vertices = decal.drawVertexCount;
  const int32_t indices = decal.drawIndexCount;
  ASSERT_GT(indices, 0);
  cast(0);
  EXPECT_EQ(decal.drawVertexCount, 2 * vertices);
  EXPECT_EQ(decal.drawIndexCount, 2 * indices);
  const DecalOutput both = readDecal(decal);
  for (int32_t i = 0; i < vertices; ++i) {
    EXPECT_EQ(both.positions[i].x, first.positions[i].x);
    EXPECT_EQ(both.positions[i].z, first.positions[i].z);
  }
  for (int32_t i = 0; i < indices; ++i) {
    EXPECT_EQ(both.indices[i], first.indices[i]);
    // Indices count from the start of the vertex buffer, not from the start of the group, so the
    // second copy is shifted by the vertices already there.
    EXPECT_EQ(both.indices[i + indices], first.indices[i] + vertices);
  }
  const std::vector<DrawGroup> groups = decalGroupsOf(decal);
  ASSERT_EQ(groups.size(), 2 * firstGroups.size());
  for (size_t g = 0; g < firstGroups.size(); ++g) {
    const DrawGroup& later = groups[g + firstGroups.size()];
    // Groups shift by two different amounts, their index range by the earlier indices and their
    // vertex range by the earlier vertices.
    EXPECT_EQ(later.firstIndex, firstGroups[g].firstIndex + indices);
    EXPECT_EQ(later.firstVertex, firstGroups[g].firstVertex + vertices);
    EXPECT_EQ(later.endVertex, firstGroups[g].endVertex + vertices);
  }
}

// With K the block's width in cells, a decal point takes the lightmap
// coordinates the mesh compiler gives the receiver there; with K 0, as in the
// show, every point takes the block's corner. The third set holds the same in
// block A.
TEST_F(ShadowDecalTest, LightmapCoordinatesMatchTheCompiler) {
  for (const uint8_t k : {uint8_t{4}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(k));
    DecalFloorLayout layout;
    layout.cells = 1;
    layout.cellSize = 4.0f;
    layout.firstBlock = 3;
    layout.uvMap0 = 5;  // b + 2, the layer of mask 0b011 without the light
    layout.drawScale = k;
    makeFloor(layout);
    decal.destroy();
    makeContainer(kThirdSetFlags);
    caster.freeMeshData();
    makeBox(kBoxAt);
    cast();
    // The receiver itself is compiled so that its own lightmap coordinates can serve as the
    // expected values.
    VertexBufferContainer* const compiled =
        r->compileMesh(&floor->mesh, kContainerLightmapCoords | kContainerTexCoords);
    ASSERT_NE(compiled, nullptr);
    // readDecal goes by the draw counts, so they are set by hand here. Only positions and uv1 are
    // needed, hence no indices.
    compiled->drawVertexCount = compiled->vertexCount;
    compiled->drawIndexCount = 0;
    const DecalOutput receiver = readDecal(*compiled);
    // The compiled container belongs to the caller, which releases its buffers and then the object
    // itself.
    compiled->destroy();
    delete compiled;
    // Corners 0, 1 and 3 of the square: uv1 is affine over it.
    Vec2 at[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
      const Vec3& p = receiver.positions[static_cast<size_t>(i)];
      // Bit 0 of the slot is set for positive x and bit 1 for positive z, so the corner with x > 0
      // and z < 0 goes to slot 1. This needs a square that straddles the origin on both axes.
      at[(p.x > 0 ? 1 : 0) + (p.z > 0 ? 2 : 0)] = receiver.uv1[static_cast<size_t>(i)];
    }
    // Block a is 3 + 1 = 4 and block b is 5. Both sets describe the same spot inside a block, so
    // uv2 differs from uv1 only by the distance between the two blocks on their pages.
    const LightmapBlock& a = r->lightmapBlocks.getAt(layout.firstBlock + 1)->payload;
    const LightmapBlock& b = r->lightmapBlocks.getAt(layout.uvMap0)->payload;
    // Default lightmap size 16 on 128-texel pages: a unit is 0.125, a cell 0.03125.
    const double toA[2] = {(a.unitX - b.unitX) * 0.125 + (a.cellX - b.cellX) * 0.03125,
                           (a.unitY - b.unitY) * 0.125 + (a.cellY - b.cellY) * 0.03125};
    const DecalOutput out = readDecal(decal);
    ASSERT_GT(out.positions.size(), 3u);
    for (size_t i = 0; i < out.positions.size(); ++i) {
      // With k at 0 both fractions are 0, so the sums below reduce to at[0] for every decal point.
      // Otherwise the fractions run from 0 to 1 across the cell.
      const double fx = k == 0 ? 0.0 : (out.positions[i].x - layout.left) / layout.cellSize;
      const double fz = k == 0 ? 0.0 : (out.positions[i].z - layout.near) / layout.cellSize;
      const double u = at[0].x + fx * (at[1].x - at[0].x) + fz * (at[2].x - at[0].x);
      const double v = at[0].y + fx * (at[1].y - at[0].y) + fz * (at[2].y - at[0].y);
      EXPECT_NEAR(out.uv1[i].x, u, 1e-5);
      EXPECT_NEAR(out.uv1[i].y, v, 1e-5);
      EXPECT_NEAR(out.uv2[i].x, u + toA[0], 1e-5);
      EXPECT_NEAR(out.uv2[i].y, v + toA[1], 1e-5);
      EXPECT_NEAR(out.uv0[i].x, 0.25 * out.positions[i].x, 1e-5);
      EXPECT_NEAR(out.uv0[i].y, 0.25 * out.positions[i].z, 1e-5);
    }
  }
}

// The scene's fallback container (the third built-in one, code 3) has no
// lightmap sets: the decal writes positions and uv0 into it all the same.
TEST_F(ShadowDecalTest, TheThirdBuiltInContainerTakesTheDecalWithoutLightmapSets) {
  VertexBufferContainer& fallback = r->builtInContainers[2];
  ASSERT_EQ(fallback.flags, 0x87u);
  ASSERT_EQ(fallback.formatCode, 3);
  // Takes the place of the fixture's own container, which this test never creates.
  r->meshContainer = &fallback;
  makeFloor(DecalFloorLayout{});
  makeBox(kBoxAt);
  cast();
  EXPECT_GT(fallback.drawIndexCount, 0);
  EXPECT_GT(fallback.drawGroups.count, 0);
  const DecalOutput out = readDecal(fallback);
  for (size_t i = 0; i < out.positions.size(); ++i) {
    EXPECT_FLOAT_EQ(out.positions[i].y, 0.0f);
    EXPECT_NEAR(out.uv0[i].x, 0.25 * out.positions[i].x, 1e-5);
  }
}

TEST_F(ShadowDecalTest, NothingIsWrittenWithoutLightContainerOrCaster) {
  struct Case {
    const char* name;
    int32_t light;
    bool device;
    bool container;
    bool faces;
  };
  const Case kCases[] = {
      {"light -1", -1, true, true, true},
      {"light 1024", kLightCount, true, true, true},
      {"no device", 0, false, true, true},
      {"no container", 0, true, false, true},
      {"caster without faces", 0, true, true, false},
  };
  makeFloor(DecalFloorLayout{});
  makeContainer();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    decal.drawGroups.clear();
    // The planted group and counts are marks: a refused call must leave them exactly as they are,
    // even though it was asked to replace.
    decal.drawGroups.append(DrawGroup{});
    decal.hasDrawGroups = 0;
    decal.drawVertexCount = 5;
    decal.drawIndexCount = 3;
    caster.freeMeshData();
    makeBox(kBoxAt);
    if (!c.faces) caster.faceCount = 0;
    // Kept so that it can go back straight after the call, since the next case and the teardown
    // work with the real device.
    IDirect3DDevice9* const device = r->device;
    if (!c.device) r->device = nullptr;
    if (!c.container) r->meshContainer = nullptr;
    cast(kDecalReplace, c.light);
    r->device = device;
    r->meshContainer = &decal;
    // The box has 12 triangles. The true count is back in place before the arrays are freed in the
    // next round.
    if (!c.faces) caster.faceCount = 12;
    EXPECT_EQ(decal.drawGroups.count, 1);
    // The flag stays 0 here, while a call that runs and finds no shadow sets it to 1. This is how
    // a refused call differs from an empty result.
    EXPECT_EQ(decal.hasDrawGroups, 0);
    EXPECT_EQ(decal.drawVertexCount, 5);
    EXPECT_EQ(decal.drawIndexCount, 3);
  }
}

// Casters past the work limits the show respected, a container filled to an
// index count that is no multiple of three, long outlines and grouping numbers
// that overflow a signed key: output within capacity, caster marks untouched.
TEST_F(ShadowDecalTest, LimitsHoldForLargeCastersContainersAndCells) {
  struct Case {
    const char* name;
    int32_t rings;          // sphere caster; 0: the box
    int32_t vertexCount;
    int32_t indexCount;
    int32_t outline;        // vertices of one circular outline over the floor; 0: the squares
    int32_t thirdNumber;
    int32_t firstBlock;
    bool fills;             // the decal reaches the container's vertex count or its last whole triangle
  };
  // 20,000 indices hold 6,666 whole triangles, or 19,998 indices, and the last two must stay
  // unused. In the 40-vertex case the vertices run out long before the 12,000 indices do.
  const Case kCases[] = {
      {"12,000-vertex caster", 110, 60000, 60000, 0, 0, 0, false},
      {"70,000-vertex caster, polygon room full", 265, 60000, 60000, 0, 0, 0, false},
      {"20,000-index container filled", 110, 60000, 20000, 0, 0, 0, true},
      {"40-vertex container filled", 0, 40, 12000, 0, 0, 0, true},
      {"outline of 600 vertices", 0, 4000, 12000, 600, 0, 0, false},
      {"third number 8 and block 2^19", 0, 4000, 12000, 0, 8, 1 << 19, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DecalFloorLayout layout;
    layout.thirdNumber = c.thirdNumber;
    layout.firstBlock = c.firstBlock;
    if (c.outline > 0) {
      layout.cells = 1;
      layout.cellSize = 4.0f;
    }
    makeFloor(layout, c.outline);
    if (c.outline > 0) {
      // A circle around the shadow, clockwise seen from the light as the squares are.
      DrawCell* const cell = floor->cells().front();
      // The loop of the only cell is emptied and filled with the extra vertices, which follow the
      // 4 corners of the square in the mesh.
      LinkedList<int32_t>& loop = *cell->outlines->head->payload.vertices;
      loop.clear();
      for (int32_t k = 0; k < c.outline; ++k) {
        // The minus sign gives the clockwise order. With 600 vertices, k = 0 lies at (1.5, 0.2)
        // and k = 150, a quarter turn on, at (0.3, -1.0).
        const double angle = -2.0 * 3.14159265358979 * k / c.outline;
        MeshVertex& v = floor->mesh.vertices[4 + k];
        v.worldPosition = v.position = Vec3(static_cast<float>(0.3 + 1.2 * std::cos(angle)), 0.0f,
                                            static_cast<float>(0.2 + 1.2 * std::sin(angle)));
        loop.append(4 + k);
      }
    }
    decal.destroy();
    makeContainer(kShadowDecalsDecalFlags, c.vertexCount, c.indexCount);
    caster.freeMeshData();
    if (c.rings > 0) {
      makeSphere(c.rings, kBoxAt);
    } else {
      makeBox(kBoxAt);
    }
    // Each face gets a different value with the high bits set, so a mark that was overwritten,
    // cleared or swapped with another shows in the check after the call.
    for (int32_t f = 0; f < caster.faceCount; ++f) caster.faces[f].mark = 0xFFFF0000u + static_cast<uint32_t>(f);
    cast();
    expectSoundOutput();
    for (int32_t f = 0; f < caster.faceCount; ++f) ASSERT_EQ(caster.faces[f].mark, 0xFFFF0000u + static_cast<uint32_t>(f));
    if (c.fills) {
      // Either limit may be the one that stops the decal, so reaching one of them is enough.
      EXPECT_TRUE(decal.drawIndexCount == c.indexCount / 3 * 3 || decal.drawVertexCount == c.vertexCount);
      EXPECT_GT(decal.drawIndexCount, 0);
    }
    if (c.outline > 0) {
      const DecalOutput out = readDecal(decal);
      const double area = decalArea(out, 0, decal.drawIndexCount);
      EXPECT_GT(area, 0.5);
      // The decal may lose area to the outline but can never cover more than the shadow itself, so
      // the hull is the upper bound.
      EXPECT_LE(area, polygonArea(shadowHull(caster)) + 1e-4);
    }
  }
}

TEST(DecalCellGroups, KeysInFirstSeenOrderCellsInQueryOrder) {
  DrawCell cells[6];
  const uint16_t textures[6] = {7, 3, 7, 9, 3, 7};
  LinkedList<DrawCell*> found;
  for (int k = 0; k < 6; ++k) {
    cells[k].textureId = textures[k];
    found.append(&cells[k]);
  }
  DecalWork work;
  work.groupCells(found);
  // Texture 7 comes first with cells 0, 2 and 5, then 3 with cells 1 and 4, then 9 with cell 3.
  // Each entry of groupEnds is one past the last cell of its group: 3, 5 and 6.
  const std::vector<DrawCell*> order = {&cells[0], &cells[2], &cells[5], &cells[1], &cells[4], &cells[3]};
  EXPECT_EQ(work.cells, order);
  EXPECT_EQ(work.groupKeys, (std::vector<uint32_t>{7, 3, 9}));
  EXPECT_EQ(work.groupEnds, (std::vector<int32_t>{3, 5, 6}));
}

TEST(DecalCellKey, KeepsEveryBitOfTheGroupingNumbers) {
  struct Case {
    int32_t third;
    int32_t block;
    uint16_t texture;
    uint32_t key;
  };
  // The key is ((third * 2^16 + block) * 2^12 + texture) kept to 32 bits. The second row gives
  // 0x10002ABC. In the last row the sum outgrows 32 bits and its low part, 0xBFFFF007, remains.
  const Case kCases[] = {
      {0, 0, 5, 5u},
      {1, 2, 0xABC, (((1u << 16) + 2u) << 12) + 0xABCu},
      {8, 0, 0, 0x80000000u},                 // a signed key would overflow here
      {0, 1 << 19, 1, 0x80000001u},
      {0x1234, 0x7FFFF, 0x7, static_cast<uint32_t>((((0x1234ull << 16) + 0x7FFFFull) << 12) + 7ull)},
  };
  for (const Case& c : kCases) {
    DrawCell cell;
    cell.thirdNumber = c.third;
    cell.firstBlock = c.block;
    cell.textureId = c.texture;
    EXPECT_EQ(decalCellKey(cell), c.key) << c.third << " " << c.block;
  }
}

}  // namespace
}  // namespace kro
