// Editing of polygon loops and the geometric tests the triangulator asks of
// them. Loops are walked node by node; "next" and "previous" wrap around.
#include "geometry/polygon/polygon_loops.h"

#include <cmath>

#include "geometry/tolerances.h"
#include "geometry/vector_ops.h"

namespace kro {
namespace {

using PolygonLoopNode = LinkedListNode<uint32_t>;

const Vec3& loopPosition(const MeshVertex* vertices, uint32_t v) { return vertices[v].position; }

const PolygonLoopNode* nextLoopNode(const PolygonLoop& loop, const PolygonLoopNode* node) {
  return node->next != nullptr ? node->next : loop.indices.head;
}

// The node at position, walked from the head without touching the cursor; a
// position past either end stops at the last or the first node.
const PolygonLoopNode* nodeAt(const PolygonLoop& loop, int position) {
  const PolygonLoopNode* node = loop.indices.head;
  for (int i = 0; i < position && node != nullptr && node->next != nullptr; ++i) node = node->next;
  return node;
}

// The cosine of the angle between a and b; 0 when either has no length.
float cosine(const Vec3& a, const Vec3& b) { return dot3(unit3(a), unit3(b)); }

// The walk shared by the two cleanups: position i stays after a removal so the
// vertex that moved into it is tested next. drop(p, c, n) sees the previous,
// current and next vertex indices.
template <typename Drop>
void dropLoopVertices(PolygonLoop& loop, Drop drop) {
  LinkedList<uint32_t>& list = loop.indices;
  int i = 0;
  while (list.count > 0 && i < list.count) {
    const uint32_t p = list.getAt(i == 0 ? list.count - 1 : i - 1)->payload;
    const uint32_t n = list.getAt(i + 1 == list.count ? 0 : i + 1)->payload;
    const uint32_t c = list.getAt(i)->payload;
    if (drop(p, c, n)) {
      removeLoopVertexAt(loop, i);
    } else {
      ++i;
    }
  }
}

// True when the corner at c is too sharp or too straight: the cosine between
// the edges to p and n (absolute when bothWays) passes 1 - the point tolerance over
// the two edge lengths.
bool straightOrSpike(const MeshVertex* vertices, uint32_t p, uint32_t c, uint32_t n,
                     bool bothWays, const Tolerances& t) {
  const Vec3 a = sub3(loopPosition(vertices, p), loopPosition(vertices, c));
  const Vec3 b = sub3(loopPosition(vertices, n), loopPosition(vertices, c));
  const float lengthA = static_cast<float>(a.length());
  const float lengthB = static_cast<float>(b.length());
  if (lengthB < t.coplanar) return true;
  float cos = cosine(a, b);
  if (bothWays) cos = absFloat(cos);
  return cos > 1.0f - t.point / (lengthA + lengthB);
}

// Signed distance of point to the plane with unit normal through origin, as
// normal . point + d with d = -(normal . origin).
float loopPlaneDistance(const Vec3& normal, const Vec3& origin, const Vec3& point) {
  return dot3(normal, point) + (0.0f - dot3(normal, origin));
}

bool insideRange(float t, float lo, float hi) { return t >= lo && t <= hi; }

// Where on segment a-b the line of an edge through edgeStart with direction
// edgeDir cuts it: the parameter t' of a-b measured by the edge's plane.
float edgeLineParameter(const MeshVertex* vertices, const Vec3& n, const Vec3& edgeStart,
                        const Vec3& edgeEnd, uint32_t a, uint32_t b) {
  const Vec3 e = unit3(cross3(n, sub3(edgeEnd, edgeStart)));
  const float eA = loopPlaneDistance(e, edgeEnd, loopPosition(vertices, a));
  const float eB = loopPlaneDistance(e, edgeEnd, loopPosition(vertices, b));
  if (eA * eB >= 0.0f && loopCrossingMode == LoopCrossing::normal) return -1.0f;
  return -eA / (eB - eA);
}

// Strict mode's collinear case: the edge's line passes within the edge
// tolerance of B, measured in the plane through B across the segment.
bool edgeLinePassesPoint(const Vec3& edgeStart, const Vec3& edgeEnd, const Vec3& segmentDir,
                         const Vec3& pointB) {
  const Vec3 edge = sub3(edgeEnd, edgeStart);
  const float along = dot3(segmentDir, edge);
  if (along == 0.0f) return false;
  const float lambda = dot3(segmentDir, sub3(pointB, edgeStart)) / along;
  const Vec3 hit(edgeStart.x + lambda * edge.x, edgeStart.y + lambda * edge.y,
                 edgeStart.z + lambda * edge.z);
  return sub3(hit, pointB).length() <= kLoopEdgeTolerance;
}

}  // namespace

void clearLoop(PolygonLoop& loop) {
  loop.indices.clear();
  loop.indices.current = nullptr;
}

void copyLoop(PolygonLoop& destination, const PolygonLoop& source) {
  clearLoop(destination);
  for (const PolygonLoopNode* node = source.indices.head; node != nullptr; node = node->next) {
    destination.indices.append(node->payload);
  }
}

void removeLoopVertexAt(PolygonLoop& loop, int position) {
  LinkedList<uint32_t>& list = loop.indices;
  if (list.current != nullptr && list.getAt(position) == list.current) list.current = nullptr;
  list.removeAt(position);
}

void removeCollinearLoopVertices(PolygonLoop& loop, const MeshVertex* vertices, const Tolerances& t) {
  dropLoopVertices(loop, [vertices, &t](uint32_t p, uint32_t c, uint32_t n) {
    return straightOrSpike(vertices, p, c, n, true, t);
  });
}

void removeShortLoopEdges(PolygonLoop& loop, const MeshVertex* vertices, const Tolerances& t) {
  dropLoopVertices(loop, [vertices, &t](uint32_t, uint32_t c, uint32_t n) {
    return sub3(loopPosition(vertices, n), loopPosition(vertices, c)).length() < t.coplanar;
  });
  dropLoopVertices(loop, [vertices, &t](uint32_t p, uint32_t c, uint32_t n) {
    return straightOrSpike(vertices, p, c, n, false, t);
  });
}

void insertLoopVertexAfterCursor(PolygonLoop& loop, uint32_t vertex) {
  LinkedList<uint32_t>& list = loop.indices;
  // A cursor left on a list that has since been emptied is no cursor.
  PolygonLoopNode* const after = list.count > 0 ? list.current : nullptr;
  if (after == nullptr) {
    list.pushFront(vertex);
    list.current = list.head;
    return;
  }
  if (after == list.tail) {
    list.current = list.append(vertex);
    return;
  }
  PolygonLoopNode* const node = new PolygonLoopNode{vertex, after->next, after};
  after->next->prev = node;
  after->next = node;
  ++list.count;
  list.cursorIndex = -1;
  list.current = node;
}

void popBackLoop(PolygonLoopSet& loops) { loops.popBack(); }

void popFrontLoop(PolygonLoopSet& loops) { loops.removeAt(0); }

void removeLoopNode(PolygonLoopSet& loops, int n) {
  if (n < 0) return;
  loops.removeAt(n);
}

void spliceHoleIntoLoop(PolygonLoop& outer, int o, const PolygonLoop& hole, int h) {
  const PolygonLoopNode* const bridge = outer.indices.getAtRecording(o);
  if (bridge == nullptr) return;
  const uint32_t outerVertex = bridge->payload;
  const PolygonLoopNode* const start = nodeAt(hole, h);
  if (start == nullptr) return;
  for (const PolygonLoopNode* node = start; node != nullptr; node = node->next) {
    insertLoopVertexAfterCursor(outer, node->payload);
  }
  for (const PolygonLoopNode* node = hole.indices.head; node != start->next; node = node->next) {
    insertLoopVertexAfterCursor(outer, node->payload);
  }
  insertLoopVertexAfterCursor(outer, outerVertex);
}

bool loopHasVertexBeyondPlane(const MeshVertex* vertices, const PolygonLoop& loop, float a,
                              float b, float c, float d, uint32_t skip1, uint32_t skip2) {
  for (const PolygonLoopNode* node = loop.indices.head; node != nullptr; node = node->next) {
    const uint32_t v = node->payload;
    if (v == skip1 || v == skip2) continue;
    const Vec3& p = loopPosition(vertices, v);
    if (a * p.x + b * p.y + c * p.z + d > kLoopEdgeTolerance) return true;
  }
  return false;
}

bool segmentCrossesLoop(const MeshVertex* vertices, const PolygonLoop& loop, const Vec3& n,
                        uint32_t a, uint32_t b) {
  const Vec3& pointA = loopPosition(vertices, a);
  const Vec3& pointB = loopPosition(vertices, b);
  const Vec3 s = unit3(cross3(n, sub3(pointB, pointA)));
  const Vec3 segmentDir = unit3(sub3(pointB, pointA));
  const bool strict = loopCrossingMode == LoopCrossing::strict;
  const float lo = strict ? -kLoopPointTolerance : kLoopEdgeTolerance;
  const float hi = strict ? 1.0f + kLoopPointTolerance : 1.0f - kLoopEdgeTolerance;
  for (const PolygonLoopNode* node = loop.indices.head; node != nullptr; node = node->next) {
    const uint32_t i = node->payload;
    const uint32_t j = nextLoopNode(loop, node)->payload;
    if (i == a || i == b || j == a || j == b) continue;
    const Vec3& pi = loopPosition(vertices, i);
    const Vec3& pj = loopPosition(vertices, j);
    if (sub3(pj, pi).length() <= kLoopEdgeTolerance) continue;
    const float dA = loopPlaneDistance(s, pointB, pi);
    const float dB = loopPlaneDistance(s, pointB, pj);
    if (!strict) {
      if (dA * dB < 0.0f && insideRange(-dA / (dB - dA), lo, hi) &&
          insideRange(edgeLineParameter(vertices, n, pi, pj, a, b), lo, hi)) {
        return true;
      }
      continue;
    }
    const Vec3 u = unit3(sub3(pj, pi));
    if (absFloat(dot3(u, segmentDir)) < 1.0f - kLoopEdgeTolerance) {
      if (insideRange(-dA / (dB - dA), lo, hi) &&
          insideRange(edgeLineParameter(vertices, n, pi, pj, a, b), lo, hi)) {
        return true;
      }
    } else if (edgeLinePassesPoint(pi, pj, segmentDir, pointB)) {
      return true;
    }
  }
  return false;
}

bool triangleContainsLoopVertex(const MeshVertex* vertices, const PolygonLoop& loop,
                                const Vec3& n, uint32_t a, uint32_t b, uint32_t c) {
  if (a == b || b == c || a == c) return false;
  const Vec3& pa = loopPosition(vertices, a);
  const Vec3& pb = loopPosition(vertices, b);
  const Vec3& pc = loopPosition(vertices, c);
  const Vec3 ab = sub3(pb, pa);
  const Vec3 bc = sub3(pc, pb);
  const Vec3 ca = sub3(pa, pc);
  if (ab.length() <= kLoopEdgeTolerance || bc.length() <= kLoopEdgeTolerance ||
      ca.length() <= kLoopEdgeTolerance) {
    return false;
  }
  const Vec3 planeAB = unit3(cross3(n, ab));
  const Vec3 planeBC = unit3(cross3(n, bc));
  const Vec3 planeCA = unit3(cross3(n, ca));
  for (const PolygonLoopNode* node = loop.indices.head; node != nullptr; node = node->next) {
    const uint32_t v = node->payload;
    if (v == a || v == b || v == c) continue;
    const Vec3& p = loopPosition(vertices, v);
    if (sub3(p, pa).length() <= kLoopEdgeTolerance || sub3(p, pb).length() <= kLoopEdgeTolerance ||
        sub3(p, pc).length() <= kLoopEdgeTolerance) {
      continue;
    }
    if (loopPlaneDistance(planeAB, pa, p) <= -kLoopEdgeTolerance &&
        loopPlaneDistance(planeBC, pb, p) <= -kLoopEdgeTolerance &&
        loopPlaneDistance(planeCA, pc, p) <= -kLoopEdgeTolerance) {
      return true;
    }
  }
  return false;
}

int countNearLoopVertices(const PolygonLoop& loop, const MeshVertex* vertices, uint32_t v, float coplanarTolerance) {
  const Vec3& p = loopPosition(vertices, v);
  const auto near = [&](uint32_t w) { return sub3(loopPosition(vertices, w), p).length() < coplanarTolerance; };
  int count = 0;
  for (const PolygonLoopNode* node = loop.indices.head; node != nullptr; node = node->next) {
    if (near(node->payload)) ++count;
  }
  if (loop.indices.head != nullptr && near(loop.indices.head->payload)) ++count;
  return count;
}

bool isDegenerateLoopCorner(const PolygonLoop& loop, const MeshVertex* vertices, uint32_t v,
                            uint32_t p, uint32_t q, float coplanarTolerance) {
  if (countNearLoopVertices(loop, vertices, v, coplanarTolerance) >= 2) return true;
  const Vec3& pv = loopPosition(vertices, v);
  return cosine(sub3(loopPosition(vertices, p), pv), sub3(loopPosition(vertices, q), pv)) > 1.0f - coplanarTolerance;
}

}  // namespace kro
