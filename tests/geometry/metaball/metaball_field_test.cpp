// Metaball field: the field, its normal and edge crossings, the surface of one
// tetrahedron, whole surfaces (closed, consistently wound, at the expected
// radius), the drawable they fill, and fields that leave nothing to build.
#include "geometry/metaball/metaball_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <array>
#include <map>
#include <memory>
#include <tuple>

#include "tests/render/containers/container_fixture.h"

namespace kro {
namespace {

constexpr float kIso = 3.75f;

// A heap field (it is large) whose geometry is released with it.
struct ReleaseField {
  void operator()(MetaballField* field) const {
    field->releaseGeometry();
    delete field;
  }
};
using FieldPtr = std::unique_ptr<MetaballField, ReleaseField>;

FieldPtr makeField(std::initializer_list<MetaballBall> balls, float cellSize) {
  FieldPtr field(new MetaballField());
  for (const MetaballBall& b : balls) field->balls[field->ballCount++] = b;
  field->setThreshold(kIso, 0.0001f);
  field->cellSize = cellSize;
  return field;
}

// A ball of radius 0.2 at iso level 3.75, off the grid points.
const MetaballBall kSmallBall{0.05f, 0.07f, 0.11f, 0.15f, 0};
const float kSmallRadius = std::sqrt(0.15f / kIso);

Vec3 worldPosition(const MeshObject& mesh, int32_t n) {
  return mesh.vertices[n].position.plus(mesh.POS.x, mesh.POS.y, mesh.POS.z);
}

float distanceTo(const Vec3& p, const MetaballBall& b) {
  return static_cast<float>(p.minus(b.x, b.y, b.z).length());
}

TEST(MetaballFieldTest, ConstructedEmpty) {
  FieldPtr field(new MetaballField());
  EXPECT_EQ(field->ballCount, 0);
  EXPECT_EQ(field->gridValues, nullptr);
  EXPECT_EQ(field->fillContainer, 1);
  EXPECT_EQ(field->withNormals, 1);
  EXPECT_EQ(field->geometryAllocated, 0u);
  EXPECT_EQ(field->outputVertexCount, 0);
  EXPECT_EQ(field->outputTriangleCount, 0);
  for (const MetaballBall& b : field->balls) ASSERT_EQ(b.negative, 0);
  field->setThreshold(15.000001f, 0.0001f);
  EXPECT_EQ(field->isoLevel, 15.000001f);
  EXPECT_FLOAT_EQ(field->tolerance, 0.000001f);
}

TEST(MetaballFieldTest, FieldSumsBallsAndSubtractsNegativeOnes) {
  auto field = makeField({{0, 0, 0, 2.0f, 0}, {0, 4, 0, 8.0f, 1}}, 0.1f);
  struct Case {
    int32_t count;
    Vec3 p;
    float expected;
  };
  const Case kCases[] = {
      {0, Vec3(1, 0, 0), 0.0f},      // no balls
      {1, Vec3(2, 0, 0), 0.5f},      // 2 / 4
      {2, Vec3(0, 2, 0), -1.5f},     // 2 / 4 - 8 / 4
      {5000, Vec3(0, 2, 0), -1.5f},  // a count past the table stops at the table
  };
  for (const Case& c : kCases) {
    field->ballCount = c.count;
    EXPECT_FLOAT_EQ(field->fieldValue(c.p), c.expected) << c.count;
  }
}

TEST(MetaballFieldTest, NormalLeavesTheSurface) {
  auto field = makeField({{1, 2, 3, 1.0f, 0}}, 0.1f);
  const Vec3 n = field->normalAt(Vec3(1, 2, 3.5f));
  EXPECT_NEAR(n.x, 0.0f, 1e-6f);
  EXPECT_NEAR(n.y, 0.0f, 1e-6f);
  EXPECT_NEAR(n.z, 1.0f, 1e-6f);
  // Around a negative ball the field rises outwards: the normal points in.
  field->balls[0].negative = 1;
  EXPECT_NEAR(field->normalAt(Vec3(1, 2, 3.5f)).z, -1.0f, 1e-6f);
}

TEST(MetaballFieldTest, EdgeCrossing) {
  // One ball of strength 1 and iso level 1: the surface is the unit sphere.
  auto field = makeField({{0, 0, 0, 1.0f, 0}}, 0.1f);
  field->setThreshold(1.0f, 0.0001f);
  const Vec3 a(0.5f, 0, 0);
  const Vec3 b(1.5f, 0, 0);
  // The first midpoint lies on the surface: it is the result as it stands.
  const Vec3 mid = field->edgeCrossing(a, b, 4.0f, 0.444f);
  EXPECT_EQ(mid.x, 1.0f);
  // Negative values are evaluated; the bisection ends near the sphere.
  const Vec3 near = field->edgeCrossing(Vec3(0.6f, 0, 0), b, -1.0f, -1.0f);
  EXPECT_NEAR(near.x, 1.0f, 0.9f / 64.0f);
  // Without a strict crossing the end at or above the level comes back.
  const Vec3 atLevel = field->edgeCrossing(a, b, 1.0f, 0.5f);
  EXPECT_EQ(atLevel.x, a.x);
  EXPECT_EQ(field->edgeCrossing(a, b, 2.0f, 3.0f).x, a.x);
  EXPECT_EQ(field->edgeCrossing(a, b, 0.2f, 0.3f).x, b.x);
}

// A tetrahedron's corner values against the iso level 3.75 and what it emits.
TEST(MetaballFieldTest, TetrahedronEmitsTriangleOrQuadOnce) {
  struct Case {
    float values[4];
    int triangles;
    int reference;
  };
  const Case kCases[] = {
      {{5, 1, 1, 1}, 1, 0},        // one corner above: a triangle
      {{1, 5, 5, 5}, 1, 0},        // one corner below
      {{5, 5, 1, 1}, 2, 1},        // two against two: a quad, reference on a's side
      {{5, 1, 5, 1}, 2, 2},
      {{5, 1, 1, 5}, 2, 3},
      {{5, 5, 5, 5}, 0, -1},       // all above
      {{1, 1, 1, 1}, 0, -1},       // all below
      {{kIso, 1, 1, 5}, 0, -1},    // a corner exactly at the level crosses nothing
      {{5, 1, kIso, kIso}, 0, -1},
  };
  for (const Case& c : kCases) {
    auto field = makeField({}, 1.0f);
    for (int k = 0; k < 4; ++k) {
      field->cornerValue[k] = c.values[k];
      field->cornerPosition[k].set(k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f, k == 3 ? 1.0f : 0.0f);
    }
    int reference = -1;
    for (const auto& r : {std::array<int, 4>{0, 1, 2, 3}, {1, 2, 0, 3}, {2, 3, 0, 1}, {3, 0, 2, 1}}) {
      const int found = field->polygoniseTetrahedron(r[0], r[1], r[2], r[3]);
      if (found >= 0) {
        EXPECT_EQ(reference, -1) << "emitted twice";
        reference = found;
      }
    }
    EXPECT_EQ(field->outputTriangleCount, c.triangles) << c.values[0] << c.values[1] << c.values[2];
    EXPECT_EQ(reference, c.reference);
    EXPECT_EQ(field->outputVertexCount, c.triangles == 2 ? 4 : 3 * c.triangles);
    if (c.triangles == 2) {
      // The quad's two triangles share the diagonal from its first point.
      const int32_t* t0 = field->outputTriangles[0];
      const int32_t* t1 = field->outputTriangles[1];
      EXPECT_EQ(t0[0], t1[0]);
      EXPECT_TRUE(t0[1] == t1[2] || t0[2] == t1[1]);
    }
  }
}

TEST(MetaballFieldTest, FullOutputDropsTriangles) {
  auto field = makeField({}, 1.0f);
  const float values[4] = {5, 1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    field->cornerValue[k] = values[k];
    field->cornerPosition[k].set(static_cast<float>(k), 0, 0);
  }
  field->outputVertexCount = kMaxMetaballVertices;
  field->slabStart = kMaxMetaballVertices;
  field->emitTriangle(0, Vec3(9, 9, 9), Vec3(8, 8, 8), Vec3(7, 7, 7));
  EXPECT_EQ(field->outputTriangleCount, 0);
  EXPECT_EQ(field->findOrAddVertex(Vec3(1, 1, 1)), -1);

  field->outputVertexCount = 0;
  field->slabStart = 0;
  field->outputTriangleCount = kMaxMetaballTriangles;
  field->emitQuad(0, Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0), Vec3(4, 0, 0));
  EXPECT_EQ(field->outputTriangleCount, kMaxMetaballTriangles);
}

// Undirected edges of the surface keyed by their end positions: every edge of
// a closed, consistently wound surface is met once in each direction.
using Key = std::tuple<float, float, float>;
Key keyOf(const Vec3& p) { return Key(p.x, p.y, p.z); }

void expectClosedAndWound(const MeshObject& mesh) {
  std::map<std::pair<Key, Key>, int> directed;
  for (int32_t t = 0; t < mesh.faceCount; ++t) {
    for (int e = 0; e < 3; ++e) {
      const Key from = keyOf(mesh.vertices[mesh.faces[t].v[e]].position);
      const Key to = keyOf(mesh.vertices[mesh.faces[t].v[(e + 1) % 3]].position);
      ASSERT_NE(from, to) << "degenerate face " << t;
      ++directed[{from, to}];
    }
  }
  for (const auto& [edge, count] : directed) {
    ASSERT_EQ(count, 1);
    const auto back = directed.find({edge.second, edge.first});
    ASSERT_NE(back, directed.end()) << "open or inconsistently wound edge";
  }
}

TEST(MetaballFieldTest, OneBallGivesClosedSphere) {
  auto field = makeField({kSmallBall}, 0.1f);
  const int32_t cells = field->buildMesh();

  // The reach 2 r, two units and five cells around the ball on each axis.
  int32_t expectedCells = 1;
  const float centre[3] = {kSmallBall.x, kSmallBall.y, kSmallBall.z};
  for (const float c : centre) {
    const float reach = 2.0f * kSmallRadius;
    const int32_t lo = static_cast<int32_t>((c - reach - 2.0f) / 0.1f) - 5;
    const int32_t hi = static_cast<int32_t>((c + reach + 2.0f) / 0.1f) + 5;
    expectedCells *= hi - lo;
  }
  EXPECT_EQ(cells, expectedCells);

  const MeshObject& mesh = field->surfaceMesh;
  ASSERT_GT(mesh.faceCount, 20);
  EXPECT_EQ(mesh.vertexCount, field->outputVertexCount);
  EXPECT_EQ(mesh.boundRadius, -1.0f);
  EXPECT_EQ(mesh.POS.x, field->surfaceCentre.x);
  EXPECT_NEAR(mesh.POS.x, kSmallBall.x, 0.01f);
  EXPECT_NEAR(mesh.POS.y, kSmallBall.y, 0.01f);
  EXPECT_NEAR(mesh.POS.z, kSmallBall.z, 0.01f);
  for (int32_t n = 0; n < mesh.vertexCount; ++n) {
    ASSERT_NEAR(distanceTo(worldPosition(mesh, n), kSmallBall), kSmallRadius, 0.01f);
    const Vec3& normal = field->outputVertices[n].normal;
    const Vec3 out = field->outputVertices[n].position.minus(kSmallBall.x, kSmallBall.y, kSmallBall.z);
    ASSERT_GT(normal.x * out.x + normal.y * out.y + normal.z * out.z, 0.0f);
    // The mesh carries positions and coordinates only.
    ASSERT_EQ(mesh.vertices[n].normal.x, 0.0f);
    const Vec2 uv = mesh.vertices[n].uv0;
    ASSERT_EQ(uv.x, (normal.x + 1.0f) * 0.5f);
    ASSERT_EQ(uv.y, normal.y * 0.5f);
  }
  expectClosedAndWound(mesh);
  // Faces turn outwards: (P2 - P0) x (P1 - P0) leaves the ball, and the
  // enclosed volume comes out positive, near the sphere's.
  double volume = 0.0;
  for (int32_t t = 0; t < mesh.faceCount; ++t) {
    const Vec3 p0 = worldPosition(mesh, static_cast<int32_t>(mesh.faces[t].v[0]));
    const Vec3 p1 = worldPosition(mesh, static_cast<int32_t>(mesh.faces[t].v[1]));
    const Vec3 p2 = worldPosition(mesh, static_cast<int32_t>(mesh.faces[t].v[2]));
    const Vec3 n = p2.minus(p0.x, p0.y, p0.z).cross(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const Vec3 out = p0.minus(kSmallBall.x, kSmallBall.y, kSmallBall.z);
    const double along = n.x * out.x + n.y * out.y + n.z * out.z;
    volume += along / 6.0;
    // Slivers have no direction worth testing.
    if (n.length() > 1e-4) {
      ASSERT_GT(along, 0.0) << t;
    }
  }
  const double sphere = 4.0 / 3.0 * M_PI * kSmallRadius * kSmallRadius * kSmallRadius;
  EXPECT_NEAR(volume, sphere, 0.2 * sphere);
}

TEST(MetaballFieldTest, NegativeBallShrinksTheSurface) {
  MetaballBall inner = kSmallBall;
  inner.strength = 0.05f;
  inner.negative = 1;
  auto field = makeField({kSmallBall, inner}, 0.1f);
  field->buildMesh();
  const MeshObject& mesh = field->surfaceMesh;
  ASSERT_GT(mesh.faceCount, 20);
  // The field is 0.1 / d^2: a sphere of radius sqrt(0.1 / 3.75).
  for (int32_t n = 0; n < mesh.vertexCount; ++n) {
    ASSERT_NEAR(distanceTo(worldPosition(mesh, n), kSmallBall), std::sqrt(0.1f / kIso), 0.01f);
  }
  expectClosedAndWound(mesh);
}

// Fields the size of the scenes' own: many balls merging into blobs still give
// a closed, consistently wound surface on the iso level.
TEST(MetaballFieldTest, SceneSizedFields) {
  struct Case {
    int32_t balls;
    float isoLevel;
    float cellSize;
    float spread;
  };
  const Case kCases[] = {
      {40, 3.7500002f, 0.3f, 1.2f},
      {36, 15.000001f, 0.15f, 0.8f},
  };
  for (const Case& c : kCases) {
    auto field = makeField({}, c.cellSize);
    field->setThreshold(c.isoLevel, 0.0001f);
    for (int32_t n = 0; n < c.balls; ++n) {
      const float t = static_cast<float>(n);
      field->balls[n] = {c.spread * std::sin(0.7f * t), c.spread * std::cos(1.3f * t),
                         c.spread * std::sin(2.1f * t + 0.5f), 0.3f, 0};
    }
    field->ballCount = c.balls;
    EXPECT_GT(field->buildMesh(), 0);
    const MeshObject& mesh = field->surfaceMesh;
    ASSERT_GT(mesh.faceCount, 100) << c.balls;
    expectClosedAndWound(mesh);
    for (int32_t n = 0; n < mesh.vertexCount; ++n) {
      ASSERT_NEAR(field->fieldValue(worldPosition(mesh, n)), c.isoLevel, 0.1f * c.isoLevel) << n;
    }
  }
}

TEST(MetaballFieldTest, NothingToBuild) {
  struct Case {
    const char* what;
    int32_t ballCount;
    float cellSize;
  };
  const Case kCases[] = {
      {"no balls", 0, 0.1f},
      {"zero cell size", 1, 0.0f},
      {"negative cell size", 1, -0.1f},
      {"cell size not a number", 1, std::numeric_limits<float>::quiet_NaN()},
      {"grid beyond the scratch", 1, 0.002f},
  };
  for (const Case& c : kCases) {
    auto field = makeField({kSmallBall}, c.cellSize);
    field->ballCount = c.ballCount;
    EXPECT_EQ(field->buildMesh(), 0) << c.what;
    EXPECT_EQ(field->surfaceMesh.vertexCount, 0) << c.what;
    EXPECT_EQ(field->surfaceMesh.faceCount, 0) << c.what;
    EXPECT_EQ(field->surfaceMesh.POS.x, 0.0f) << c.what;
    EXPECT_EQ(field->geometryAllocated, 1u) << c.what;
  }
}

TEST(MetaballFieldTest, BallCountPastTheTableBuildsTheTable) {
  auto field = makeField({kSmallBall}, 0.1f);
  for (MetaballBall& b : field->balls) b = kSmallBall;
  field->ballCount = 100000;
  EXPECT_GT(field->buildMesh(), 0);
  EXPECT_GT(field->surfaceMesh.faceCount, 0);
}

class MetaballContainerTest : public ContainerTest {
 protected:
  // The container's buffers go before the device.
  void TearDown() override {
    field.reset();
    ContainerTest::TearDown();
  }

  FieldPtr field;
};

TEST_F(MetaballContainerTest, SurfaceFillsTheDrawable) {
  for (const uint8_t normals : {1, 0}) {
    field = makeField({kSmallBall}, 0.1f);
    field->withNormals = normals;
    field->surfaceContainer.bindRenderer(r.get());
    field->buildMesh();
    VertexBufferContainer& c = field->surfaceContainer;
    EXPECT_EQ(c.flags, normals != 0 ? 2189u : 135u);
    EXPECT_EQ(c.vertexCount, kMaxMetaballVertices);
    EXPECT_EQ(c.indexCount, 3 * kMaxMetaballTriangles);
    const MeshObject& mesh = field->surfaceMesh;
    EXPECT_EQ(c.drawVertexCount, mesh.vertexCount);
    EXPECT_EQ(c.drawIndexCount, 3 * mesh.faceCount);

    const std::vector<uint8_t> bytes = vertexBytes(c);
    const int32_t normalAt = vertexElementOffset(c.formatCode, kElementNormal);
    const int32_t uvAt = vertexElementOffset(c.formatCode, kElementUv0);
    EXPECT_EQ(normalAt < 0, normals == 0);
    for (int32_t n = 0; n < mesh.vertexCount; ++n) {
      const size_t base = static_cast<size_t>(n) * c.stride;
      ASSERT_TRUE(vec3At(bytes, base, mesh.vertices[n].position));
      if (normalAt >= 0) {
        ASSERT_TRUE(vec3At(bytes, base + normalAt, field->outputVertices[n].normal));
      }
      const float u = floatAt(bytes, base + uvAt);
      const float v = floatAt(bytes, base + uvAt + 4);
      ASSERT_EQ(u, mesh.vertices[n].uv0.x);
      ASSERT_EQ(v, mesh.vertices[n].uv0.y);
      ASSERT_TRUE(u >= 0.0f && u <= 1.0f && v >= -0.5f && v <= 0.5f);
    }
    const std::vector<uint16_t> corners = indices(c);
    for (int32_t t = 0; t < mesh.faceCount; ++t) {
      for (int k = 0; k < 3; ++k) ASSERT_EQ(corners[3 * t + k], mesh.faces[t].v[k]);
    }
    field.reset();
  }
}

TEST_F(MetaballContainerTest, RebuildReusesAndReleaseFrees) {
  field = makeField({kSmallBall}, 0.1f);
  field->surfaceContainer.bindRenderer(r.get());
  field->buildMesh();
  const int32_t firstFaces = field->surfaceMesh.faceCount;
  IDirect3DVertexBuffer9* const buffer = field->surfaceContainer.vertexBuffer;
  MeshVertex* const vertices = field->surfaceMesh.vertices;
  const float* const grid = field->gridValues.get();
  ASSERT_NE(buffer, nullptr);

  // Moved and grown: a new surface in the same arrays and buffers.
  field->balls[0].x += 1.0f;
  field->balls[0].strength = 0.3f;
  field->buildMesh();
  EXPECT_GT(field->surfaceMesh.faceCount, firstFaces);
  EXPECT_NEAR(field->surfaceMesh.POS.x, kSmallBall.x + 1.0f, 0.01f);
  EXPECT_EQ(field->surfaceContainer.vertexBuffer, buffer);
  EXPECT_EQ(field->surfaceMesh.vertices, vertices);
  EXPECT_EQ(field->gridValues.get(), grid);

  field->releaseGeometry();
  EXPECT_EQ(field->geometryAllocated, 0u);
  EXPECT_EQ(field->gridValues, nullptr);
  EXPECT_EQ(field->surfaceMesh.vertices, nullptr);
  EXPECT_EQ(field->surfaceContainer.vertexBuffer, nullptr);
  field->buildMesh();
  EXPECT_EQ(field->geometryAllocated, 1u);
  EXPECT_NE(field->surfaceContainer.vertexBuffer, nullptr);
  EXPECT_GT(field->surfaceMesh.faceCount, 0);
}

TEST_F(MetaballContainerTest, WithoutContainerOnlyTheMeshIsFilled) {
  field = makeField({kSmallBall}, 0.1f);
  field->fillContainer = 0;
  field->surfaceContainer.bindRenderer(r.get());
  field->buildMesh();
  EXPECT_GT(field->surfaceMesh.faceCount, 0);
  EXPECT_EQ(field->surfaceContainer.vertexBuffer, nullptr);
  EXPECT_EQ(field->surfaceContainer.drawIndexCount, 0);
}

}  // namespace
}  // namespace kro
