// FaceTree: an axis-cycling split tree over the faces of one mesh, built in the
// mesh's local space. Each physics fixed object owns one: the physics asks it for
// the faces near a sphere, the renderer's mesh draw for the draw cells inside a
// view pyramid; both queries take the matrix that places the mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/keyed_list.h"
#include "foundation/linked_list.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"
#include "geometry/bsp/solid_bsp.h"

namespace kro {

class MeshObject;

// One outline of a draw cell's render list: the receiver vertex indices of a
// loop, in loop order. The list is owned and released with the entry.
struct CellOutline {
  LinkedList<int32_t>* vertices{};

  CellOutline() = default;
  ~CellOutline() { delete vertices; }
  CellOutline(const CellOutline&) = delete;
  CellOutline& operator=(const CellOutline&) = delete;
};

// A group of coplanar receiver faces that the renderer's mesh draw hangs on a
// leaf; the tree keeps and releases cells but never makes them.
struct DrawCell {
  LinkedList<int32_t> faces;  // the first face stands for the cell
  LinkedList<CellOutline>* outlines{};  // the render list; owned
  int32_t key{};  // a pyramid query lists one cell per key
  // Grouping numbers of the decal draw.
  uint16_t textureId{};  // 12 bits
  int32_t firstBlock{};  // the cell's first lightmap block
  int32_t thirdNumber{};
  KeyedList<SolidBsp> clips;  // light volumes keyed by light number; owned
  DrawCell* next{};           // the next cell of the same list
};

constexpr int32_t kFaceTreeSplit = 1;
constexpr int32_t kFaceTreeLeaf = 2;

struct FaceTreeNode {
  int32_t kind;  // kFaceTreeSplit or kFaceTreeLeaf
  Vec3 normal;   // split nodes: the unit vector of the node's axis
  Vec3 point;    // split nodes: the mean of the corners of the node's faces
  // Faces with a corner strictly in front of the plane; faces with a corner on
  // or behind it. A face across the plane is in both.
  FaceTreeNode* front;
  FaceTreeNode* back;
  LinkedList<int32_t>* faceList;  // leaves: the face indices; owned
  DrawCell* drawCells;            // leaves: the first hung cell; owned; null for none
};

class FaceTree {
 public:
  FaceTreeNode* root = nullptr;  // null for an empty tree
  // Face indices of the last sphere query, replaced by the next; owned.
  LinkedList<int32_t>* sphereResult = nullptr;
  // Cells owned by the tree as a whole (first cell of the list); released with it.
  DrawCell* cellList = nullptr;
  // Cells of the last pyramid query, replaced by the next; the list is owned,
  // the cells belong to the leaves.
  LinkedList<DrawCell*>* pyramidResult = nullptr;
  // Per face of the mesh built on: the number of the last sphere query that
  // listed it, so that a query lists each face once without searching its list.
  uint32_t* faceStamps = nullptr;
  int32_t stampedFaces = 0;
  uint32_t sphereQueryNumber = 0;

  FaceTree() = default;
  // The tree owns its nodes and cells: copies would release them twice.
  FaceTree(const FaceTree&) = delete;
  FaceTree& operator=(const FaceTree&) = delete;

  // --- build (face_tree.cpp) ---
  // Replaces the tree by one over every face of the mesh, at most depth levels
  // below the root.
  void build(int32_t depth, const MeshObject& mesh);
  // A node over the listed faces, null for an empty list. Each level, whether
  // it splits or skips an axis whose spread is too small, uses one unit of depth.
  static FaceTreeNode* splitNode(int32_t depth, const LinkedList<int32_t>& list, const MeshObject& mesh,
                                 int axis);

  // --- queries (face_tree_queries.cpp) ---
  // The faces of every leaf the sphere (x, y, z, radius, in the space matrix
  // places the mesh in) reaches, each once, in the order first met, front
  // before back. The list lives until the next sphere query or destroy.
  LinkedList<int32_t>* querySphere(float x, float y, float z, float radius, Matrix4 matrix);
  static void collectNearSphere(FaceTree& tree, const FaceTreeNode* node, float x, float y, float z,
                                float radius, const Matrix4& matrix);
  // The faces querySphere lists, in its order, into faces (emptied first),
  // storage the caller keeps: the physics step queries for every body and
  // fixed object each sub-step, and a kept vector stops allocating once grown.
  // sphereResult is left as it is.
  void querySphereInto(float x, float y, float z, float radius, const Matrix4& matrix,
                       std::vector<int32_t>& faces);
  // The draw cells of the leaves the view pyramid reaches (points[0..2] the
  // apex, then the four far corners), one per key. The list lives until the next
  // pyramid query or destroy.
  LinkedList<DrawCell*>* queryPyramid(const float* points, Matrix4 matrix);
  static void collectInPyramid(FaceTree& tree, const FaceTreeNode* node, const float* points,
                               const Matrix4& matrix);

  // --- release (face_tree_release.cpp) ---
  // Releases everything the tree owns and leaves it empty.
  void destroy();
  static void deleteSubtree(FaceTreeNode* node);
  // Releases every cell of the list that starts at first, and the cells.
  static void deleteCellList(DrawCell* first);
  // Releases what the cell holds (faces, render list, light volumes); the
  // record itself stays.
  static void destroyCell(DrawCell* cell);
  static void destroyCellAlias(DrawCell* cell) { destroyCell(cell); }
  // Releases the light volumes of the node's cells; the cells stay.
  static void clearNodeCells(FaceTreeNode* node);
  // clearNodeCells on the node and every node below it, children first.
  static void clearCellsRecursive(FaceTreeNode* node);

 private:
  // Starts a sphere query: a new query number makes every face unlisted again.
  void beginSphereQuery();
  // Destroys every light volume of the cell and empties its list.
  static void clearClips(DrawCell* cell);
};

}  // namespace kro
