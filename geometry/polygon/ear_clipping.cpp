// Triangulation of polygon loops: holes are bridged into the outer loop, the
// joined loop is cut by ear clipping while it has reflex parts, and the convex
// rest is cut as a fan from its first vertex.
#include <vector>

#include "geometry/polygon/polygon_loops.h"
#include "geometry/tolerances.h"
#include "geometry/vector_ops.h"

namespace kro {

// Turns the boundary loops of a planar region with normal n into triangles appended to the
// caller's arrays. The entries at the end lead to triangulateLoopSet, which takes one loop as the
// outer one, has bridgeHoles merge the others into a working copy, and passes that single loop to
// clipEars. Tag, crossing mode and failure flag are globals read or written deep in this call
// chain, so two runs must not overlap. The caller's loop set is used up on the way.
uint16_t triangulationTag = 0;
LoopCrossing loopCrossingMode = LoopCrossing::normal;
uint8_t triangulationFailed = 0;

namespace {

using LoopNode = LinkedListNode<uint32_t>;

// Bounds the ear walk; what is left after it is fanned as if convex.
constexpr int kMaxEarSteps = 250;
// Sweeps over the holes; a hole without a bridge after them is lost.
constexpr int kMaxBridgeSweeps = 5;
// Start of the shortest-bridge search: longer than any bridge in a scene.
constexpr double kNoBridgeLength = 10000000.0;

const Vec3& at(const MeshVertex* vertices, uint32_t v) { return vertices[v].position; }

const LoopNode* nextNode(const PolygonLoop& loop, const LoopNode* node) {
  return node->next != nullptr ? node->next : loop.indices.head;
}

const LoopNode* previousNode(const PolygonLoop& loop, const LoopNode* node) {
  return node->prev != nullptr ? node->prev : loop.indices.tail;
}

uint32_t vertexAt(PolygonLoop& loop, int position) { return loop.indices.getAt(position)->payload; }

double edgeLength(const MeshVertex* vertices, const PolygonLoop& loop, const LoopNode* node) {
  return sub3(at(vertices, nextNode(loop, node)->payload), at(vertices, node->payload)).length();
}

// The closing edge counts too, because edgeLength wraps from the tail to the head. An empty loop
// yields -1, below any real length, so it can never be picked as the outer loop.
double longestEdge(const MeshVertex* vertices, const PolygonLoop& loop) {
  double longest = -1.0;
  for (const LoopNode* node = loop.indices.head; node != nullptr; node = node->next) {
    const double length = edgeLength(vertices, loop, node);
    if (length > longest) longest = length;
  }
  return longest;
}

// Only these fields are set; sourceFace, cut, normal and vp keep whatever the caller's array held.
void writeFace(TriangulatedFace& face, uint32_t a, uint32_t b, uint32_t c,
               const LoopFaceFields& fields) {
  face.v[0] = a;
  face.v[1] = b;
  face.v[2] = c;
  face.texture = fields.texture;
  face.uvMap0 = fields.uvMap0;
  if (fields.writeUvMap1) face.uvMap1 = fields.uvMap1;
  face.mark = triangulationTag;
  face.material = fields.material;
}

// True when the ear C-A-B at A may be cut: its diagonal C-B is clear and holds
// no loop vertex, or one of its sides is too short to matter.
bool earIsCuttable(const MeshVertex* vertices, const PolygonLoop& loop, const Vec3& n,
                   uint32_t c, uint32_t a, uint32_t b, float distanceC, float coplanarTolerance) {
  // The region lies on the negative side of each edge plane, so a distanceC up to 0.001 means the
  // corner at A is convex or nearly straight.
  if (distanceC <= kLoopEdgeTolerance && !segmentCrossesLoop(vertices, loop, n, c, b) &&
      !triangleContainsLoopVertex(vertices, loop, n, c, a, b)) {
    return true;
  }
  // A blocked ear may still go when C is not beyond the edge line and a side is tiny. With
  // distanceC 0.0005 a clear ear is cut above, but a blocked one is refused here because 0.0005
  // exceeds 0.00001.
  if (distanceC > kLoopPointTolerance) return false;
  return sub3(at(vertices, b), at(vertices, a)).length() < coplanarTolerance ||
         sub3(at(vertices, a), at(vertices, c)).length() < coplanarTolerance;
}

// Shortest qualifying bridge from the working loop to the hole in the given
// crossing mode; stores it in the hole's bridge fields.
bool findBridge(const MeshVertex* vertices, PolygonLoopSet& loops, const PolygonLoop& working,
                PolygonLoop& hole, const Vec3& n, LoopCrossing mode, float coplanarTolerance) {
  // segmentCrossesLoop reads this global, and it stays set after the return, so triangulateLoopSet
  // has to put it back to normal before clipping.
  loopCrossingMode = mode;
  double best = kNoBridgeLength;
  bool found = false;
  int o = 0;
  for (const LoopNode* outerNode = working.indices.head; outerNode != nullptr;
       outerNode = outerNode->next, ++o) {
    const uint32_t ov = outerNode->payload;
    // The near count takes a loop's first vertex twice, so the head of the working loop is never a
    // bridge end. Vertices doubled by an earlier bridge also reach 2 and are passed over.
    if (countNearLoopVertices(working, vertices, ov, coplanarTolerance) >= 2 ||
        countNearLoopVertices(hole, vertices, ov, coplanarTolerance) >= 2 ||
        isDegenerateLoopCorner(working, vertices, ov, previousNode(working, outerNode)->payload,
                               nextNode(working, outerNode)->payload, coplanarTolerance)) {
      continue;
    }
    int h = 0;
    for (const LoopNode* holeNode = hole.indices.head; holeNode != nullptr;
         holeNode = holeNode->next, ++h) {
      const uint32_t hv = holeNode->payload;
      const double length = sub3(at(vertices, hv), at(vertices, ov)).length();
      // Testing the length first spares the costlier tests for candidates that cannot win. Equal
      // lengths keep the earlier pair, and a NaN length is refused.
      if (!(length < best)) continue;
      if (countNearLoopVertices(working, vertices, hv, coplanarTolerance) >= 2 ||
          countNearLoopVertices(hole, vertices, hv, coplanarTolerance) >= 2 ||
          isDegenerateLoopCorner(working, vertices, hv, previousNode(hole, holeNode)->payload,
                                 nextNode(hole, holeNode)->payload, coplanarTolerance) ||
          segmentCrossesLoop(vertices, working, n, ov, hv)) {
        continue;
      }
      bool crosses = false;
      // The set still contains the hole being joined, so this also stops a bridge from cutting
      // through that hole itself. Edges that share an end vertex with the bridge are ignored by
      // the test.
      for (const PolygonLoopSet::Node* other = loops.head; other != nullptr && !crosses;
           other = other->next) {
        crosses = segmentCrossesLoop(vertices, other->payload, n, ov, hv);
      }
      if (crosses) continue;
      best = length;
      // Positions are stored rather than vertex indices, since spliceHoleIntoLoop walks to them.
      // They are meaningful only when the function returns true.
      hole.bridgeOuterPosition = o;
      hole.bridgeHolePosition = h;
      found = true;
    }
  }
  return found;
}

// Joins what holes it can into working, dropping tiny ones; the set ends empty.
// A hole that found no bridge sets triangulationFailed.
void bridgeHoles(const MeshVertex* vertices, PolygonLoopSet& holes, PolygonLoop& working,
                 const Vec3& n, const Tolerances& t) {
  // A hole whose bridges are all blocked in one sweep can succeed in a later one, once other holes
  // have become part of working and offer new bridge ends.
  for (int sweep = 0; sweep < kMaxBridgeSweeps && holes.count > 0; ++sweep) {
    int position = 0;
    for (PolygonLoopSet::Node* node = holes.head; node != nullptr;) {
      // Removing the hole frees its node, so the successor is fetched first.
      PolygonLoopSet::Node* const next = node->next;
      PolygonLoop& hole = node->payload;
      if (longestEdge(vertices, hole) <= t.coarse) {
        // position does not advance after a removal, because the next hole moves into it. With
        // holes 0, 1, 2, keeping 0 gives position 1; joining 1 leaves it at 1, where hole 2 now
        // sits.
        removeLoopNode(holes, position);
      } else if (findBridge(vertices, holes, working, hole, n, LoopCrossing::strict, t.coplanar) ||
                 findBridge(vertices, holes, working, hole, n, LoopCrossing::normal, t.coplanar)) {
        // Must precede the removal, which frees the hole. Outer 0 1 2 3 and hole 4 5 6 7 with
        // positions 1 and 2 become 0 1 6 7 4 5 6 1 2 3, so a hole of m vertices adds m + 2
        // entries.
        spliceHoleIntoLoop(working, hole.bridgeOuterPosition, hole, hole.bridgeHolePosition);
        removeLoopNode(holes, position);
      } else {
        ++position;
      }
      node = next;
    }
  }
  // A hole left now cannot be joined: the outer region's triangles would cover
  // it, so the run is reported failed (the shadow split then keeps its mesh).
  if (holes.count > 0) triangulationFailed = 1;
  holes.clear();
}

void triangulateLoopSet(const MeshVertex* vertices, PolygonLoopSet& loops, const Vec3& n,
                        MeshVertex* outVertices, TriangulatedFace* outFaces,
                        int32_t& outVertexCount, int32_t& outFaceCount,
                        const LoopFaceFields& fields, const Tolerances& t) {
  if (loops.count == 0) return;
  PolygonLoop working;
  if (loops.count == 1) {
    copyLoop(working, loops.head->payload);
  } else {
    int outer = 0;
    double longest = -1.0;
    int position = 0;
    for (const PolygonLoopSet::Node* node = loops.head; node != nullptr;
         node = node->next, ++position) {
      const double length = longestEdge(vertices, node->payload);
      if (length > longest) {
        longest = length;
        outer = position;
      }
    }
    copyLoop(working, loops.getAt(outer)->payload);
    // Once the outer loop is copied it leaves the set, so that bridgeHoles sees nothing but holes.
    removeLoopNode(loops, outer);
    bridgeHoles(vertices, loops, working, n, t);
  }
  loops.clear();
  // Bridging may have ended in strict mode, while the ear test's diagonals are to be checked in
  // normal mode.
  loopCrossingMode = LoopCrossing::normal;
  clipEars(vertices, working, n, outVertices, outFaces, outVertexCount, outFaceCount, fields, t);
}

}  // namespace

void clipEars(const MeshVertex* vertices, PolygonLoop& loop, const Vec3& n,
              MeshVertex* outVertices, TriangulatedFace* outFaces, int32_t& outVertexCount,
              int32_t& outFaceCount, const LoopFaceFields& fields, const Tolerances& t) {
  LinkedList<uint32_t>& list = loop.indices;
  if (list.count < 3) return;
  // This edits the caller's loop and may leave fewer than three vertices; those left are still
  // written to the output, but no face follows.
  removeCollinearLoopVertices(loop, vertices, t);

  uint32_t largest = 0;
  for (const LoopNode* node = list.head; node != nullptr; node = node->next) {
    if (node->payload > largest) largest = node->payload;
  }
  std::vector<int32_t> newIndex(list.count > 0 ? largest + 1u : 0u, -1);
  for (const LoopNode* node = list.head; node != nullptr; node = node->next) {
    const uint32_t v = node->payload;
    // A bridge makes vertices appear twice in the loop, yet each gets one output slot. The ten
    // entries 0 1 6 7 4 5 6 1 2 3 produce eight output vertices.
    if (newIndex[v] >= 0) continue;
    newIndex[v] = outVertexCount;
    MeshVertex& out = outVertices[outVertexCount++];
    out.position = vertices[v].position;
    out.uv0 = vertices[v].uv0;
    out.uv1 = vertices[v].uv1;
  }
  const auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
    writeFace(outFaces[outFaceCount++], static_cast<uint32_t>(newIndex[a]),
              static_cast<uint32_t>(newIndex[b]), static_cast<uint32_t>(newIndex[c]), fields);
  };

  // The walk stops once a whole circuit met only hull edges (the rest is
  // convex). Fewer than three vertices leave nothing to cut.
  int i = 0;
  // Counts the hull edges still needed in a row to call the rest convex, and any other step resets
  // it. A square goes from 4 to 0 without a cut and is left to the fan.
  int remaining = list.count;
  bool rejectedLast = false;
  for (int steps = 0; steps < kMaxEarSteps && list.count >= 3; ++steps) {
    const uint32_t a = vertexAt(loop, i);
    const uint32_t b = vertexAt(loop, i + 1 == list.count ? 0 : i + 1);
    // w lies in the polygon's plane, perpendicular to edge A-B, and points away from the region.
    const Vec3 w = unit3(cross3(n, unit3(sub3(at(vertices, b), at(vertices, a)))));
    const float offset = 0.0f - dot3(w, at(vertices, a));
    // After a refused ear the hull shortcut is off, so each following corner is tried as an ear
    // until one is cut.
    if (!rejectedLast && !loopHasVertexBeyondPlane(vertices, loop, w.x, w.y, w.z, offset, a, b)) {
      ++i;
      --remaining;
    } else {
      const uint32_t c = vertexAt(loop, i == 0 ? list.count - 1 : i - 1);
      const float distanceC = dot3(w, at(vertices, c)) + offset;
      if (earIsCuttable(vertices, loop, n, c, a, b, distanceC, t.coplanar)) {
        emit(c, a, b);
        removeLoopVertexAt(loop, i);
        // Steps back to C, whose corner has just changed. With six vertices and i = 0, removing A
        // leaves five, and C is now at position 4.
        i = i == 0 ? list.count - 1 : i - 1;
        rejectedLast = false;
      } else {
        ++i;
        rejectedLast = true;
      }
      remaining = list.count;
    }
    if (i >= list.count) i = 0;
    if (remaining < 1) break;
  }

  if (list.count < 3) return;
  const uint32_t first = list.head->payload;
  const Vec3& pFirst = at(vertices, first);
  for (const LoopNode* node = list.head->next; node->next != nullptr; node = node->next) {
    const uint32_t k = node->payload;
    const uint32_t k1 = node->next->payload;
    emit(first, k, k1);
    // Loops run clockwise seen from where n points, so the operands are swapped to make a correct
    // triangle's product point along n. Its length is twice the area, so slivers up to area 0.0005
    // are not judged. A triangle facing the other way is still emitted, but marks the run as
    // failed.
    const Vec3 turn = cross3(sub3(at(vertices, k1), pFirst), sub3(at(vertices, k), pFirst));
    if (turn.length() > kLoopEdgeTolerance && dot3(turn, n) < 0.0f) triangulationFailed = 1;
  }
}

// Faces get the tag as it currently stands, which is how triangulateLoopsForShadows passes its own
// through.
void triangulateLoops(const MeshVertex* vertices, PolygonLoopSet& loops, const Vec3& n,
                      MeshVertex* outVertices, TriangulatedFace* outFaces,
                      int32_t& outVertexCount, int32_t& outFaceCount, int32_t texture,
                      int32_t uvMap0, int32_t uvMap1, uint8_t material, const Tolerances& t) {
  triangulateLoopSet(vertices, loops, n, outVertices, outFaces, outVertexCount, outFaceCount,
                     LoopFaceFields{texture, uvMap0, uvMap1, material, true}, t);
}

void triangulateLoopsForCsg(const MeshVertex* vertices, PolygonLoopSet& loops, const Vec3& n,
                            MeshVertex* outVertices, TriangulatedFace* outFaces,
                            int32_t& outVertexCount, int32_t& outFaceCount, int32_t texture,
                            int32_t uvMap0, uint8_t material, const Tolerances& t) {
  triangulationTag = 0;
  // The 0 for uvMap1 is never stored, because the false flag makes writeFace skip that field.
  triangulateLoopSet(vertices, loops, n, outVertices, outFaces, outVertexCount, outFaceCount,
                     LoopFaceFields{texture, uvMap0, 0, material, false}, t);
}

void triangulateLoopsForShadows(const MeshVertex* vertices, PolygonLoopSet& loops,
                                const Vec3& n, MeshVertex* outVertices,
                                TriangulatedFace* outFaces, int32_t& outVertexCount,
                                int32_t& outFaceCount, int32_t texture, int32_t uvMap0,
                                int32_t uvMap1, uint8_t material, uint16_t tag, const Tolerances& t) {
  triangulationTag = tag;
  triangulateLoops(vertices, loops, n, outVertices, outFaces, outVertexCount, outFaceCount,
                   texture, uvMap0, uvMap1, material, t);
}

}  // namespace kro
