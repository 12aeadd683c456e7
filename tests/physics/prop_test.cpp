/*
 * Checks a Prop on its own, without a world: its starting values, the matrices it builds from
 * position and orientation, what its destructor releases, and how mass properties follow from the
 * shape. Shape and dimensions go in first, then computeMassProperties turns them into an inertia,
 * its inverse and, for some shapes, a new bounding radius. The set-up calls only choose the shape
 * and its flags, and resetMotion clears movement without touching place or mass. Several tests
 * first fill fields with wrong values, so that a call which forgets to write one is caught.
 */
#include "physics/prop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "geometry/mesh/face_grid.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/obb_node.h"
#include "physics/sphere_tree.h"

namespace kro {
namespace {

// Compares exactly, with no tolerance, so it suits matrices that were set to the identity or built
// from an unrotated quaternion, not ones carrying rounding error.
bool isIdentity(const Matrix4& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    }
  }
  return true;
}

TEST(Prop, ConstructorValues) {
  Prop prop;
  // Identity rather than zero matters for a body without a shape: computeMassProperties keeps its
  // inertia and inverts the diagonal, which needs non-zero entries.
  EXPECT_TRUE(isIdentity(prop.inertia));
  EXPECT_TRUE(isIdentity(prop.inverseInertia));
  EXPECT_TRUE(isIdentity(prop.worldInverseInertia));
  EXPECT_TRUE(isIdentity(prop.worldInertia));
  EXPECT_TRUE(isIdentity(prop.world));
  EXPECT_TRUE(isIdentity(prop.rotation));
  EXPECT_EQ(prop.shapeType, static_cast<uint32_t>(kShapeNone));
  EXPECT_EQ(prop.obbTree, nullptr);
  EXPECT_EQ(prop.sphereTree, nullptr);
  EXPECT_EQ(prop.faceGrid, nullptr);
  EXPECT_EQ(prop.mesh, nullptr);
  EXPECT_EQ(prop.restingParent, nullptr);
  EXPECT_FLOAT_EQ(prop.friction, 0.3f);
  EXPECT_EQ(prop.collidesWithWorld, 1);
  EXPECT_EQ(prop.obbDepthCorrection, 1);
  EXPECT_EQ(prop.keepForce, 0);
  EXPECT_EQ(prop.slot, 0);
  EXPECT_EQ(prop.restCounter, 0);
  EXPECT_EQ(prop.damping, 0.0f);
  EXPECT_EQ(prop.appliedForce.y, 0.0f);
  EXPECT_EQ(prop.mass, 0.0f);  // set-up writes it; it starts at zero
}

TEST(Prop, WorldMatrixOfATranslatedBody) {
  Prop prop;
  prop.position.set(1, 2, 3);
  prop.orientation = Quaternion(1, 0, 0, 0);
  Matrix4 out{};
  Matrix4& result = prop.worldMatrix(out);
  EXPECT_EQ(&result, &out);
  EXPECT_FLOAT_EQ(out.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(out.m[3][1], 2.0f);
  EXPECT_FLOAT_EQ(out.m[3][2], 3.0f);
  // The translation sits in row 3. Once it is cleared, the rest must be an exact identity, which
  // also checks the fourth column.
  out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
  EXPECT_TRUE(isIdentity(out));
}

TEST(Prop, RotationMatrixMatchesQuaternion) {
  Prop prop;
  prop.position.set(5, 5, 5);
  // For 90 degrees the quaternion holds the cosine and sine of 45 degrees, both sqrt(0.5).
  const float h = std::sqrt(0.5f);
  prop.orientation = Quaternion(h, 0, 0, h);  // 90 degrees about z
  Matrix4 rotation{};
  prop.rotationMatrix(rotation);
  Matrix4 expected{};
  expected.setIdentity();
  expected.rotateQuaternion(h, 0, 0, h);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rotation.m[r][c], expected.m[r][c]);
  }
  // The position is (5, 5, 5), so a zero here shows that rotationMatrix leaves the translation
  // out.
  EXPECT_EQ(rotation.m[3][0], 0.0f);
  Matrix4 world{};
  prop.worldMatrix(world);
  // For this turn the element has magnitude 1 and would change sign if the matrix were transposed,
  // so it shows that both methods use the same convention.
  EXPECT_EQ(world.m[0][1], expected.m[0][1]);
  EXPECT_FLOAT_EQ(world.m[3][2], 5.0f);
}

TEST(Prop, DestructorFreesTreesAndGrid) {
  // AddressSanitizer reports any leak or double free here.
  SphereTree sphereTree{3, static_cast<SphereTreeNode*>(std::calloc(3, sizeof(SphereTreeNode)))};
  {
    Prop prop;
    // Uneven on purpose: child 0 is empty and child 2 has a child of its own, so freeing must skip
    // null links and descend more than one level.
    ObbNode* root = new ObbNode{};
    root->kind = 1;
    root->children[1] = new ObbNode{};
    root->children[2] = new ObbNode{};
    root->children[2]->children[1] = new ObbNode{};
    prop.obbTree = root;
    // The SphereTree lives on the stack, so the destructor may release its node array but must not
    // delete the object. That is why its fields can still be read after the scope ends.
    prop.sphereTree = &sphereTree;
    prop.faceGrid = new FaceGrid{};
  }
  EXPECT_EQ(sphereTree.nodeCount, 0u);
  EXPECT_EQ(sphereTree.nodes, nullptr);
  Prop empty;  // owns nothing: its destructor does nothing
}

// Makes a single-node tree on the heap. The Prop that receives it as obbTree takes ownership and
// frees it in its destructor.
ObbNode* rootBox(const Vec3& halfExtents) {
  ObbNode* node = new ObbNode{};
  node->kind = 2;
  node->halfExtents = halfExtents;
  return node;
}

// Solid sphere: 0.4 * 2 * 0.5^2 = 0.2. Box with half extents (1, 2, 3): 12 / 3 * (4 + 9) = 52
// about x, then 40 and 20. The capsule is measured as a cylinder along z: 4 * 1 / 2 = 2 about z
// and 4 * (3 + 9) / 12 = 4 across it.
TEST(Prop, MassPropertiesByShape) {
  struct Case {
    const char* name;
    uint32_t shape;
    float mass;
    float radius;           // boundingRadius before
    Vec3 rootHalfExtents;   // (0, 0, 0): no tree
    Vec3 boxHalfExtents;
    float capsuleLength;
    uint8_t meshSphereInertia;
    Vec3 inertia;           // expected diagonal
    float radiusAfter;
  };
  // Centre-to-corner distance of the (1, 2, 3) box, sqrt(1 + 4 + 9). Box, box tree and mesh
  // replace the radius of 9 with it; a sphere tree takes its inertia from the root box but keeps
  // its own radius.
  const float root14 = std::sqrt(14.0f);
  const Case kCases[] = {
      {"sphere", kShapeSphere, 2.0f, 0.5f, {}, {}, 0, 0, {0.2f, 0.2f, 0.2f}, 0.5f},
      {"box", kShapeBox, 12.0f, 9.0f, {}, {1, 2, 3}, 0, 0, {52, 40, 20}, root14},
      {"box tree", kShapeObbTree, 12.0f, 9.0f, {1, 2, 3}, {}, 0, 0, {52, 40, 20}, root14},
      {"sphere tree", kShapeSphereTree, 12.0f, 9.0f, {1, 2, 3}, {}, 0, 0, {52, 40, 20}, 9.0f},
      {"capsule", kShapeCapsule, 4.0f, 1.0f, {}, {}, 3.0f, 0, {4, 4, 2}, 1.0f},
      {"mesh", kShapeMesh, 12.0f, 9.0f, {1, 2, 3}, {}, 0, 0, {52, 40, 20}, root14},
      {"mesh as sphere", kShapeMesh, 2.0f, 0.5f, {1, 2, 3}, {}, 0, 1, {0.2f, 0.2f, 0.2f}, 0.5f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Prop prop;
    prop.shapeType = c.shape;
    prop.mass = c.mass;
    prop.boundingRadius = c.radius;
    prop.halfExtents = c.boxHalfExtents;
    prop.capsuleLength = c.capsuleLength;
    // When set, a mesh uses the sphere formula on boundingRadius and ignores its root box, so the
    // radius stays at 0.5.
    prop.meshSphereInertia = c.meshSphereInertia;
    // A positive x stands for "has a tree", so a case that wants one needs x above zero.
    if (c.rootHalfExtents.x > 0.0f) prop.obbTree = rootBox(c.rootHalfExtents);
    prop.inertia.m[0][1] = 7.0f;  // rebuilt from the identity
    prop.computeMassProperties();
    EXPECT_FLOAT_EQ(prop.inertia.m[0][0], c.inertia.x);
    EXPECT_FLOAT_EQ(prop.inertia.m[1][1], c.inertia.y);
    EXPECT_FLOAT_EQ(prop.inertia.m[2][2], c.inertia.z);
    EXPECT_EQ(prop.inertia.m[0][1], 0.0f);
    EXPECT_EQ(prop.inertia.m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(prop.inverseInertia.m[0][0], 1.0f / c.inertia.x);
    EXPECT_FLOAT_EQ(prop.inverseInertia.m[1][1], 1.0f / c.inertia.y);
    EXPECT_FLOAT_EQ(prop.inverseInertia.m[2][2], 1.0f / c.inertia.z);
    EXPECT_FLOAT_EQ(prop.boundingRadius, c.radiusAfter);
  }
}

TEST(Prop, MassPropertiesWithoutAShapeOrTreeKeepTheInertia) {
  // Shape 0 keeps the inertia and rebuilds the inverse from it; a box-tree
  // shape without a tree has no box to measure and does the same.
  for (const uint32_t shape : {uint32_t{kShapeNone}, uint32_t{kShapeObbTree}, 9u}) {
    SCOPED_TRACE(shape);
    Prop prop;
    prop.shapeType = shape;
    prop.mass = 3.0f;
    prop.boundingRadius = 2.5f;
    // Unequal diagonal entries 2, 1 and 4 must invert to 0.5, 1 and 0.25, so a swapped axis would
    // show.
    prop.inertia.m[0][0] = 2.0f;
    prop.inertia.m[2][2] = 4.0f;
    prop.computeMassProperties();
    EXPECT_EQ(prop.inertia.m[0][0], 2.0f);
    EXPECT_EQ(prop.inertia.m[1][1], 1.0f);
    EXPECT_EQ(prop.inverseInertia.m[0][0], 0.5f);
    EXPECT_EQ(prop.inverseInertia.m[1][1], 1.0f);
    EXPECT_EQ(prop.inverseInertia.m[2][2], 0.25f);
    EXPECT_EQ(prop.boundingRadius, 2.5f);
  }
}

TEST(Prop, ShapeSetUps) {
  struct Case {
    void (Prop::*setUp)();
    uint32_t shape;
    uint8_t exact;
    bool keepsMesh;
  };
  const Case kCases[] = {
      {&Prop::setShapeObbTree, kShapeObbTree, 0, false},
      {&Prop::setShapeMesh, kShapeMesh, 0, true},
      {&Prop::setShapeMeshExact, kShapeMesh, 1, true},
      {&Prop::setShapeSphere, kShapeSphere, 0, false},
  };
  // A stack object that two of the cases leave attached when their Prop is destroyed: a Prop
  // refers to its mesh but does not own it.
  MeshObject meshRecord;
  MeshObject* const mesh = &meshRecord;
  for (const Case& c : kCases) {
    Prop prop;
    // Starts at the opposite of the expected flag, so the set-up has to write it even when the
    // answer is 0.
    prop.exactMesh = 1 - c.exact;
    prop.meshSphereInertia = 1;
    prop.mesh = mesh;
    prop.boundingRadius = 1.5f;
    (prop.*c.setUp)();
    EXPECT_EQ(prop.shapeType, c.shape);
    EXPECT_EQ(prop.exactMesh, c.exact);
    // The box-tree and sphere set-ups drop the mesh pointer; the two mesh set-ups keep it, so a
    // mesh may be attached before they are called.
    EXPECT_EQ(prop.mesh, c.keepsMesh ? mesh : nullptr);
    if (c.shape == kShapeMesh) {
      // Cleared so that a later computeMassProperties measures the root box; a caller who wants
      // sphere inertia must set the flag after the set-up.
      EXPECT_EQ(prop.meshSphereInertia, 0);
    }
    EXPECT_EQ(prop.boundingRadius, 1.5f);  // shape data untouched
  }
  Prop prop;
  prop.setMass(2.5f);
  prop.setRestitution(0.25f);
  prop.setRadius(0.75f);
  EXPECT_EQ(prop.mass, 2.5f);
  EXPECT_EQ(prop.restitution, 0.25f);
  EXPECT_EQ(prop.boundingRadius, 0.75f);
}

// Gives every field a value that differs from its reset state, so both the cleared and the kept
// ones are really tested.
TEST(Prop, ResetMotionKeepsPlaceAndAppliedForce) {
  Prop prop;
  prop.position.set(1, 2, 3);
  prop.appliedForce.set(0, 9, 0);
  prop.mass = 4.0f;
  prop.isStatic = 1;
  prop.velocity.set(1, 1, 1);
  prop.angularVelocity.set(2, 2, 2);
  prop.force.set(3, 3, 3);
  prop.torque.set(4, 4, 4);
  prop.dampingAxis.set(0, 1, 0);
  prop.orientation = Quaternion(0, 1, 0, 0);
  prop.previousOrientation = Quaternion(0, 0, 1, 0);
  prop.integratedOrientation = Quaternion(0, 0, 0, 1);
  prop.resetMotion();
  for (const Vec3* v : {&prop.velocity, &prop.angularVelocity, &prop.force, &prop.torque,
                        &prop.dampingAxis}) {
    EXPECT_EQ(v->x, 0.0f);
    EXPECT_EQ(v->y, 0.0f);
    EXPECT_EQ(v->z, 0.0f);
  }
  // Orientations go back to the unit quaternion (1, 0, 0, 0), not to zero, which would describe no
  // rotation at all.
  for (const Quaternion* q :
       {&prop.orientation, &prop.previousOrientation, &prop.integratedOrientation}) {
    EXPECT_EQ(q->w, 1.0f);
    EXPECT_EQ(q->x, 0.0f);
    EXPECT_EQ(q->y, 0.0f);
    EXPECT_EQ(q->z, 0.0f);
  }
  EXPECT_EQ(prop.position.z, 3.0f);
  // appliedForce survives while force is cleared, so a constant push set by the caller need not be
  // set again after a reset.
  EXPECT_EQ(prop.appliedForce.y, 9.0f);
  EXPECT_EQ(prop.mass, 4.0f);
  EXPECT_EQ(prop.isStatic, 1);
}

// The second call finds a null node array and must not free it again. A tree cleared by hand can
// therefore still be attached to a Prop whose destructor clears it.
TEST(SphereTree, ClearTwice) {
  SphereTree tree{1, static_cast<SphereTreeNode*>(std::calloc(1, sizeof(SphereTreeNode)))};
  tree.clear();
  tree.clear();
  EXPECT_EQ(tree.nodes, nullptr);
}

}  // namespace
}  // namespace kro
