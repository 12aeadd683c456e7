// SolidBsp: a binary space partition whose leaves are solid or empty. Built from
// a closed mesh its solid leaves are the inside; built from the outline loops of
// a face cell it is the volume a light casts through them. The CSG, the added-
// object build (point test) and the renderer's decal cut use it; the draw cells
// of a face tree keep one per light and release them with destroy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/linked_list.h"
#include "foundation/math/plane.h"
#include "geometry/bsp/bsp_polygon.h"
#include "geometry/mesh/mesh_records.h"
#include "geometry/polygon/polygon_loops.h"
#include "geometry/tolerances.h"

namespace kro {

class MeshObject;

// Node kinds; any kind other than split and solid counts as empty.
constexpr uint32_t kSolidNodeSplit = 1;
constexpr uint32_t kSolidNodeEmpty = 2;
constexpr uint32_t kSolidNodeSolid = 3;

// Tags of the face cut: the record ended outside the solid, or inside it. A
// waiting record carries 2 x depth + side instead.
constexpr uint16_t kSolidCutOutside = 0xFFFE;
constexpr uint16_t kSolidCutInside = 0xFFFF;

// The CSG's work array of faces and their pieces grows up to this many
// records by default; a boolean that would need more answers null. Two
// 32-ring spheres overlapping by half make 2.2 million; the work lists and
// the result take about 450 bytes a record, so about 1.4 GB at the limit.
constexpr int32_t kMaxCsgRecords = 3000000;

// One node, made with new and owned by its parent (the root by the record).
struct SolidNode {
  SolidNode* front;
  SolidNode* back;
  float plane[4];  // a, b, c, d: distance a*x + b*y + c*z + d
  uint32_t kind;
};

class SolidBsp {
 public:
  SolidNode* root = nullptr;
  // Work lists of the CSG.
  LinkedList<MeshVertex> workVertices;
  LinkedList<TriangulatedFace> insideFaces;
  LinkedList<TriangulatedFace> outsideFaces;
  LinkedList<TriangulatedFace> pieceFaces;
  // The caller's arrays cut by splitPolygons; the caller sets all six. The cut
  // never writes past either capacity.
  TriangulatedFace* polygons = nullptr;
  int32_t polygonCount = 0;
  int32_t vertexCount = 0;
  MeshVertex* vertices = nullptr;
  LinkedList<PlaneD> planes;  // distinct planes of the tree (CSG)
  // Most records the CSG's cut may hold (faces and pieces).
  int32_t csgRecordLimit = kMaxCsgRecords;
  // Records the last CSG's cut left (A's faces and their pieces), kept for
  // the figures of its callers; 0 when it passed the limit.
  int32_t csgPieceCount = 0;
  int32_t polygonCapacity = 0;
  int32_t vertexCapacity = 0;

  SolidBsp() = default;
  ~SolidBsp() { destroy(); }
  SolidBsp(const SolidBsp&) = delete;
  SolidBsp& operator=(const SolidBsp&) = delete;

  // The tree of the polygons, split by the first polygon of each list (its
  // normal as given, not normalised); null for an empty list. buildSign scales
  // t.point into the cut's threshold; t.coplanar is the cut's edge margin.
  static SolidNode* buildNode(const LinkedList<BspPolygon>& polygons, float buildSign, const Tolerances& t);
  // Groups the mesh's unmarked faces into coplanar polygons (face marks are left
  // holding the group numbers) and builds root from them; normalSign -1 builds
  // the complement. Sets root without deleting a tree already there.
  void buildFromMesh(MeshObject& mesh, float normalSign, float buildSign, const Tolerances& t);
  // The solid bounded by the planes from the point through every outline edge.
  // Outline: a record whose `vertices` points to a LinkedList of the mesh's
  // vertex indices in loop order (the face tree's CellOutline); a null list and
  // edges with an index outside the mesh are skipped.
  template <typename Outline>
  void buildFromOutlines(MeshObject& mesh, const LinkedList<Outline>& outlines, float normalScale, float buildSign,
                         float x, float y, float z, const Tolerances& t);
  // Whether the point lies in a solid leaf (a point less than t.point behind a
  // plane is in front of it); false without a tree.
  bool containsPoint(float x, float y, float z, const Tolerances& t) const;
  // Cuts the records of polygons tagged 2 x depth + side through the tree from
  // node; every record ends tagged kSolidCutInside or kSolidCutOutside. A record
  // that needs a cut when either array is full, or that would wait at depth
  // 32,767 or deeper, is tagged kSolidCutOutside uncut. sign scales t.point
  // into the threshold past which a corner is in front.
  void splitPolygons(int32_t side, int32_t depth, SolidNode* node, float sign, const Tolerances& t);
  // Deletes the node and, for a split node, both subtrees first.
  static void deleteNode(SolidNode* node);
  // Empties planes, deletes the tree and leaves root null.
  void destroy();

  // --- CSG boolean (csg_boolean.cpp, csg_cut.cpp) ---
  // The part of mesh a outside the solid of mesh b (mode 2) or inside it (mode
  // 1; any other mode gives the inside pieces or null), as a new mesh owned by
  // the caller, or null when nothing is kept or the pieces would pass
  // csgRecordLimit. b's childA stands in for b when set. Both are welded and
  // re-triangulated first (copies; the originals' vertex work fields are used).
  // signA -1 turns b inside out; signB decides the pieces lying in a plane of
  // b: +1 counts them behind it, -1 in front. The record is the work state and
  // is left empty. t serves the welds, the tree and every cut.
  MeshObject* csgBoolean(MeshObject& a, MeshObject& b, int32_t mode, float signA, float signB, const Tolerances& t);
  // Appends the distinct planes of the split nodes under node (pre-order,
  // normalised; planes without a normal are skipped) to planes; planes within
  // t.point of a stored one, either way round, are the same.
  void collectUniquePlanes(const SolidNode* node, const Tolerances& t);
  // Cuts records [0, count) by planes depth, depth + 1, ... in turn, each
  // straddling record into three that share crossing vertices along shared
  // edges, then puts them in pieceFaces in array order. The records' vp point
  // into workVertices, which receives the crossings. False, leaving pieceFaces
  // as it was, when the records would pass csgRecordLimit. A corner counts in
  // front down to -t.point; a crossing within t.point of an end takes the end.
  bool pushPolygons(int32_t depth, std::vector<TriangulatedFace>& records, int32_t count, const Tolerances& t);
  // Sorts the pieces of list down the tree from node into insideFaces (solid
  // leaves) and outsideFaces; sign as signB of csgBoolean, scaling t.point.
  void classifyPolygons(const SolidNode* node, const LinkedList<TriangulatedFace>& list, float sign,
                        const Tolerances& t);

 private:
  // buildFromOutlines on the outlines' index lists (null entries skipped).
  void buildFromLoops(MeshObject& mesh, const LinkedList<int32_t>* const* loops, size_t loopCount,
                      float normalScale, float buildSign, const Vec3& light, const Tolerances& t);
};

template <typename Outline>
void SolidBsp::buildFromOutlines(MeshObject& mesh, const LinkedList<Outline>& outlines, float normalScale,
                                 float buildSign, float x, float y, float z, const Tolerances& t) {
  std::vector<const LinkedList<int32_t>*> loops;
  for (const LinkedListNode<Outline>* o = outlines.head; o != nullptr; o = o->next) loops.push_back(o->payload.vertices);
  buildFromLoops(mesh, loops.data(), loops.size(), normalScale, buildSign, Vec3(x, y, z), t);
}

// Cuts a triangle for the build (threshold t.point x buildSign, edge margin
// t.coplanar) into the front and back lists.
void splitSolidPolygon(float buildSign, const BspTriangle& triangle, float a, float b, float c, float d,
                       LinkedList<BspTriangle>& front, LinkedList<BspTriangle>& back, const Tolerances& t);
// The centroid's plane distance is > t.point.
bool polygonCentroidInFront(const BspTriangle& triangle, float a, float b, float c, float d, const Tolerances& t);

}  // namespace kro
