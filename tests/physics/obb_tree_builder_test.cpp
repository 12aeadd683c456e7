#include "physics/obb_tree_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "physics/obb_node.h"
#include "physics/prop.h"

namespace kro {
namespace {

// Boxes as meshes whose triangle corners are spread evenly: every quad is
// cut along both diagonals (four triangles), so each corner counts alike and
// the corners' covariance is diagonal in the box's frame.
class BoxMesh {
 public:
  MeshObject mesh;

  // Each box: centre, half extents, and a turn about z (degrees) about its centre.
  struct Box {
    Vec3 centre;
    Vec3 half;
    float turnDegrees;
  };

  explicit BoxMesh(const std::vector<Box>& boxes) {
    const int n = static_cast<int>(boxes.size());
    mesh.allocateArrays(8 * n, 24 * n);
    static constexpr int kQuads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (int b = 0; b < n; ++b) {
      const Box& box = boxes[b];
      const float a = box.turnDegrees * 3.14159265f / 180.0f;
      for (int k = 0; k < 8; ++k) {
        const float x = (k & 1 ? 1.0f : -1.0f) * box.half.x;
        const float y = (k & 2 ? 1.0f : -1.0f) * box.half.y;
        const float z = (k & 4 ? 1.0f : -1.0f) * box.half.z;
        MeshVertex& v = mesh.vertices[8 * b + k];
        v = MeshVertex{};
        v.position = Vec3(box.centre.x + x * std::cos(a) - y * std::sin(a),
                          box.centre.y + x * std::sin(a) + y * std::cos(a), box.centre.z + z);
      }
      for (int q = 0; q < 6; ++q) {
        const uint32_t c[4] = {static_cast<uint32_t>(8 * b + kQuads[q][0]),
                               static_cast<uint32_t>(8 * b + kQuads[q][1]),
                               static_cast<uint32_t>(8 * b + kQuads[q][2]),
                               static_cast<uint32_t>(8 * b + kQuads[q][3])};
        const uint32_t tris[4][3] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}, {c[0], c[1], c[3]},
                                     {c[1], c[2], c[3]}};
        for (int t = 0; t < 4; ++t) {
          MeshFace& face = mesh.faces[24 * b + 4 * q + t];
          face = MeshFace{};
          face.setIndices(tris[t][0], tris[t][1], tris[t][2]);
        }
      }
    }
    mesh.resolveFaceVertexPointers();
  }
  ~BoxMesh() { mesh.freeMeshData(); }
  BoxMesh(const BoxMesh&) = delete;
  BoxMesh& operator=(const BoxMesh&) = delete;
};

// Frees the builder's result at the end of a test.
struct Tree {
  ObbNode* root;
  explicit Tree(ObbNode* node) : root(node) {}
  ~Tree() { Prop::freeObbTree(root); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(ObbTreeBuilder, AxisAlignedBoxKeepsTheAxesInOrder) {
  BoxMesh box({{Vec3(1, 1, 1), Vec3(1, 2, 3), 0.0f}});
  ObbTreeBuilder builder;
  const Tree tree(builder.build(&box.mesh, 0, 0, Tolerances{}.point));
  ASSERT_NE(tree.root, nullptr);
  const ObbNode& node = *tree.root;
  EXPECT_EQ(node.kind, 2);
  const Vec3 expectedAxes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(node.axes[k].x, expectedAxes[k].x);
    EXPECT_EQ(node.axes[k].y, expectedAxes[k].y);
    EXPECT_EQ(node.axes[k].z, expectedAxes[k].z);
    EXPECT_EQ(node.children[k], nullptr);
  }
  EXPECT_FLOAT_EQ(node.centre.x, 1.0f);
  EXPECT_FLOAT_EQ(node.centre.y, 1.0f);
  EXPECT_FLOAT_EQ(node.centre.z, 1.0f);
  EXPECT_FLOAT_EQ(node.halfExtents.x, 1.0f);
  EXPECT_FLOAT_EQ(node.halfExtents.y, 2.0f);
  EXPECT_FLOAT_EQ(node.halfExtents.z, 3.0f);
  EXPECT_EQ(node.negHalfExtents.x, -node.halfExtents.x);
  EXPECT_EQ(node.negHalfExtents.y, -node.halfExtents.y);
  EXPECT_EQ(node.negHalfExtents.z, -node.halfExtents.z);
}

TEST(ObbTreeBuilder, TurnedBoxFindsTheTurnedAxes) {
  BoxMesh box({{Vec3(1, 1, 1), Vec3(1, 2, 3), 30.0f}});
  ObbTreeBuilder builder;
  const Tree tree(builder.build(&box.mesh, 0, 0, Tolerances{}.point));
  ASSERT_NE(tree.root, nullptr);
  const ObbNode& node = *tree.root;
  const float c = std::cos(3.14159265f / 6.0f);
  const float s = std::sin(3.14159265f / 6.0f);
  // By half extent: 1 along the turned x axis, 2 along the turned y axis, 3 along z.
  const Vec3 byExtent[3] = {Vec3(c, s, 0), Vec3(-s, c, 0), Vec3(0, 0, 1)};
  bool seen[3] = {false, false, false};
  for (int k = 0; k < 3; ++k) {
    const float h = (k == 0 ? node.halfExtents.x : (k == 1 ? node.halfExtents.y : node.halfExtents.z));
    const int which = static_cast<int>(std::lround(h)) - 1;
    ASSERT_GE(which, 0);
    ASSERT_LE(which, 2);
    EXPECT_NEAR(h, static_cast<float>(which + 1), 1e-4f);
    EXPECT_NEAR(std::fabs(dot(node.axes[k], byExtent[which])), 1.0f, 1e-5f);
    seen[which] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  EXPECT_NEAR(node.centre.x, 1.0f, 1e-5f);
  EXPECT_NEAR(node.centre.y, 1.0f, 1e-5f);
  EXPECT_NEAR(node.centre.z, 1.0f, 1e-5f);
}

TEST(ObbTreeBuilder, NoFaceWithTheTagGivesNoBox) {
  BoxMesh box({{Vec3(0, 0, 0), Vec3(1, 1, 1), 0.0f}});
  for (int32_t f = 0; f < box.mesh.faceCount; ++f) box.mesh.faces[f].mark = 5;
  ObbTreeBuilder builder;
  EXPECT_EQ(builder.build(&box.mesh, 0, 0, Tolerances{}.point), nullptr);
  MeshObject empty;
  EXPECT_EQ(builder.build(&empty, 0, 0, Tolerances{}.point), nullptr);
  EXPECT_EQ(builder.build(nullptr, 0, 0, Tolerances{}.point), nullptr);
  // A face naming a vertex the mesh lacks is left out, not read.
  box.mesh.faces[0].mark = 0;
  box.mesh.faces[0].v[1] = 1000;
  EXPECT_EQ(builder.build(&box.mesh, 0, 0, Tolerances{}.point), nullptr);
}

TEST(ObbTreeBuilder, SplitOfFewFacesInFrontStaysALeaf) {
  // Split across z through the centroid: only the four triangles of the top
  // face lie wholly in front, fewer than eight.
  BoxMesh box({{Vec3(0, 0, 0), Vec3(1, 2, 3), 0.0f}});
  ObbTreeBuilder builder;
  const Tree tree(builder.build(&box.mesh, 0, 1, Tolerances{}.point));
  ASSERT_NE(tree.root, nullptr);
  EXPECT_EQ(tree.root->kind, 2);
  EXPECT_EQ(tree.root->children[1], nullptr);
  EXPECT_EQ(tree.root->children[2], nullptr);
  for (int32_t f = 0; f < box.mesh.faceCount; ++f) EXPECT_EQ(box.mesh.faces[f].mark, 0u);
}

TEST(ObbTreeBuilder, SplitOfTwoBoxesGivesOneChildEach) {
  BoxMesh boxes({{Vec3(-5, 0, 0), Vec3(1, 1, 1), 0.0f}, {Vec3(5, 0, 0), Vec3(1, 1, 1), 0.0f}});
  for (int32_t f = 0; f < boxes.mesh.faceCount; ++f) boxes.mesh.faces[f].mark = 7;
  ObbTreeBuilder builder;
  const Tree tree(builder.build(&boxes.mesh, 7, 1, Tolerances{}.point));
  ASSERT_NE(tree.root, nullptr);
  const ObbNode& root = *tree.root;
  EXPECT_EQ(root.kind, 1);
  EXPECT_FLOAT_EQ(root.halfExtents.x, 6.0f);
  EXPECT_EQ(root.children[0], nullptr);
  ASSERT_NE(root.children[1], nullptr);
  ASSERT_NE(root.children[2], nullptr);
  // The axis found first may point either way; the children lie on both sides.
  const float sign = root.axes[0].x > 0.0f ? 1.0f : -1.0f;
  EXPECT_NEAR(root.children[1]->centre.x, -5.0f * sign, 1e-5f);
  EXPECT_NEAR(root.children[2]->centre.x, 5.0f * sign, 1e-5f);
  for (const ObbNode* child : {root.children[1], root.children[2]}) {
    EXPECT_EQ(child->kind, 2);
    EXPECT_NEAR(child->halfExtents.x, 1.0f, 1e-5f);
  }
  for (int32_t f = 0; f < boxes.mesh.faceCount; ++f) EXPECT_EQ(boxes.mesh.faces[f].mark, 7u);
}

TEST(ObbTreeBuilder, PrincipalAxesOfEqualDiagonalEntriesStayUnturned) {
  // The largest off-diagonal entry sits between two equal diagonal entries:
  // no rotation is made, all 500 passes run and the identity comes back.
  Matrix4 a{};
  a.setIdentity();
  a.m[0][0] = 2.0f;
  a.m[1][1] = 2.0f;
  a.m[2][2] = 3.0f;
  a.m[0][1] = 1.0f;
  a.m[1][0] = 1.0f;
  const Matrix4 v = ObbTreeBuilder::principalAxes(a, Tolerances{}.point);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(v.m[r][c], r == c ? 1.0f : 0.0f);
  }
}

TEST(ObbTreeBuilder, PrincipalAxesAreEigenvectors) {
  Matrix4 a{};
  a.setIdentity();
  const float entries[3][3] = {{4, 1, 0.5f}, {1, 3, 0.25f}, {0.5f, 0.25f, 1}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) a.m[r][c] = entries[r][c];
  }
  const Matrix4 v = ObbTreeBuilder::principalAxes(a, Tolerances{}.point);
  for (int k = 0; k < 3; ++k) {
    const Vec3 e(v.m[k][0], v.m[k][1], v.m[k][2]);
    EXPECT_NEAR(e.length(), 1.0, 1e-5);
    // A e is parallel to e: its part across e vanishes, to within what the
    // stop rule leaves off the diagonal (squares summing below 1e-8).
    const Vec3 ae(dot(Vec3(entries[0][0], entries[0][1], entries[0][2]), e),
                  dot(Vec3(entries[1][0], entries[1][1], entries[1][2]), e),
                  dot(Vec3(entries[2][0], entries[2][1], entries[2][2]), e));
    const float lambda = dot(ae, e);
    EXPECT_NEAR(ae.x - lambda * e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ae.y - lambda * e.y, 0.0f, 1e-3f);
    EXPECT_NEAR(ae.z - lambda * e.z, 0.0f, 1e-3f);
  }
}

}  // namespace
}  // namespace kro
