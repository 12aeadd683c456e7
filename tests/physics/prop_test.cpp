#include "physics/prop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "geometry/face_grid.h"
#include "physics/obb_node.h"
#include "physics/sphere_tree.h"

namespace kro {
namespace {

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
  out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
  EXPECT_TRUE(isIdentity(out));
}

TEST(Prop, RotationMatrixMatchesQuaternion) {
  Prop prop;
  prop.position.set(5, 5, 5);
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
  EXPECT_EQ(rotation.m[3][0], 0.0f);
  Matrix4 world{};
  prop.worldMatrix(world);
  EXPECT_EQ(world.m[0][1], expected.m[0][1]);
  EXPECT_FLOAT_EQ(world.m[3][2], 5.0f);
}

TEST(Prop, DestructorFreesTreesAndGrid) {
  // AddressSanitizer reports any leak or double free here.
  SphereTree sphereTree{3, static_cast<SphereTreeNode*>(std::calloc(3, sizeof(SphereTreeNode)))};
  {
    Prop prop;
    ObbNode* root = new ObbNode{};
    root->kind = 1;
    root->children[1] = new ObbNode{};
    root->children[2] = new ObbNode{};
    root->children[2]->children[1] = new ObbNode{};
    prop.obbTree = root;
    prop.sphereTree = &sphereTree;
    prop.faceGrid = new FaceGrid{};
  }
  EXPECT_EQ(sphereTree.nodeCount, 0u);
  EXPECT_EQ(sphereTree.nodes, nullptr);
  Prop empty;  // owns nothing: its destructor does nothing
}

TEST(SphereTree, ClearTwice) {
  SphereTree tree{1, static_cast<SphereTreeNode*>(std::calloc(1, sizeof(SphereTreeNode)))};
  tree.clear();
  tree.clear();
  EXPECT_EQ(tree.nodes, nullptr);
}

}  // namespace
}  // namespace kro
