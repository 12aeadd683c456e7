// ShadowBsp: the shadow-tree set of one light. Each tree partitions space by the
// planes of shadow-volume polygons that the World prepares; its leaves mark
// regions shadowed or lit. The lightmapper and the free-space test ask it whether
// a point is lit; the render layers split world meshes by it into lit and
// shadowed faces (the light bits of the face marks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/linked_list.h"
#include "foundation/math/plane.h"
#include "geometry/bsp/bsp_build.h"
#include "geometry/bsp/bsp_polygon.h"
#include "geometry/mesh/mesh_records.h"
#include "geometry/polygon/polygon_loops.h"
#include "geometry/shadow_split/shadow_sampling.h"
#include "geometry/tolerances.h"

namespace kro {

class MeshObject;
struct ShadowLight;

// The work array of one tree's cut holds the candidate faces and all their
// pieces. Each face takes about 72 bytes there and in a work list, so this
// bounds one cut near 150 MB; a floor of 32,768 faces cut by a tree of square
// occluders needs a few thousand.
constexpr size_t kMaxShadowSplitFaces = size_t{1} << 20;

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
  // The most faces one tree's cut may hold (candidates and pieces); past it the
  // split keeps the mesh it had for that tree.
  size_t splitFaceLimit = kMaxShadowSplitFaces;

  ShadowBsp() = default;
  ~ShadowBsp() { clear(); }
  ShadowBsp(const ShadowBsp&) = delete;
  ShadowBsp& operator=(const ShadowBsp&) = delete;

  // Builds a tree from the list and appends its root (null for an empty list).
  // The caller keeps the list. t gives the cuts of the build (splitShadowPolygon).
  void addTree(const LinkedList<BspPolygon>& polygons, const Tolerances& t);
  // The first polygon of each list splits; its front side is shadowed.
  static ShadowNode* buildTree(const LinkedList<BspPolygon>& polygons, const Tolerances& t);
  // Lit by every tree; a point less than t.point behind a plane is in front
  // of it.
  bool isPointLit(float x, float y, float z, const Tolerances& t) const;
  // Deletes the node and its subtrees; null does nothing.
  static void deleteNode(ShadowNode* node);
  // Deletes every tree and empties every list.
  void clear();

  // --- mesh shadow split (shadow_split_mesh.cpp) ---
  // The mesh cut along the shadows of every tree of the set: lit faces keep
  // lightBit in their mark, shadowed and turned-away faces lose it (light bit 1
  // first sets every mark to 1). The input's world transform and worldBounds
  // are rewritten; it is not freed. The caller owns the result. t serves the
  // cuts and the weld and re-triangulation after each tree's cut.
  MeshObject* splitMeshForPointLight(MeshObject& mesh, int32_t lightBit, float x, float y, float z,
                                     const Tolerances& t);
  // (x, y, z): the direction in which the light travels.
  MeshObject* splitMeshForDirectionalLight(MeshObject& mesh, int32_t lightBit, float x, float y, float z,
                                           const Tolerances& t);

  // --- one tree (shadow_mesh_query.cpp, shadow_split_faces.cpp) ---
  // Every call reads its tolerances from t: a corner counts in front of a
  // plane down to -t.point, and a crossing within t.coplanar of an edge's end
  // does not cut.
  // True when some face of the mesh turned to the light reaches a shadowed leaf
  // of the tree; reads the world positions and normals as they stand. A null
  // root shadows nothing.
  bool meshInPointLightShadow(const MeshObject& mesh, const ShadowNode* root, float x, float y, float z,
                              const Tolerances& t);
  bool meshInDirectionalShadow(const MeshObject& mesh, const ShadowNode* root, float x, float y, float z,
                               const Tolerances& t);
  // The mesh cut by one tree, owned by the caller; null when the cut would
  // pass splitFaceLimit pieces (the caller keeps its mesh) or the root is
  // null.
  MeshObject* splitFacesForPointLight(const ShadowNode* root, MeshObject& mesh, int32_t lightBit, float x, float y,
                                      float z, const Tolerances& t);
  MeshObject* splitFacesForDirectionalLight(const ShadowNode* root, MeshObject& mesh, int32_t lightBit, float x,
                                            float y, float z, const Tolerances& t);
  // Pushes the faces (corners in vp, work vertices appended for the cuts)
  // through the tree and sets shadowHit when a non-empty list reaches a
  // shadowed leaf. The list is left as it was.
  void splitPolygonByTree(const ShadowNode* node, const LinkedList<TriangulatedFace>& faces, const Tolerances& t);
  // Appends each distinct plane of the tree to planes, in pre-order, normalised;
  // a plane equal or opposite to a stored one (offsets within 10 x t.point) is
  // skipped.
  void collectTreePlanes(const ShadowNode* node, const Tolerances& t);
  // Cuts the faces by planes depth, depth + 1, ... and leaves every piece in
  // pieceFaces; faces sharing a cut edge share its crossing vertex. The array
  // is the work array and grows with the pieces. False, with pieceFaces empty,
  // when the pieces would pass splitFaceLimit.
  bool splitFacesByPlanes(int32_t depth, std::vector<TriangulatedFace>& faces, const Tolerances& t);
  // Sends each face by its corner mean to a leaf: lit leaves append it to
  // litFaces, shadowed ones to unlitFaces without lightBit. The list is left
  // as it was.
  void classifyPolygonList(const ShadowNode* node, const LinkedList<TriangulatedFace>& faces, int32_t lightBit,
                           const Tolerances& t);

 private:
  bool meshInShadow(const MeshObject& mesh, const ShadowNode* root, const ShadowLight& light, const Tolerances& t);
  MeshObject* splitFaces(const ShadowNode* root, MeshObject& mesh, int32_t lightBit, const ShadowLight& light,
                         const Tolerances& t);
  MeshObject* splitMesh(MeshObject& mesh, int32_t lightBit, const ShadowLight& light, const Tolerances& t);
  // Appends a work vertex; its index is the list's count before the append.
  const MeshVertex* appendWorkVertex(const MeshVertex& vertex);
  // Empties the work lists; planes stay.
  void clearWork();

  static ShadowNode* buildTree(const LinkedList<BspPolygon>& polygons, BspBuildScratch<ShadowNode>& scratch,
                               const Tolerances& t);

  // The World adds thousands of small trees to a set: their builds reuse these
  // arrays instead of allocating their own.
  BspBuildScratch<ShadowNode> buildScratch;
  ShadowTriangleSampler sampler;
};


// Cuts a triangle by the plane (threshold -t.point, edge margin t.coplanar)
// and appends the pieces, in the triangle's winding, to the front and back
// lists.
void splitShadowPolygon(const BspTriangle& triangle, float a, float b, float c, float d,
                        LinkedList<BspTriangle>& front, LinkedList<BspTriangle>& back, const Tolerances& t);
// The centroid's plane distance is > -1e-5 (fixed, whatever the tolerances).
bool triangleCentroidInFront(const BspTriangle& triangle, float a, float b, float c, float d);

}  // namespace kro
