// ShadowBsp: the shadow-tree set of one light. Each tree partitions space by the
// planes of shadow-volume polygons that the World prepares; its leaves mark
// regions shadowed or lit. The lightmapper and the free-space test ask it whether
// a point is lit; the mesh shadow split uses its work lists.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/plane.h"
#include "geometry/bsp_build.h"
#include "geometry/bsp_polygon.h"
#include "geometry/mesh_records.h"
#include "geometry/polygon_loops.h"

namespace kro {

// Node kinds; split nodes are recognised by kind > 254.
constexpr uint8_t kShadowNodeSplit = 255;
constexpr uint8_t kShadowLeafShadowed = 0;
constexpr uint8_t kShadowLeafLit = 1;

// Made with new, owned by its parent (the root by the set). Split nodes have two
// children; leaves have none and no plane.
struct ShadowNode {
  uint8_t kind;
  ShadowNode* front;  // where the plane distance is positive
  ShadowNode* back;
  Plane plane;  // unit normal a, b, c and offset d
};

class ShadowBsp {
 public:
  // Roots in the order of addTree; a null root counts as no tree.
  LinkedList<ShadowNode*> trees;
  int32_t homeObject{};  // the World's object for this light
  // Work lists of the mesh shadow split.
  LinkedList<MeshVertex> workVertices;
  LinkedList<TriangulatedFace> litFaces;
  LinkedList<TriangulatedFace> unlitFaces;
  LinkedList<TriangulatedFace> pieceFaces;
  int32_t nextVertexIndex{};
  LinkedList<Plane> planes;  // distinct split planes of one tree
  uint32_t shadowHit{};      // 1 once a polygon list reached a shadowed leaf

  ShadowBsp() = default;
  ~ShadowBsp() { clear(); }
  ShadowBsp(const ShadowBsp&) = delete;
  ShadowBsp& operator=(const ShadowBsp&) = delete;

  // Builds a tree from the list and appends its root (null for an empty list).
  // The caller keeps the list.
  void addTree(const LinkedList<BspPolygon>& polygons);
  // The first polygon of each list splits; its front side is shadowed.
  static ShadowNode* buildTree(const LinkedList<BspPolygon>& polygons);
  // Lit by every tree; a point less than pointTolerance behind a plane is in
  // front of it.
  bool isPointLit(float x, float y, float z) const;
  // Deletes the node and its subtrees; null does nothing.
  static void deleteNode(ShadowNode* node);
  // Deletes every tree and empties every list.
  void clear();

 private:
  static ShadowNode* buildTree(const LinkedList<BspPolygon>& polygons, BspBuildScratch<ShadowNode>& scratch);

  // The World adds thousands of small trees to a set: their builds reuse these
  // arrays instead of allocating their own.
  BspBuildScratch<ShadowNode> buildScratch;
};

// Cuts a triangle by the plane (threshold -pointTolerance) and appends the
// pieces, in the triangle's winding, to the front and back lists.
void splitShadowPolygon(const BspTriangle& triangle, float a, float b, float c, float d,
                        LinkedList<BspTriangle>& front, LinkedList<BspTriangle>& back);
// The centroid's plane distance is > -1e-5 (fixed, whatever the tolerances).
bool triangleCentroidInFront(const BspTriangle& triangle, float a, float b, float c, float d);

}  // namespace kro
