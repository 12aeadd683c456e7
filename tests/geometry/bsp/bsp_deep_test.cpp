// Trees as deep as their input, built, queried, cut and released on a thread
// with a 256 KB stack: any recursion proportional to the input overflows it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "geometry/bsp/shadow_bsp.h"
#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/geometry/mesh_fixtures.h"
#include "tests/geometry/shadow_split/shadow_split_fixtures.h"
#include "tests/thread_stack.h"

namespace kro {
namespace {

// Small enough that any recursion proportional to the input overflows it.
constexpr size_t kSmallStackBytes = 256 * 1024;

void runOnSmallStack(const std::function<void()>& body) { runOnThreadWithStack(kSmallStackBytes, body); }

template <typename Node>
int splitDepth(const Node* node, bool viaFront) {
  int depth = 0;
  while (node != nullptr && node->front != nullptr) {
    ++depth;
    node = viaFront ? node->front : node->back;
  }
  return depth;
}

TEST(BspDeepTest, SolidTreeOfTenThousandPlanes) {
  runOnSmallStack([] {
    OwnedMesh owned;
    MeshObject& sphere = owned.mesh;
    // A sheared ellipsoid: no two bands share a plane offset and no mirror pairs,
    // so the coplanar grouping joins little more than the triangles of each quad.
    sphere.makeSphere(1.0f, 102);
    for (int32_t i = 0; i < sphere.vertexCount; ++i) {
      Vec3& p = sphere.vertices[i].position;
      p.set(100 * p.x + 30 * p.y + 10 * p.z, 60 * p.y + 20 * p.z, 35 * p.z);
    }
    sphere.computeNormals(kAllFaces, Tolerances{});
    sphere.clearMarks();
    SolidBsp bsp;
    bsp.buildFromMesh(sphere, 1.0f, -1.0f, Tolerances{});
    EXPECT_GE(splitDepth(bsp.root, false), 10000);  // a convex body: one chain
    EXPECT_TRUE(bsp.containsPoint(0, 0, 0, Tolerances{}));
    EXPECT_TRUE(bsp.containsPoint(20, 10, -5, Tolerances{}));
    EXPECT_FALSE(bsp.containsPoint(0, 0, 40, Tolerances{}));

    // A large triangle through the centre is cut at plane after plane until the
    // room runs out; a small one near the centre reaches the innermost leaf.
    std::vector<MeshVertex> vertices(400);
    std::vector<TriangulatedFace> faces(200);
    std::memset(vertices.data(), 0, vertices.size() * sizeof(MeshVertex));
    std::memset(faces.data(), 0, faces.size() * sizeof(TriangulatedFace));
    const Vec3 corners[6] = {{-300, -200, 0.1f}, {300, -200, 0.1f}, {0, 300, 0.1f}, {0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}};
    for (int i = 0; i < 6; ++i) vertices[i].worldPosition = corners[i];
    for (uint32_t i = 0; i < 3; ++i) {
      faces[0].v[i] = i;
      faces[1].v[i] = 3 + i;
    }
    bsp.polygons = faces.data();
    bsp.vertices = vertices.data();
    bsp.polygonCount = 2;
    bsp.vertexCount = 6;
    bsp.polygonCapacity = 200;
    bsp.vertexCapacity = 400;
    bsp.splitPolygons(0, 0, bsp.root, -1.0f, Tolerances{});
    EXPECT_GT(bsp.polygonCount, 2);
    EXPECT_LE(bsp.polygonCount, 200);
    EXPECT_LE(bsp.vertexCount, 400);
    for (int32_t r = 0; r < bsp.polygonCount; ++r) {
      EXPECT_TRUE(faces[r].mark == kSolidCutInside || faces[r].mark == kSolidCutOutside) << r;
    }
    EXPECT_EQ(faces[1].mark, kSolidCutInside);
    bsp.destroy();
    EXPECT_EQ(bsp.root, nullptr);
  });
}

TEST(BspDeepTest, LightVolumeOfALongOutline) {
  runOnSmallStack([] {
    constexpr int kVertices = 2000;
    OwnedMesh owned;
    MeshObject& mesh = owned.mesh;
    mesh.allocateArrays(kVertices, 0);
    std::memset(mesh.vertices, 0, kVertices * sizeof(MeshVertex));
    LinkedList<int32_t> loop;
    for (int i = 0; i < kVertices; ++i) {
      // Clockwise seen from the light above.
      const double angle = -2.0 * 3.141592653589793 * i / kVertices;
      mesh.vertices[i].worldPosition.set(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0);
      loop.append(i);
    }
    struct Outline {
      LinkedList<int32_t>* vertices;
    };
    LinkedList<Outline> outlines;
    outlines.append(Outline{&loop});
    SolidBsp bsp;
    bsp.buildFromOutlines(mesh, outlines, -1.0f, 1.0f, 0, 0, 4, Tolerances{});
    EXPECT_EQ(splitDepth(bsp.root, false), kVertices);
    EXPECT_TRUE(bsp.containsPoint(0, 0, 0, Tolerances{}));
    EXPECT_TRUE(bsp.containsPoint(0.9f, 0, 0.05f, Tolerances{}));
    EXPECT_FALSE(bsp.containsPoint(1.5f, 0, 0, Tolerances{}));
  });
}

TEST(BspDeepTest, ShadowTreeOfTenThousandChainedPolygons) {
  runOnSmallStack([] {
    OwnedMesh owned;
    MeshObject& sphere = owned.mesh;
    sphere.makeSphere(1.0f, 72);
    ASSERT_GE(sphere.faceCount, 10000);
    // Each face a polygon facing inwards: every other face lies in front, so the
    // tree is a chain down the front side.
    LinkedList<BspPolygon> polygons;
    for (int32_t f = 0; f < sphere.faceCount; ++f) {
      const MeshFace& face = sphere.faces[f];
      BspPolygon& p = polygons.append()->payload;
      BspTriangle t{};
      for (int i = 0; i < 3; ++i) t.corners[i] = sphere.vertices[face.v[i]].position;
      p.triangles.append(t);
      p.normal = Vec3(-face.normal.x, -face.normal.y, -face.normal.z);
      p.point = t.corners[0];
    }
    ShadowBsp set;
    set.addTree(polygons, Tolerances{});
    EXPECT_GE(splitDepth(set.trees.head->payload, true), 10000);
    EXPECT_FALSE(set.isPointLit(0, 0, 0, Tolerances{}));
    EXPECT_TRUE(set.isPointLit(0, 0, 2, Tolerances{}));
    set.clear();
    EXPECT_TRUE(set.isPointLit(0, 0, 0, Tolerances{}));
  });
}

// A box across the surface of a body of over 4,000 distinct planes: the tree
// is a chain as deep as the planes, and the planes, the cut and the sorting
// all walk it.
TEST(BspDeepTest, CsgAgainstFourThousandPlanes) {
  runOnSmallStack([] {
    OwnedMesh owned;
    MeshObject& body = owned.mesh;
    body.makeSphere(1.0f, 64);
    for (int32_t i = 0; i < body.vertexCount; ++i) {
      Vec3& p = body.vertices[i].position;
      p.set(100 * p.x + 30 * p.y + 10 * p.z, 60 * p.y + 20 * p.z, 35 * p.z);
    }
    {
      body.computeNormals(kAllFaces, Tolerances{});
      for (int32_t f = 0; f < body.faceCount; ++f) body.faces[f].mark = 0;
      SolidBsp planes;
      planes.buildFromMesh(body, 1.0f, -1.0f, Tolerances{});
      planes.collectUniquePlanes(planes.root, Tolerances{});
      EXPECT_GE(planes.planes.count, 4000);
    }
    double area[3] = {};
    for (const int32_t mode : {1, 2}) {
      OwnedMesh box;
      box.mesh.makeBox(2, 2, 2);
      box.mesh.POS.set(100, 0, 0);
      SolidBsp bsp;
      MeshObject* const result = bsp.csgBoolean(box.mesh, body, mode, 1.0f, 1.0f, Tolerances{});
      ASSERT_NE(result, nullptr);
      for (int32_t f = 0; f < result->faceCount; ++f) {
        const Vec3& a = result->vertices[result->faces[f].v[0]].position;
        const Vec3& b = result->vertices[result->faces[f].v[1]].position;
        const Vec3& c = result->vertices[result->faces[f].v[2]].position;
        const Vec3 ab = b.minus(a.x, a.y, a.z);
        const Vec3 ac = c.minus(a.x, a.y, a.z);
        area[mode] += 0.5 * ab.cross(ac.x, ac.y, ac.z).length();
      }
      result->freeMeshData();
      delete result;
    }
    // Inside and outside pieces make up the box's surface.
    EXPECT_GT(area[1], 1.0);
    EXPECT_GT(area[2], 1.0);
    EXPECT_NEAR(area[1] + area[2], 24.0, 1e-3);
  });
}

// A chain of 4,096 parallel planes stacked above a floor, each facing down
// towards it, then the plane x = 0.3: every face of the floor descends the
// whole chain, and the last plane cuts it into lit and shadowed pieces, by the
// one tree and by the set.
TEST(BspDeepTest, ShadowSplitByATreeOfFourThousandPlanes) {
  runOnSmallStack([] {
    constexpr int kStacked = 4096;
    LinkedList<BspPolygon> polygons;
    for (int k = 0; k < kStacked; ++k) {
      const float y = -5.0f + 0.001f * static_cast<float>(k);
      BspPolygon& p = polygons.append()->payload;
      p.triangles.append(BspTriangle{{{-1, y, -1}, {1, y, -1}, {1, y, 1}}});
      p.normal = Vec3(0, 1, 0);
      p.point = Vec3(-1, y, -1);
    }
    BspPolygon& last = polygons.append()->payload;
    last.triangles.append(BspTriangle{{{0.3f, -0.8f, -1}, {0.3f, -0.2f, -1}, {0.3f, -0.5f, 1}}});
    last.normal = Vec3(1, 0, 0);
    last.point = Vec3(0.3f, -0.5f, 0);
    ShadowBsp set;
    set.addTree(polygons, Tolerances{});
    const ShadowNode* const root = set.trees.head->payload;
    ASSERT_GE(splitDepth(root, true), kStacked + 1);

    OwnedMesh floor;
    makeShadowFloor(floor.mesh, 4, 4, 4.0f);
    for (int32_t f = 0; f < floor.mesh.faceCount; ++f) floor.mesh.faces[f].mark = 1;
    floor.mesh.updateWorldTransform();
    EXPECT_TRUE(set.meshInPointLightShadow(floor.mesh, root, 0, -10, 0, Tolerances{}));
    OwnedResult cut(set.splitFacesForPointLight(root, floor.mesh, 1, 0, -10, 0, Tolerances{}));
    EXPECT_EQ(set.planes.count, kStacked + 1);
    EXPECT_GT(cut->faceCount, floor.mesh.faceCount);
    for (int32_t f = 0; f < cut->faceCount; ++f) {
      float x = 0.0f;
      for (int k = 0; k < 3; ++k) x += cut->vertices[cut->faces[f].v[k]].position.x / 3.0f;
      EXPECT_EQ(cut->faces[f].mark, x > 0.3f ? 0u : 1u) << f;
    }
    OwnedResult split(set.splitMeshForPointLight(floor.mesh, 1, 0, -10, 0, Tolerances{}));
    float shadowed = 0.0f;
    for (int32_t f = 0; f < split->faceCount; ++f) {
      if (split->faces[f].mark != 0) continue;
      const Vec3& a = split->vertices[split->faces[f].v[0]].position;
      const Vec3& b = split->vertices[split->faces[f].v[1]].position;
      const Vec3& c = split->vertices[split->faces[f].v[2]].position;
      const Vec3 ab = b.minus(a.x, a.y, a.z);
      const Vec3 ac = c.minus(a.x, a.y, a.z);
      shadowed += 0.5f * ab.cross(ac.x, ac.y, ac.z).length();
    }
    EXPECT_NEAR(shadowed, 4.0f * (2.0f - 0.3f), 1e-3f);
  });
}

}  // namespace
}  // namespace kro
