// Growth of the plant records without a renderer: the meshes, the pool's
// cursor, the box, the weights and the bounds that keep any parameter record
// within the level slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/plants/branch_object.h"
#include "geometry/tolerances.h"
#include "tests/geometry/plants/branch_fixture.h"

namespace kro {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(BranchGrowth, ExactLevelsCursorAndGeneratorUse) {
  struct Case {
    int32_t lastLevel;
    int32_t segmentBase;
    int32_t variant;
    float cardSize;
    int32_t vertices0, faces0, vertices1, faces1;  // -1: no mesh
    int32_t cursor;
    int randUsed;
  };
  const Case kCases[] = {
      {0, 8, 0, 1.0f, 8, 4, -1, -1, 0, 0},   {0, 3, 1, 1.0f, 8, 4, -1, -1, 0, 0},
      {1, 8, 0, 1.0f, 20, 24, 8, 4, 61, 0},  {1, 6, 0, 1.0f, 16, 18, 8, 4, 61, 3},
      {1, 8, 1, 1.0f, 0, 0, 16, 8, 61, 0},   {1, 20, 1, 1.0f, 0, 0, 16, 8, 61, 0},
      {1, 8, 0, 0.0f, 20, 24, 0, 0, 61, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "lastLevel " << c.lastLevel << " segmentBase " << c.segmentBase
                                    << " variant " << c.variant << " cardSize " << c.cardSize);
    TestPool pool;
    BranchParameters p = plainParameters(&pool.pool);
    p.lastLevel = c.lastLevel;
    p.segmentBase = c.segmentBase;
    p.cardSize = c.cardSize;
    BranchObject b;
    b.build(&p, 1.0f, 0, c.variant, Tolerances{}.point);
    EXPECT_EQ(randValuesUsedSinceSeed(), c.randUsed);
    EXPECT_EQ(levelVertices(b, 0), c.vertices0);
    EXPECT_EQ(levelFaces(b, 0), c.faces0);
    EXPECT_EQ(levelVertices(b, 1), c.vertices1);
    EXPECT_EQ(levelFaces(b, 1), c.faces1);
    for (int level = c.lastLevel + 1; level < kBranchLevels; ++level) EXPECT_EQ(b.meshes[level], nullptr);
    EXPECT_EQ(pool.pool.cursor, c.cursor);
    EXPECT_EQ(b.vertexTotal, c.vertices0 + (c.vertices1 < 0 ? 0 : c.vertices1));
    EXPECT_EQ(b.faceTotal, c.faces0 + (c.faces1 < 0 ? 0 : c.faces1));
    for (const auto* accumulator : b.accumulators) EXPECT_EQ(accumulator, nullptr);
    // Every vertex is white, and the tube levels carry unit normals.
    for (int level = 0; level <= c.lastLevel; ++level) {
      const MeshObject& mesh = *b.meshes[level];
      for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        EXPECT_EQ(mesh.vertices[i].colour[0], 1.0f);
        EXPECT_EQ(mesh.vertices[i].colour[3], 1.0f);
        EXPECT_NEAR(mesh.vertices[i].normal.length(), 1.0, 1e-4) << "level " << level << " vertex " << i;
      }
    }
    if (c.cardSize == 0.0f) {
      EXPECT_EQ(b.boundsMin.x, 10000.0f);
      EXPECT_EQ(b.boundsMin.y, 10000.0f);
      EXPECT_EQ(b.boundsMax.z, -10000.0f);
    } else {
      EXPECT_LT(b.boundsMin.y, b.boundsMax.y);
    }
    b.releaseSlots();
  }
}

// The leaf is a double-sided card of half-size cardSize around the middle of
// the segment, which runs from the origin towards -y.
TEST(BranchGrowth, LeafCardPlacement) {
  TestPool pool;
  BranchParameters p = plainParameters(&pool.pool);
  p.lastLevel = 0;
  p.cardSize = 2.0f;
  BranchObject b;
  b.build(&p, 4.0f, 0, 0, Tolerances{}.point);
  const MeshObject& leaf = *b.meshes[0];
  ASSERT_EQ(leaf.faceCount, 4);
  for (int32_t i = 0; i < leaf.vertexCount; ++i) {
    const Vec3& v = leaf.vertices[i].position;
    EXPECT_NEAR(v.y, -2.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(v.x), 2.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(v.z), 2.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(leaf.vertices[i].uv0.x), 1.0f, 1e-6f);
  }
  // The two sides face away from each other.
  EXPECT_NEAR(leaf.faces[0].normal.y, -leaf.faces[2].normal.y, 1e-5f);
  EXPECT_NEAR(std::fabs(leaf.faces[0].normal.y), 1.0f, 1e-4f);
  EXPECT_NEAR(b.boundsMin.y, -2.0f, 1e-3f);
  EXPECT_NEAR(b.boundsMax.x, 2.0f, 1e-3f);
  b.releaseSlots();
}

// A three-segment foot takes its three bottom radii from the C library
// generator: after srand(1) it gives 41, 18467 and 6334.
TEST(BranchGrowth, ThreeSegmentFootFollowsTheGenerator) {
  TestPool pool;
  BranchParameters p = plainParameters(&pool.pool);
  p.segmentBase = 6;
  BranchObject b;
  kro::srand(1);
  b.build(&p, 1.0f, 0, 0, Tolerances{}.point);
  const MeshObject& tube = *b.meshes[0];
  ASSERT_EQ(tube.vertexCount, 16);
  const float bottomRadius = 0.1f * 1.0f * 2.0f;
  const double factors[3] = {1.3667, 1.0667, 1.1333};
  for (int i = 0; i < 3; ++i) {
    // Ring 3 (the foot) starts at vertex 3 x (segments + 1) and lies around the origin.
    EXPECT_NEAR(tube.vertices[12 + i].position.length() / bottomRadius, factors[i], 1e-4) << i;
  }
  b.releaseSlots();
}

// A plant of four levels that branches and carries cards from level 2: enough
// of every kind of record to compare two growths of it.
BranchParameters branchingFourLevels(RandomPool* pool) {
  BranchParameters p = plainParameters(pool);
  p.lastLevel = 4;
  p.branchDensity = 0.5f;
  p.firstCardLevel = 2;
  p.segmentBase = 12;
  return p;
}

TEST(BranchGrowth, SameParametersGrowTheSamePlant) {
  TestPool pool;
  BranchParameters p = branchingFourLevels(&pool.pool);
  BranchObject first;
  BranchObject second;
  first.build(&p, 2.0f, 0, 0, Tolerances{}.point);
  pool.pool.cursor = 517;  // build starts from its random start again
  second.build(&p, 2.0f, 0, 0, Tolerances{}.point);
  for (int level = 0; level <= 4; ++level) {
    const MeshObject& a = *first.meshes[level];
    const MeshObject& c = *second.meshes[level];
    ASSERT_EQ(a.vertexCount, c.vertexCount) << level;
    ASSERT_GT(a.faceCount, 0) << level;
    for (int32_t i = 0; i < a.vertexCount; ++i) {
      EXPECT_EQ(a.vertices[i].position.x, c.vertices[i].position.x);
      EXPECT_EQ(a.vertices[i].position.y, c.vertices[i].position.y);
      EXPECT_EQ(a.vertices[i].position.z, c.vertices[i].position.z);
    }
  }
  // Building a record again replaces what it held.
  const int32_t faces = first.faceTotal;
  first.build(&p, 2.0f, 0, 0, Tolerances{}.point);
  EXPECT_EQ(first.faceTotal, faces);
  first.releaseSlots();
  second.releaseSlots();
}

// In mode 1 each vertex gets w0 = ((y - lowest) / (highest - lowest))^0.333 and
// w1 = 1 - w0: 1 at the plant's base (highest y) and 0 at its tip.
TEST(BranchGrowth, BendingWeights) {
  TestPool pool;
  BranchParameters p = plainParameters(&pool.pool);
  p.lastLevel = 2;
  BranchObject b;
  b.setMode(1);
  b.build(&p, 1.0f, 0, 0, Tolerances{}.point);
  float lowest = 1e9f;
  float highest = -1e9f;
  for (int level = 0; level <= 2; ++level) {
    const MeshObject& m = *b.meshes[level];
    for (int32_t i = 0; i < m.vertexCount; ++i) {
      lowest = std::min(lowest, m.vertices[i].position.y);
      highest = std::max(highest, m.vertices[i].position.y);
    }
  }
  for (int level = 0; level <= 2; ++level) {
    const MeshObject& m = *b.meshes[level];
    for (int32_t i = 0; i < m.vertexCount; ++i) {
      const MeshVertex& v = m.vertices[i];
      const float w0 = std::pow((v.position.y - lowest) / (highest - lowest), 0.333f);
      EXPECT_FLOAT_EQ(v.weights[0], w0);
      EXPECT_EQ(v.weights[1], 1.0f - v.weights[0]);
      EXPECT_EQ(v.weights[2], 0.0f);
      EXPECT_EQ(v.weights[3], 0.0f);
      for (const uint8_t bone : v.bones) EXPECT_EQ(bone, 0);
    }
  }
  b.releaseSlots();

  // Every vertex at one y: the plant follows WORLD alone (no 0 / 0).
  p.lastLevel = 0;
  p.cardSize = 0.0f;
  BranchObject flat;
  flat.setMode(1);
  flat.build(&p, 1.0f, 0, 0, Tolerances{}.point);
  const MeshObject& m = *flat.meshes[0];
  ASSERT_GT(m.vertexCount, 0);
  for (int32_t i = 0; i < m.vertexCount; ++i) {
    EXPECT_EQ(m.vertices[i].weights[0], 1.0f);
    EXPECT_EQ(m.vertices[i].weights[1], 0.0f);
  }
  flat.releaseSlots();
}

// build counts each level first and fills arrays of exactly that size, and
// makes each level's tube once: the records are those of growing straight
// into full-size level accumulators, a new tube for every segment.
TEST(BranchGrowth, SameRecordsAsGrowingIntoFullLevels) {
  struct Case {
    int32_t lastLevel;
    int32_t firstCardLevel;
    float density;
    int32_t segmentBase;
    int32_t variant;
  };
  const Case kCases[] = {{3, 2, 0.4f, 9, 0}, {3, 2, 0.4f, 9, 1}, {4, 4, 0.25f, 6, 0}, {2, 0, 1.0f, 8, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "lastLevel " << c.lastLevel << " variant " << c.variant);
    TestPool pool;
    BranchParameters p = plainParameters(&pool.pool);
    p.lastLevel = c.lastLevel;
    p.firstCardLevel = c.firstCardLevel;
    p.branchDensity = c.density;
    p.segmentBase = c.segmentBase;

    BranchObject reference;
    reference.parameters = &p;
    for (int level = 0; level <= c.lastLevel; ++level) {
      reference.accumulators[level] = new MeshAccumulator();
      reference.accumulators[level]->attach(new MeshVertex[65536], new MeshFace[100000], 65536, 100000);
    }
    kro::srand(1);
    const Vec3 down(Tolerances{}.point, -1.0f, 0.0f);
    if (c.variant == 0) {
      reference.growBranch(0, Vec3(0, 0, 0), down, 1.5f);
    } else {
      reference.growBranchAlt(0, Vec3(0, 0, 0), down, 1.5f);
    }
    const int32_t referenceCursor = pool.pool.cursor;

    BranchObject built;
    kro::srand(1);
    built.build(&p, 1.5f, 0, c.variant, Tolerances{}.point);
    EXPECT_EQ(pool.pool.cursor, referenceCursor);
    for (int level = 0; level <= c.lastLevel; ++level) {
      MeshAccumulator& a = *reference.accumulators[level];
      const MeshObject& m = *built.meshes[level];
      ASSERT_EQ(m.vertexCount, a.vertexCount) << level;
      ASSERT_EQ(m.faceCount, a.faceCount) << level;
      EXPECT_GT(m.faceCount, c.variant == 1 && level == c.lastLevel - 1 ? -1 : 0) << level;
      for (int32_t i = 0; i < m.vertexCount; ++i) {
        const MeshVertex& x = m.vertices[i];
        const MeshVertex& y = a.vertices[i];
        ASSERT_TRUE(x.position.x == y.position.x && x.position.y == y.position.y && x.position.z == y.position.z &&
                    x.normal.x == y.normal.x && x.normal.y == y.normal.y && x.normal.z == y.normal.z &&
                    x.uv0.x == y.uv0.x && x.uv0.y == y.uv0.y)
            << "level " << level << " vertex " << i;
      }
      for (int32_t f = 0; f < m.faceCount; ++f) {
        const MeshFace& x = m.faces[f];
        const MeshFace& y = a.faces[f];
        ASSERT_TRUE(x.v[0] == y.v[0] && x.v[1] == y.v[1] && x.v[2] == y.v[2] && x.normal.x == y.normal.x &&
                    x.normal.y == y.normal.y && x.normal.z == y.normal.z && x.vp[0] == m.vertices + x.v[0])
            << "level " << level << " face " << f;
      }
      a.releaseArrays();
      delete reference.accumulators[level];
      reference.accumulators[level] = nullptr;
    }
    built.releaseSlots();
  }
}

TEST(BranchGrowth, MatchingParameters) {
  BranchParameters a = plainParameters(nullptr);
  struct Case {
    const char* name;
    void (*change)(BranchParameters&, float&);
    bool same;
  };
  const Case kCases[] = {
      {"equal", [](BranchParameters&, float&) {}, true},
      {"pool and file floats", [](BranchParameters& p, float&) { p.random = nullptr, p.extra[3] = 9.0f; }, true},
      {"lastLevel", [](BranchParameters& p, float&) { p.lastLevel = 2; }, false},
      {"maxAngle", [](BranchParameters& p, float&) { p.maxAngle = 31; }, false},
      {"shapeValue", [](BranchParameters& p, float&) { p.shapeValue = 0.5f; }, false},
      {"branchDensity", [](BranchParameters& p, float&) { p.branchDensity = 1e-7f; }, false},
      {"segmentBase", [](BranchParameters& p, float&) { p.segmentBase = 9; }, false},
      {"lowestBranch", [](BranchParameters& p, float&) { p.lowestBranch = 0.25f; }, false},
      {"childScale", [](BranchParameters& p, float&) { p.childScale = 0.75f; }, false},
      {"cardSize", [](BranchParameters& p, float&) { p.cardSize = 1.0000001f; }, false},
      {"radiusRatio", [](BranchParameters& p, float&) { p.radiusRatio = 0.2f; }, false},
      {"firstCardLevel", [](BranchParameters& p, float&) { p.firstCardLevel = 0; }, false},
      {"scale", [](BranchParameters&, float& s) { s = 1.5f; }, false},
      {"NaN", [](BranchParameters& p, float&) { p.cardSize = kNaN; }, false},
  };
  for (const Case& c : kCases) {
    BranchParameters b = a;
    float scale = 1.0f;
    c.change(b, scale);
    EXPECT_EQ(sameBranchParameters(a, 1.0f, b, scale), c.same) << c.name;
    EXPECT_EQ(sameBranchParameters(b, scale, a, 1.0f), c.same) << c.name;
  }
}

// Parameter records from scene files that the growth cannot take as they
// stand are clamped; an unusable pool grows nothing. Each ends with meshes
// within the level slots and their capacity.
TEST(BranchGrowth, ParametersOutsideTheGrowth) {
  struct Case {
    const char* name;
    void (*change)(BranchParameters&, RandomPool&);
    int32_t lastLevel;  // levels that get a mesh: 0 .. lastLevel
    bool grows;
  };
  const Case kCases[] = {
      {"maxAngle 0", [](BranchParameters& p, RandomPool&) { p.maxAngle = 0; }, 1, true},
      {"maxAngle 4", [](BranchParameters& p, RandomPool&) { p.maxAngle = 4; }, 1, true},
      {"maxAngle -7", [](BranchParameters& p, RandomPool&) { p.maxAngle = -7; }, 1, true},
      {"maxAngle huge", [](BranchParameters& p, RandomPool&) { p.maxAngle = 0x7FFFFFFF; }, 1, true},
      {"lastLevel -1", [](BranchParameters& p, RandomPool&) { p.lastLevel = -1; }, 0, true},
      {"lastLevel 10", [](BranchParameters& p, RandomPool&) { p.lastLevel = 10; }, 9, true},
      {"lastLevel huge", [](BranchParameters& p, RandomPool&) { p.lastLevel = 0x7FFFFFFF; }, 9, true},
      {"density NaN", [](BranchParameters& p, RandomPool&) { p.branchDensity = kNaN; }, 1, true},
      {"density huge", [](BranchParameters& p, RandomPool&) { p.branchDensity = 1e30f; }, 1, true},
      {"density negative", [](BranchParameters& p, RandomPool&) { p.branchDensity = -1e30f; }, 1, true},
      // Its first tube would not fit level 0.
      {"segmentBase huge", [](BranchParameters& p, RandomPool&) { p.segmentBase = 0x7FFFFFFF; }, 1, false},
      {"segmentBase lowest", [](BranchParameters& p, RandomPool&) { p.segmentBase = -0x7FFFFFFF - 1; }, 1, true},
      {"NaN sizes",
       [](BranchParameters& p, RandomPool&) { p.cardSize = kNaN, p.childScale = kNaN, p.lowestBranch = kNaN; }, 1,
       true},
      {"no pool", [](BranchParameters& p, RandomPool&) { p.random = nullptr; }, 1, false},
      {"empty pool", [](BranchParameters&, RandomPool& pool) { pool.count = 0; }, 1, false},
      {"pool without values", [](BranchParameters&, RandomPool& pool) { pool.values = nullptr; }, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestPool pool;
    BranchParameters p = plainParameters(&pool.pool);
    c.change(p, pool.pool);
    BranchObject b;
    b.build(&p, 1.0f, 0, 0, Tolerances{}.point);
    for (int level = 0; level < kBranchLevels; ++level) {
      EXPECT_EQ(b.meshes[level] != nullptr, level <= c.lastLevel) << level;
      if (b.meshes[level] == nullptr) continue;
      EXPECT_LE(b.meshes[level]->vertexCount, 65536);
      EXPECT_LE(b.meshes[level]->faceCount, 100000);
    }
    EXPECT_EQ(b.faceTotal > 0, c.grows);
    if (c.grows) {
      EXPECT_GE(pool.pool.cursor, 0);
      EXPECT_LT(pool.pool.cursor, 1000);
    }
    b.releaseSlots();
  }
}

// A random start outside the pool is taken modulo its count.
TEST(BranchGrowth, RandomStartWrapsIntoThePool) {
  TestPool pool;
  BranchParameters p = plainParameters(&pool.pool);
  BranchObject reference;
  reference.build(&p, 1.0f, 3, 0, Tolerances{}.point);
  const int32_t cursor = pool.pool.cursor;
  for (const int32_t start : {1003, -997, 2000003}) {
    BranchObject b;
    b.build(&p, 1.0f, start, 0, Tolerances{}.point);
    EXPECT_EQ(pool.pool.cursor, cursor) << start;
    EXPECT_EQ(b.meshes[1]->vertices[0].position.x, reference.meshes[1]->vertices[0].position.x) << start;
    b.releaseSlots();
  }
  reference.releaseSlots();
}

// Growth is exponential in lastLevel and density: a segment that does not fit
// its level stops the whole growth before it is made, and what grew stays.
TEST(BranchGrowth, FullLevelStopsTheGrowth) {
  TestPool pool;
  BranchParameters p = plainParameters(&pool.pool);
  p.lastLevel = 9;
  p.branchDensity = 100.0f;
  p.firstCardLevel = 9;
  BranchObject b;
  b.build(&p, 1.0f, 0, 0, Tolerances{}.point);
  int full = -1;
  for (int level = 0; level <= 9; ++level) {
    ASSERT_NE(b.meshes[level], nullptr);
    EXPECT_LE(b.meshes[level]->vertexCount, 65536);
    EXPECT_LE(b.meshes[level]->faceCount, 100000);
    // Three-segment tubes of 8 vertices: a full level has no room for one more.
    if (full < 0 && b.meshes[level]->vertexCount > 65536 - 8) full = level;
  }
  ASSERT_GE(full, 0);
  EXPECT_GT(b.meshes[full - 1]->faceCount, 0);
  for (int level = full + 1; level <= 9; ++level) EXPECT_EQ(b.meshes[level]->faceCount, 0) << level;
  b.releaseSlots();
}

// A budget takes exactly the records the plant grows, and the plant is the
// one grown without it; a byte less and nothing grows.
TEST(BranchGrowth, ABudgetTakesTheGrownRecordsOrNothingGrows) {
  TestPool pool;
  BranchParameters p = branchingFourLevels(&pool.pool);
  BranchObject unbudgeted;
  unbudgeted.build(&p, 2.0f, 0, 1, Tolerances{}.point);
  const int64_t bytes = static_cast<int64_t>(unbudgeted.vertexTotal) * static_cast<int64_t>(sizeof(MeshVertex)) +
                        static_cast<int64_t>(unbudgeted.faceTotal) * static_cast<int64_t>(sizeof(MeshFace));
  ASSERT_GT(unbudgeted.faceTotal, 0);

  BranchGrowthBudget exact;
  exact.bytesLeft = bytes;
  BranchObject budgeted;
  kro::srand(1);  // the three-segment foot draws from the generator
  budgeted.build(&p, 2.0f, 0, 1, Tolerances{}.point, &exact);
  EXPECT_FALSE(exact.passed);
  EXPECT_EQ(exact.bytesLeft, 0);
  ASSERT_EQ(budgeted.vertexTotal, unbudgeted.vertexTotal);
  ASSERT_EQ(budgeted.faceTotal, unbudgeted.faceTotal);
  for (int level = 0; level <= 4; ++level) {
    const MeshObject& a = *unbudgeted.meshes[level];
    const MeshObject& c = *budgeted.meshes[level];
    ASSERT_EQ(a.vertexCount, c.vertexCount) << level;
    for (int32_t i = 0; i < a.vertexCount; ++i) {
      EXPECT_EQ(std::memcmp(&a.vertices[i].position, &c.vertices[i].position, sizeof(Vec3)), 0) << level;
    }
    for (int32_t i = 0; i < a.faceCount; ++i) {
      EXPECT_EQ(std::memcmp(a.faces[i].v, c.faces[i].v, sizeof a.faces[i].v), 0) << level;
    }
  }

  BranchGrowthBudget shortByOne;
  shortByOne.bytesLeft = bytes - 1;
  BranchObject refused;
  refused.build(&p, 2.0f, 0, 1, Tolerances{}.point, &shortByOne);
  EXPECT_TRUE(shortByOne.passed);
  EXPECT_EQ(shortByOne.bytesLeft, bytes - 1);
  EXPECT_EQ(refused.vertexTotal, 0);
  EXPECT_EQ(refused.faceTotal, 0);
  for (int level = 0; level <= 4; ++level) {
    ASSERT_NE(refused.meshes[level], nullptr) << level;
    EXPECT_EQ(refused.meshes[level]->vertexCount, 0) << level;
  }
  unbudgeted.releaseSlots();
  budgeted.releaseSlots();
  refused.releaseSlots();
}

}  // namespace
}  // namespace kro
