#include "geometry/bsp/face_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "tests/geometry/bsp/face_tree_depth.h"
#include "tests/geometry/mesh_fixtures.h"

namespace kro {
namespace {

Matrix4 identity() {
  Matrix4 m{};
  m.setIdentity();
  return m;
}

std::vector<int32_t> toVector(const LinkedList<int32_t>* list) {
  std::vector<int32_t> out;
  for (const LinkedListNode<int32_t>* at = list->head; at != nullptr; at = at->next) out.push_back(at->payload);
  return out;
}

std::vector<int32_t> keysOf(const LinkedList<DrawCell*>* list) {
  std::vector<int32_t> out;
  for (const LinkedListNode<DrawCell*>* at = list->head; at != nullptr; at = at->next) out.push_back(at->payload->key);
  return out;
}

// A floor of rows x columns unit squares (two triangles each) in the plane
// y = 0, each square on its own four vertices.
void buildFloor(MeshObject& mesh, int rows, int columns) {
  const int quads = rows * columns;
  mesh.allocateArrays(4 * quads, 2 * quads);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int q = r * columns + c;
      const float x = static_cast<float>(c);
      const float z = static_cast<float>(r);
      const Vec3 corners[4] = {{x, 0, z}, {x + 1, 0, z}, {x + 1, 0, z + 1}, {x, 0, z + 1}};
      for (int k = 0; k < 4; ++k) {
        mesh.vertices[4 * q + k] = MeshVertex{};
        mesh.vertices[4 * q + k].position = corners[k];
      }
      mesh.faces[2 * q] = MeshFace{};
      mesh.faces[2 * q + 1] = MeshFace{};
      const uint32_t first = static_cast<uint32_t>(4 * q);
      mesh.faces[2 * q].setIndices(first, first + 1, first + 2);
      mesh.faces[2 * q + 1].setIndices(first, first + 2, first + 3);
    }
  }
  mesh.resolveFaceVertexPointers();
}

void collectLeaves(FaceTreeNode* node, std::vector<FaceTreeNode*>& leaves) {
  if (node == nullptr) return;
  if (node->kind == kFaceTreeLeaf) {
    leaves.push_back(node);
    return;
  }
  collectLeaves(node->front, leaves);
  collectLeaves(node->back, leaves);
}

// Releases the tree at the end of a test.
struct OwnedTree {
  FaceTree tree;
  ~OwnedTree() { tree.destroy(); }
};

// A cell with its face list, an outline of `outlineLength` vertices and one
// light volume per light number in lights, each with a small tree.
DrawCell* newCell(int32_t key, int outlineLength, std::initializer_list<int32_t> lights) {
  auto* const cell = new DrawCell;
  cell->key = key;
  cell->faces.append(key);
  cell->outlines = new LinkedList<CellOutline>;
  cell->outlines->append();
  cell->outlines->tail->payload.vertices = new LinkedList<int32_t>;
  for (int i = 0; i < outlineLength; ++i) cell->outlines->tail->payload.vertices->append(i);
  for (const int32_t light : lights) {
    cell->clips.append(light);
    SolidBsp& volume = cell->clips.tail->payload;
    auto* const empty = new SolidNode{nullptr, nullptr, {0, 0, 0, 0}, kSolidNodeEmpty};
    auto* const solid = new SolidNode{nullptr, nullptr, {0, 0, 0, 0}, kSolidNodeSolid};
    volume.root = new SolidNode{empty, solid, {1, 0, 0, 0}, kSolidNodeSplit};
    volume.planes.append(PlaneD(1, 0, 0, 0));
  }
  return cell;
}

// Hangs cell on the leaf, after the cells already there.
void hang(FaceTreeNode* leaf, DrawCell* cell) {
  DrawCell** at = &leaf->drawCells;
  while (*at != nullptr) at = &(*at)->next;
  *at = cell;
}

// Two faces, x in 0..1 and x in 3..4: the root splits at x = 2, face 0 goes
// back, face 1 front.
void buildTwoApart(MeshObject& mesh) {
  buildMesh(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
}

TEST(FaceTree, DepthZeroGivesOneLeafOfEveryFace) {
  OwnedMesh m;
  buildFloor(m.mesh, 3, 3);
  OwnedTree t;
  t.tree.build(0, m.mesh);
  ASSERT_NE(t.tree.root, nullptr);
  EXPECT_EQ(t.tree.root->kind, kFaceTreeLeaf);
  std::vector<int32_t> all(18);
  for (int32_t f = 0; f < 18; ++f) all[f] = f;
  EXPECT_EQ(toVector(t.tree.root->faceList), all);
}

TEST(FaceTree, EmptyMeshHasNoRootAndEmptyAnswers) {
  OwnedMesh m;
  OwnedTree t;
  t.tree.build(8, m.mesh);
  EXPECT_EQ(t.tree.root, nullptr);
  EXPECT_EQ(t.tree.querySphere(0, 0, 0, 100, identity())->count, 0);
  const float points[15] = {};
  EXPECT_EQ(t.tree.queryPyramid(points, identity())->count, 0);
}

TEST(FaceTree, FlatFloorIsNeverSplitOnY) {
  OwnedMesh m;
  buildFloor(m.mesh, 8, 8);
  struct Case {
    int32_t depth;
    int levels;  // split levels below the root
  };
  // Depth counts every level, the skipped y levels too: x, (y), z, x, (y), z ...
  const Case kCases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.depth);
    OwnedTree t;
    t.tree.build(c.depth, m.mesh);
    EXPECT_EQ(depthOf(t.tree.root), c.levels);
    std::vector<const FaceTreeNode*> pending{t.tree.root};
    while (!pending.empty()) {
      const FaceTreeNode* node = pending.back();
      pending.pop_back();
      if (node->kind != kFaceTreeSplit) continue;
      EXPECT_EQ(node->normal.y, 0.0f);
      pending.push_back(node->front);
      pending.push_back(node->back);
    }
  }
  OwnedTree t;
  t.tree.build(3, m.mesh);
  // Root on x at the mean x = 4, its children on z.
  expectVec(t.tree.root->normal, 1, 0, 0);
  EXPECT_FLOAT_EQ(t.tree.root->point.x, 4.0f);
  expectVec(t.tree.root->front->normal, 0, 0, 1);
  expectVec(t.tree.root->back->normal, 0, 0, 1);
}

TEST(FaceTree, StraddlingFaceSitsInBothChildrenAndIsReturnedOnce) {
  OwnedMesh m;
  // Face 1 spans x = 0..4 across the split at the mean x.
  buildMesh(m.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 0, 1}, {4, 1, 1}, {3, 0, 0}, {4, 0, 0},
                     {4, 1, 0}},
            {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
  OwnedTree t;
  t.tree.build(1, m.mesh);
  ASSERT_EQ(t.tree.root->kind, kFaceTreeSplit);
  EXPECT_EQ(toVector(t.tree.root->front->faceList), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(toVector(t.tree.root->back->faceList), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(toVector(t.tree.querySphere(2, 0, 0, 10, identity())), (std::vector<int32_t>{1, 2, 0}));
}

TEST(FaceTree, EveryFaceAcrossThePlaneSkipsTheAxis) {
  OwnedMesh m;
  // Both faces span the mean x; along y they are apart.
  buildMesh(m.mesh, {{0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {0, 5, 0}, {4, 5, 0}, {2, 6, 0}}, {{0, 1, 2}, {3, 4, 5}});
  OwnedTree t;
  t.tree.build(2, m.mesh);
  ASSERT_EQ(t.tree.root->kind, kFaceTreeSplit);
  expectVec(t.tree.root->normal, 0, 1, 0);
  EXPECT_EQ(toVector(t.tree.root->front->faceList), (std::vector<int32_t>{1}));
  EXPECT_EQ(toVector(t.tree.root->back->faceList), (std::vector<int32_t>{0}));
}

TEST(FaceTree, SphereSlabTests) {
  struct Case {
    const char* what;
    Vec3 centre;
    float radius;
    std::vector<int32_t> faces;
  };
  const Case kCases[] = {
      // dist = -1 from the plane x = 2: tangent, both sides, front first.
      {"tangent from behind", {1, 0, 0}, 1.0f, {1, 0}},
      {"tangent from in front", {3, 0, 0}, 1.0f, {1, 0}},
      {"short of the plane", {1, 0, 0}, 0.99f, {0}},
      {"in front only", {3.5f, 0, 0}, 1.0f, {1}},
      {"NaN centre", {NAN, 0, 0}, 1.0f, {}},
  };
  OwnedMesh m;
  buildTwoApart(m.mesh);
  OwnedTree t;
  t.tree.build(8, m.mesh);
  ASSERT_EQ(t.tree.root->kind, kFaceTreeSplit);
  EXPECT_FLOAT_EQ(t.tree.root->point.x, 2.0f);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(toVector(t.tree.querySphere(c.centre.x, c.centre.y, c.centre.z, c.radius, identity())), c.faces);
  }
}

TEST(FaceTree, SphereIsPlacedByTheMatrix) {
  OwnedMesh m;
  buildTwoApart(m.mesh);
  OwnedTree t;
  t.tree.build(8, m.mesh);
  // The mesh moved by 10 along x: the local plane x = 2 is at x = 12.
  Matrix4 moved = identity();
  moved.translate(10, 0, 0);
  EXPECT_EQ(toVector(t.tree.querySphere(13.5f, 0, 0, 1, moved)), (std::vector<int32_t>{1}));
  EXPECT_EQ(toVector(t.tree.querySphere(3.5f, 0, 0, 1, moved)), (std::vector<int32_t>{0}));
  // Turned half round about y: local +x points to world -x.
  Matrix4 turned = identity();
  turned.rotateEulerDegrees(0, 180, 0);
  EXPECT_EQ(toVector(t.tree.querySphere(-3.5f, 0, 0, 1, turned)), (std::vector<int32_t>{1}));
}

TEST(FaceTree, TwoQueriesGiveSeparateLists) {
  OwnedMesh m;
  buildTwoApart(m.mesh);
  OwnedTree t;
  t.tree.build(8, m.mesh);
  const std::vector<int32_t> first = toVector(t.tree.querySphere(3.5f, 0, 0, 1, identity()));
  const LinkedList<int32_t>* second = t.tree.querySphere(0.5f, 0, 0, 1, identity());
  EXPECT_EQ(first, (std::vector<int32_t>{1}));
  EXPECT_EQ(toVector(second), (std::vector<int32_t>{0}));
  EXPECT_EQ(t.tree.sphereResult, second);
  // A face listed by the query before is listed again by the next.
  EXPECT_EQ(toVector(t.tree.querySphere(0.5f, 0, 0, 1, identity())), (std::vector<int32_t>{0}));
}

TEST(FaceTree, QueryNumbersWrapAround) {
  OwnedMesh m;
  buildTwoApart(m.mesh);
  OwnedTree t;
  t.tree.build(8, m.mesh);
  t.tree.querySphere(2, 0, 0, 10, identity());
  t.tree.sphereQueryNumber = 0xFFFFFFFFu;
  EXPECT_EQ(toVector(t.tree.querySphere(2, 0, 0, 10, identity())), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(toVector(t.tree.querySphere(2, 0, 0, 10, identity())), (std::vector<int32_t>{1, 0}));
}

// The sphere query as it is defined: the leaves in slab order, each face
// appended unless the list holds it already.
void sphereReference(const FaceTreeNode* node, const Vec3& c, float r, std::vector<int32_t>& out) {
  if (node == nullptr) return;
  if (node->kind == kFaceTreeLeaf) {
    for (const int32_t f : toVector(node->faceList)) {
      if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return;
  }
  const Vec3 d = c.minus(node->point.x, node->point.y, node->point.z);
  const float dist = node->normal.x * d.x + node->normal.y * d.y + node->normal.z * d.z;
  if (absFloat(dist) <= r) {
    sphereReference(node->front, c, r, out);
    sphereReference(node->back, c, r, out);
  } else if (dist > r) {
    sphereReference(node->front, c, r, out);
  } else if (dist < -r) {
    sphereReference(node->back, c, r, out);
  }
}

// Both sphere queries, the list and the one into a vector the caller keeps
// (emptied by each query), against the linear search.
TEST(FaceTree, SphereQueryEqualsTheLinearSearch) {
  std::mt19937 random(106);
  std::vector<int32_t> kept = {-1, -1};  // what an earlier query left
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    OwnedMesh m;
    const int faces = 1 + static_cast<int>(random() % 60);
    m.mesh.allocateArrays(3 * faces, faces);
    for (int i = 0; i < 3 * faces; ++i) {
      m.mesh.vertices[i] = MeshVertex{};
      m.mesh.vertices[i].position.set(static_cast<float>(random() % 9), static_cast<float>(random() % 9),
                                      static_cast<float>(random() % 9));
    }
    for (int f = 0; f < faces; ++f) {
      m.mesh.faces[f] = MeshFace{};
      m.mesh.faces[f].setIndices(3 * f, 3 * f + 1, 3 * f + 2);
    }
    m.mesh.resolveFaceVertexPointers();
    OwnedTree t;
    t.tree.build(1 + static_cast<int>(random() % 8), m.mesh);
    for (int q = 0; q < 10; ++q) {
      const Vec3 c(static_cast<float>(random() % 9), static_cast<float>(random() % 9),
                   static_cast<float>(random() % 9));
      const float r = static_cast<float>(random() % 4);
      std::vector<int32_t> expected;
      sphereReference(t.tree.root, c, r, expected);
      const LinkedList<int32_t>* list = t.tree.querySphere(c.x, c.y, c.z, r, identity());
      EXPECT_EQ(toVector(list), expected);
      t.tree.querySphereInto(c.x, c.y, c.z, r, identity(), kept);
      EXPECT_EQ(kept, expected);
      EXPECT_EQ(t.tree.sphereResult, list);  // the list query's result stays
    }
  }
}

TEST(FaceTree, PyramidCases) {
  struct Case {
    const char* what;
    float points[15];
    std::vector<int32_t> keys;
  };
  const Case kCases[] = {
      // All five on the split plane x = 2: back only.
      {"lying on the plane", {2, 0, 0, 2, 1, 1, 2, -1, 1, 2, 1, -1, 2, -1, -1}, {10, 11}},
      {"in front", {3, 0, 0, 5, 1, 1, 5, -1, 1, 5, 1, -1, 5, -1, -1}, {20, 10}},
      // Across the plane: the apex's side first.
      {"across, apex in front", {3, 0, 0, 0, 1, 1, 0, -1, 1, 0, 1, -1, 0, -1, -1}, {20, 10, 11}},
      {"across, apex behind", {1, 0, 0, 5, 1, 1, 5, -1, 1, 5, 1, -1, 5, -1, -1}, {10, 11, 20}},
      {"apex on the plane, corners behind", {2, 0, 0, 0, 1, 1, 0, -1, 1, 0, 1, -1, 0, -1, -1}, {10, 11}},
  };
  OwnedMesh m;
  buildTwoApart(m.mesh);
  OwnedTree t;
  t.tree.build(8, m.mesh);
  ASSERT_EQ(t.tree.root->kind, kFaceTreeSplit);
  // Back leaf: keys 10, 11; front leaf: 20 and a second cell with key 10,
  // which a query that met the back leaf first skips.
  hang(t.tree.root->back, newCell(10, 3, {}));
  hang(t.tree.root->back, newCell(11, 3, {}));
  hang(t.tree.root->front, newCell(20, 3, {}));
  hang(t.tree.root->front, newCell(10, 3, {}));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keysOf(t.tree.queryPyramid(c.points, identity())), c.keys);
  }
}

TEST(FaceTree, ClearCellsRecursiveEmptiesEveryClipList) {
  OwnedMesh m;
  buildFloor(m.mesh, 4, 4);
  OwnedTree t;
  t.tree.build(4, m.mesh);
  std::vector<FaceTreeNode*> leaves;
  collectLeaves(t.tree.root, leaves);
  ASSERT_GT(leaves.size(), 2u);
  int32_t key = 0;
  for (FaceTreeNode* leaf : leaves) {
    hang(leaf, newCell(key++, 4, {0, 3}));
    hang(leaf, newCell(key++, 2, {1}));
  }
  FaceTree::clearCellsRecursive(t.tree.root);
  for (FaceTreeNode* leaf : leaves) {
    int cells = 0;
    for (DrawCell* cell = leaf->drawCells; cell != nullptr; cell = cell->next) {
      ++cells;
      EXPECT_EQ(cell->clips.count, 0);
      EXPECT_EQ(cell->clips.head, nullptr);
      // The cells themselves stay whole.
      EXPECT_EQ(cell->faces.count, 1);
      EXPECT_EQ(cell->outlines->count, 1);
    }
    EXPECT_EQ(cells, 2);
  }
}

// LeakSanitizer checks that destroy releases the nodes, the face lists, the
// cells on the leaves and in the tree-wide list, their outlines and the light
// volumes with their trees.
TEST(FaceTree, DestroyReleasesEverything) {
  OwnedMesh m;
  buildFloor(m.mesh, 4, 4);
  FaceTree tree;
  tree.build(5, m.mesh);
  std::vector<FaceTreeNode*> leaves;
  collectLeaves(tree.root, leaves);
  int32_t key = 0;
  for (FaceTreeNode* leaf : leaves) {
    hang(leaf, newCell(key++, 5, {0, 1, 2}));
    hang(leaf, newCell(key++, 0, {}));
  }
  tree.cellList = newCell(100, 3, {4});
  tree.cellList->next = newCell(101, 3, {5});
  const float points[15] = {2.3f, -5, 2.3f, -10, 10, -10, 10, 10, -10, 10, 10, 10, -10, 10, 10};
  EXPECT_EQ(tree.queryPyramid(points, identity())->count, key);
  EXPECT_EQ(tree.querySphere(2, 0, 2, 1, identity())->count > 0, true);
  tree.destroy();
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_EQ(tree.sphereResult, nullptr);
  EXPECT_EQ(tree.cellList, nullptr);
  EXPECT_EQ(tree.pyramidResult, nullptr);
  EXPECT_EQ(tree.faceStamps, nullptr);
  // A destroyed tree is empty and answers like one.
  EXPECT_EQ(tree.querySphere(2, 0, 2, 1, identity())->count, 0);
  tree.destroy();
}

TEST(FaceTree, DestroyCellReleasesItsContents) {
  DrawCell* const cell = newCell(3, 4, {0, 7});
  FaceTree::destroyCellAlias(cell);
  EXPECT_EQ(cell->faces.count, 0);
  EXPECT_EQ(cell->outlines, nullptr);
  EXPECT_EQ(cell->clips.count, 0);
  delete cell;
}

TEST(FaceTree, RebuildReleasesTheOldTree) {
  OwnedMesh m;
  buildFloor(m.mesh, 3, 3);
  OwnedTree t;
  t.tree.build(4, m.mesh);
  std::vector<FaceTreeNode*> leaves;
  collectLeaves(t.tree.root, leaves);
  hang(leaves[0], newCell(1, 3, {0}));
  t.tree.querySphere(1, 0, 1, 1, identity());
  t.tree.build(2, m.mesh);
  EXPECT_EQ(depthOf(t.tree.root), 1);
  EXPECT_EQ(t.tree.sphereResult, nullptr);
}

}  // namespace
}  // namespace kro
