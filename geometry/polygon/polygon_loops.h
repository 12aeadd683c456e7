// Polygon loops and the ear-clipping triangulator: boundary loops of vertex
// indices (one outer loop and its holes) are joined by bridge edges and cut into
// triangles. The planar re-triangulation, the shadow splitting, the solid BSP
// and the CSG boolean use it and share its TriangulatedFace work record.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/math/vec.h"
#include "geometry/mesh/mesh_records.h"
#include "geometry/tolerances.h"

namespace kro {

// Winding: for a loop about normal N the region lies on the negative side of
// every edge plane N x (edge direction); seen from where N points, loops run
// clockwise.
struct PolygonLoop {
  // Vertex indices in boundary order, the last joined to the first. The list's
  // `current` node is the insertion cursor of insertLoopVertexAfterCursor.
  LinkedList<uint32_t> indices;
  // Positions (not vertex indices) of the chosen bridge in the outer loop and
  // in this hole.
  int32_t bridgeOuterPosition = 0;
  int32_t bridgeHolePosition = 0;
};

// Loops held by value; removing one frees its indices.
using PolygonLoopSet = LinkedList<PolygonLoop>;

struct TriangulatedFace {
  uint32_t v[3];  // into the caller's output vertex array
  int32_t texture;
  int32_t uvMap0;
  int32_t uvMap1;
  uint16_t mark;
  uint16_t sourceFace;  // free for the record's user
  uint8_t cut;          // written by the solid BSP
  uint8_t material;
  Vec3 normal;             // used by the CSG
  const MeshVertex* vp[3]; // corners, used by the splitters
};

// Fixed tolerances of the triangulator; a scene's fine global tolerances do not
// change them.
constexpr float kLoopPointTolerance = 0.00001f;
constexpr float kLoopEdgeTolerance = 0.001f;

enum class LoopCrossing : uint8_t { normal, strict };

// Shared state of the one triangulation that runs at a time: the mark written
// into output faces and the crossing test's mode, set by every entry, and the
// failed flag, which the triangulator only sets to 1; callers clear it before a
// run and read it afterwards.
extern uint16_t triangulationTag;
extern LoopCrossing loopCrossingMode;
extern uint8_t triangulationFailed;

// --- loop editing ---
// The destination's indices become a copy of the source's.
void copyLoop(PolygonLoop& destination, const PolygonLoop& source);
// One pass dropping vertices at short edges, straight continuations and spikes.
void removeCollinearLoopVertices(PolygonLoop& loop, const MeshVertex* vertices, const Tolerances& t);
// Drops vertices before short edges, then vertices at spikes.
void removeShortLoopEdges(PolygonLoop& loop, const MeshVertex* vertices, const Tolerances& t);
// Inserts behind the insertion cursor (at the front when there is none) and
// moves the cursor to the new node.
void insertLoopVertexAfterCursor(PolygonLoop& loop, uint32_t vertex);
// Removes the loop vertex at position; the insertion cursor is dropped when it
// was on that node.
void removeLoopVertexAt(PolygonLoop& loop, int position);
void clearLoop(PolygonLoop& loop);
// Remove and free the last, the first or the n-th loop; nothing when absent.
void popBackLoop(PolygonLoopSet& loops);
void popFrontLoop(PolygonLoopSet& loops);
void removeLoopNode(PolygonLoopSet& loops, int n);
// Joins the hole into the outer loop through a bridge from outer position o to
// hole position h: ..., outer[o], hole[h], ..., hole[h], outer[o], ... The hole
// is left as it was.
void spliceHoleIntoLoop(PolygonLoop& outer, int o, const PolygonLoop& hole, int h);

// --- loop tests (positions only) ---
// True when a loop vertex other than skip1 and skip2 lies more than the edge
// tolerance on the positive side of plane (a, b, c, d).
bool loopHasVertexBeyondPlane(const MeshVertex* vertices, const PolygonLoop& loop, float a,
                              float b, float c, float d, uint32_t skip1, uint32_t skip2);
// True when segment A-B crosses a loop edge, in the current crossing mode.
bool segmentCrossesLoop(const MeshVertex* vertices, const PolygonLoop& loop, const Vec3& n,
                        uint32_t a, uint32_t b);
// True when a loop vertex lies strictly inside triangle A-B-C.
bool triangleContainsLoopVertex(const MeshVertex* vertices, const PolygonLoop& loop,
                                const Vec3& n, uint32_t a, uint32_t b, uint32_t c);
// Loop vertices within the coplanar tolerance of v, the loop's first vertex counted
// twice: the first vertex always counts at least 2 for itself.
int countNearLoopVertices(const PolygonLoop& loop, const MeshVertex* vertices, uint32_t v, float coplanarTolerance);
// True when v is repeated in the loop or the corner p-v-q is a spike.
bool isDegenerateLoopCorner(const PolygonLoop& loop, const MeshVertex* vertices, uint32_t v,
                            uint32_t p, uint32_t q, float coplanarTolerance);

// --- triangulation ---
// The face words that every output triangle of one call carries.
struct LoopFaceFields {
  int32_t texture;
  int32_t uvMap0;
  int32_t uvMap1;
  uint8_t material;
  bool writeUvMap1;  // the CSG entry leaves uvMap1 unwritten
};

// Output arrays are the caller's; the counts grow across calls. A loop of n
// vertices adds at most n vertices and n - 2 faces. Each distinct loop vertex
// becomes a new output vertex with its position, uv0 and uv1.
void clipEars(const MeshVertex* vertices, PolygonLoop& loop, const Vec3& n,
              MeshVertex* outVertices, TriangulatedFace* outFaces, int32_t& outVertexCount,
              int32_t& outFaceCount, const LoopFaceFields& fields, const Tolerances& t);
// Bridges the holes into the outer loop (the loop holding the longest edge)
// and triangulates it; the set is left empty. A hole that no bridge joins is
// left out and sets triangulationFailed.
void triangulateLoops(const MeshVertex* vertices, PolygonLoopSet& loops, const Vec3& n,
                      MeshVertex* outVertices, TriangulatedFace* outFaces,
                      int32_t& outVertexCount, int32_t& outFaceCount, int32_t texture,
                      int32_t uvMap0, int32_t uvMap1, uint8_t material, const Tolerances& t);
// Tag 0; uvMap1 of the output faces is not written.
void triangulateLoopsForCsg(const MeshVertex* vertices, PolygonLoopSet& loops, const Vec3& n,
                            MeshVertex* outVertices, TriangulatedFace* outFaces,
                            int32_t& outVertexCount, int32_t& outFaceCount, int32_t texture,
                            int32_t uvMap0, uint8_t material, const Tolerances& t);
void triangulateLoopsForShadows(const MeshVertex* vertices, PolygonLoopSet& loops,
                                const Vec3& n, MeshVertex* outVertices,
                                TriangulatedFace* outFaces, int32_t& outVertexCount,
                                int32_t& outFaceCount, int32_t texture, int32_t uvMap0,
                                int32_t uvMap1, uint8_t material, uint16_t tag, const Tolerances& t);

}  // namespace kro
