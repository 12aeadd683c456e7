#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "geometry/mesh/face_grid.h"
#include "geometry/mesh/fixed_object.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/env_physic.h"
#include "tests/physics/collision/collision_fixture.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

constexpr uint32_t kTag = 2u << 14;  // the third fixed object's faces

// A fixed object of one triangle in the plane z = 0 (normal +z), or of a small
// one of radius 0.2 about (0.1, 0.1, 0).
struct FixedTriangle {
  TriangleMesh triangle{1};
  FixedObject fixed;

  explicit FixedTriangle(bool small = false) {
    if (small) {
      triangle.set(0, Vec3(-0.1f, -0.1f, 0), Vec3(0.1f, 0.3f, 0), Vec3(0.3f, -0.1f, 0), kTag);
    } else {
      triangle.set(0, Vec3(-3, -3, 0), Vec3(0, 4, 0), Vec3(3, -3, 0), kTag);
    }
    triangle.mesh.buildCollisionData(Tolerances{});
    fixed.setup(&triangle.mesh, 0.2f, 0.3f, 8);
  }
  ~FixedTriangle() { fixed.faceTree.destroy(); }
};

// Body 0 of a world, of the given shape, centred at height z over the triangle.
void makeBody(CollisionWorld& w, SphereTree& tree, uint32_t shape, float z) {
  Prop& body = w.bodies[0];
  const Vec3 p(0.2f, 0.1f, z);
  const SphereTreeNode root = sphereNode(Vec3(0, 0, 0), 0.5f, 1);
  makeSphereTreeBody(body, tree, p, &root, 1);
  makeObbBody(body, p, identityOrientation(), Vec3(0, 0, 0), Vec3(0.4f, 0.4f, 0.4f));
  body.capsuleAxis = Vec3(1, 0, 0);
  body.capsuleLength = 1.0f;
  body.boundingRadius = 0.5f;
  body.shapeType = shape;
}

// Each shape with a triangle test touches the triangle from in front; a centre
// on the triangle's plane or behind it gets nothing, as do boxes and bodies
// without a shape.
TEST(CollidePropWithFixedObject, CentreMustLieInFrontOfTheFace) {
  struct Case {
    uint32_t shape;
    float z;
    uint32_t result;
  };
  const Case cases[] = {
      {kShapeSphere, 0.3f, 1},     {kShapeSphere, 0.0f, 0},     {kShapeSphere, -0.3f, 0},
      {kShapeObbTree, 0.3f, 1},    {kShapeObbTree, 0.0f, 0},    {kShapeObbTree, -0.3f, 0},
      {kShapeSphereTree, 0.3f, 1}, {kShapeSphereTree, 0.0f, 0}, {kShapeSphereTree, -0.3f, 0},
      {kShapeCapsule, 0.3f, 1},    {kShapeCapsule, 0.0f, 0},    {kShapeCapsule, -0.3f, 0},
      {kShapeBox, 0.3f, 0},        {kShapeNone, 0.3f, 0},
  };
  for (const Case& c : cases) {
    FixedTriangle f;
    SphereTree tree{};  // outlives the body that frees its nodes
    CollisionWorld w;
    makeBody(w, tree, c.shape, c.z);
    EnvPhysic& env = *w.env;
    EXPECT_EQ(env.collidePropWithFixedObject(0, &f.fixed, 0), c.result) << c.shape << " at " << c.z;
    EXPECT_EQ(env.contactCount, 0);
    EXPECT_EQ(env.collidePropWithFixedObject(0, &f.fixed, 1), c.result) << c.shape << " at " << c.z;
    EXPECT_EQ(env.contactCount > 0, c.result == 1) << c.shape << " at " << c.z;
    for (int i = 0; i < env.contactCount; ++i) {
      EXPECT_EQ(env.contactKind[i], static_cast<uint32_t>(kContactTriangle));
      EXPECT_EQ(env.contactOther[i], kTag);
    }
  }
}

// A triangle-mesh body: a unit box mesh with its edge list, face grid (4 cells
// on the longest side) and a root box, its lower part through the plane z = 0.
struct MeshBody {
  CollisionWorld w;
  MeshObject mesh;

  explicit MeshBody(float z) {
    mesh.makeBox(1, 1, 1);
    mesh.buildCollisionData(Tolerances{});
    Prop& body = w.bodies[0];
    makeObbBody(body, Vec3(0.2f, 0.1f, z), identityOrientation(), Vec3(0, 0, 0),
                Vec3(0.5f, 0.5f, 0.5f));
    body.shapeType = kShapeMesh;
    body.mesh = &mesh;
    body.faceGrid = mesh.buildFaceGrid(4);
    // The step keeps a mesh body's world positions current.
    mesh.transformVertices(body.world, body.rotation);
  }
  ~MeshBody() { mesh.freeMeshData(); }
  Prop& body() { return w.bodies[0]; }
  EnvPhysic& env() { return *w.env; }
};

// The contacts as a comparable list.
struct ContactRecord {
  Vec3 point;
  Vec3 normal;
};

std::vector<ContactRecord> contactsOf(const EnvPhysic& env) {
  std::vector<ContactRecord> out;
  for (int i = 0; i < env.contactCount; ++i) out.push_back({env.contactPoint[i], env.contactNormal[i]});
  return out;
}

TEST(CollidePropWithFixedObject, MeshBodyEdgesThroughTheGrid) {
  FixedTriangle f;
  MeshBody m(0.3f);
  ASSERT_EQ(m.env().collidePropWithFixedObject(0, &f.fixed, 1), 1u);
  // The four upright edges of the box cross the triangle.
  ASSERT_GE(m.env().contactCount, 4);
  for (int i = 0; i < m.env().contactCount; ++i) {
    EXPECT_EQ(m.env().contactKind[i], static_cast<uint32_t>(kContactTriangle));
    EXPECT_EQ(m.env().contactOther[i], kTag);
    EXPECT_NEAR(m.env().contactPoint[i].z, 0.0f, 1e-6f);
    EXPECT_EQ(m.env().contactNormal[i].z, 1.0f);
  }
  const std::vector<ContactRecord> withGrid = contactsOf(m.env());

  // The face is larger than a cell's reach: the cells near its plane are marked.
  const FaceGrid& grid = *m.body().faceGrid;
  const float reach = grid.cells[0].radius;
  ASSERT_LT(reach, f.triangle.mesh.faces[0].radius);
  int marked = 0;
  for (int i = 0; i < grid.counts[0]; ++i) {
    for (int j = 0; j < grid.counts[1]; ++j) {
      for (int k = 0; k < grid.counts[2]; ++k) {
        const FaceGridCell& cell = grid.cells[i + 4 * j + 16 * k];
        EXPECT_EQ(cell.near, std::fabs(cell.worldCentre.z) < reach ? 1 : 0) << i << j << k;
        marked += cell.near;
      }
    }
  }
  EXPECT_GT(marked, 0);

  // Without a grid every edge that reaches the face is tested: the same contacts.
  delete m.body().faceGrid;
  m.body().faceGrid = nullptr;
  m.env().contactCount = 0;
  ASSERT_EQ(m.env().collidePropWithFixedObject(0, &f.fixed, 1), 1u);
  const std::vector<ContactRecord> withoutGrid = contactsOf(m.env());
  ASSERT_EQ(withoutGrid.size(), withGrid.size());
  for (size_t i = 0; i < withGrid.size(); ++i) {
    EXPECT_EQ(withoutGrid[i].point.x, withGrid[i].point.x);
    EXPECT_EQ(withoutGrid[i].point.y, withGrid[i].point.y);
  }
}

TEST(CollidePropWithFixedObject, SmallFaceMarksCellsNearItsCentroid) {
  FixedTriangle f(true);
  MeshBody m(0.3f);
  m.env().collidePropWithFixedObject(0, &f.fixed, 1);
  const FaceGrid& grid = *m.body().faceGrid;
  const MeshFace& face = f.triangle.mesh.faces[0];
  ASSERT_LE(face.radius, grid.cells[0].radius);
  const Vec3 centroid(0.1f, 0.1f / 3.0f, 0.0f);
  int marked = 0;
  for (int i = 0; i < grid.counts[0]; ++i) {
    for (int j = 0; j < grid.counts[1]; ++j) {
      for (int k = 0; k < grid.counts[2]; ++k) {
        const FaceGridCell& cell = grid.cells[i + 4 * j + 16 * k];
        const Vec3 d(cell.worldCentre.x - centroid.x, cell.worldCentre.y - centroid.y,
                     cell.worldCentre.z - centroid.z);
        EXPECT_EQ(cell.near, d.length() < 2.0f * face.radius ? 1 : 0) << i << j << k;
        marked += cell.near;
      }
    }
  }
  EXPECT_GT(marked, 0);
  EXPECT_LT(marked, grid.counts[0] * grid.counts[1] * grid.counts[2]);
}

// A mesh body without its mesh, root box or edge list finds nothing.
TEST(CollidePropWithFixedObject, MeshBodyLackingDataFindsNothing) {
  struct Case {
    const char* name;
    bool dropMesh, dropTree, dropEdges;
  };
  const Case cases[] = {
      {"no mesh", true, false, false},
      {"no root box", false, true, false},
      {"no edge list", false, false, true},
  };
  for (const Case& c : cases) {
    FixedTriangle f;
    MeshBody m(0.3f);
    ASSERT_EQ(m.env().collidePropWithFixedObject(0, &f.fixed, 0), 1u) << c.name;
    CollisionData* edges = m.mesh.collision;
    if (c.dropMesh) m.body().mesh = nullptr;
    if (c.dropTree) {
      Prop::freeObbTree(m.body().obbTree);
      m.body().obbTree = nullptr;
    }
    if (c.dropEdges) edges->edgeCount = 0;
    EXPECT_EQ(m.env().collidePropWithFixedObject(0, &f.fixed, 1), 0u) << c.name;
    EXPECT_EQ(m.env().contactCount, 0) << c.name;
  }
}

// Through the world: a sphere body sunk 0.05 into the top of the third of three
// ground boxes touches only that one, its contacts naming the box's tag. It sits
// on the diagonal where the top's two triangles meet, and gets the face's
// contact all the same: at its deepest point, 0.05 deep.
TEST(CollidePropWithFixedObject, WorldBodyOnTheThirdFixedObject) {
  physics_fixture::FixtureWorld world;
  EnvPhysic& env = *world.env;
  for (int k = 0; k < 3; ++k) {
    // +y is down: each box's top face lies at y = 0.
    physics_fixture::addBoxFixedObject(world, Vec3(4, 1, 4), Vec3(10.0f * k, 0.5f, 0), 0.2f, 0.3f, 8);
  }
  Prop* body = physics_fixture::sphereBody(world, 0.5f, 1.0f, 0.5f, Vec3(20.0f, -0.45f, 0.0f));
  ASSERT_TRUE(env.addProp(body));
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(env.collidePropWithFixedObject(0, &env.fixedObjects[k], 1), 0u) << k;
  }
  EXPECT_EQ(env.contactCount, 0);
  EXPECT_EQ(env.collidePropWithFixedObject(0, &env.fixedObjects[2], 0), 1u);
  EXPECT_EQ(env.contactCount, 0);
  EXPECT_EQ(env.collidePropWithFixedObject(0, &env.fixedObjects[2], 1), 1u);
  ASSERT_GT(env.contactCount, 0);
  for (int i = 0; i < env.contactCount; ++i) {
    EXPECT_EQ(env.contactKind[i], static_cast<uint32_t>(kContactTriangle));
    EXPECT_EQ(env.contactOther[i], 32768u);
    EXPECT_NEAR(env.contactNormal[i].y, -1.0f, 1e-6f);
    EXPECT_NEAR(env.contactPoint[i].x, 20.0f, 1e-5f);
    EXPECT_NEAR(env.contactPoint[i].y, 0.05f, 1e-6f);
    EXPECT_NEAR(env.contactPoint[i].z, 0.0f, 1e-5f);
    EXPECT_NEAR(env.contactDepth[i], 0.05f, 1e-6f);
  }
}

}  // namespace
}  // namespace kro
