// The build loop shared by the shadow and the solid BSP (internal to geometry/).
// Both split every list by its first polygon and divide the rest by that plane;
// they differ in the node record, the plane and the triangle cut, which a rules
// object supplies. The build keeps its polygons in flat arrays and walks the tree
// with an explicit stack: a convex body gives a chain as deep as its planes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/linked_list.h"
#include "geometry/bsp/bsp_polygon.h"

namespace kro {

// One polygon of a flat set: a run of triangles in the set's array.
struct BspPolygonSpan {
  Vec3 normal;
  Vec3 point;
  int32_t first;
  int32_t count;
};

struct BspPolygonSet {
  std::vector<BspTriangle> triangles;
  std::vector<BspPolygonSpan> polygons;

  void clear() {
    triangles.clear();
    polygons.clear();
  }
  // Closes the triangles appended since `first` into a polygon; none makes none.
  void closePolygon(const Vec3& normal, const Vec3& point, size_t first) {
    const size_t count = triangles.size() - first;
    if (count == 0) return;
    polygons.push_back({normal, point, static_cast<int32_t>(first), static_cast<int32_t>(count)});
  }
};

// The pieces of one triangle cut by a plane, each with its side.
struct BspCut {
  BspTriangle pieces[3];
  bool inFront[3];
  int count;
};

// The triangles of a caller's polygon list, to size a set for it.
inline size_t countTriangles(const LinkedList<BspPolygon>& input) {
  size_t count = 0;
  for (const LinkedListNode<BspPolygon>* p = input.head; p != nullptr; p = p->next) {
    count += static_cast<size_t>(p->payload.triangles.count);
  }
  return count;
}
// Appends a caller's polygon list to out; empty polygons are kept so that an
// empty first polygon still splits.
inline void flattenPolygons(const LinkedList<BspPolygon>& input, BspPolygonSet& out) {
  for (const LinkedListNode<BspPolygon>* p = input.head; p != nullptr; p = p->next) {
    const int32_t first = static_cast<int32_t>(out.triangles.size());
    for (const LinkedListNode<BspTriangle>* t = p->payload.triangles.head; t != nullptr; t = t->next) {
      out.triangles.push_back(t->payload);
    }
    const int32_t count = static_cast<int32_t>(out.triangles.size()) - first;
    out.polygons.push_back({p->payload.normal, p->payload.point, first, count});
  }
}

// The work arrays of builds, kept by a caller that builds many small trees so
// that, once grown, a build allocates nothing but its nodes.
template <typename Node>
struct BspBuildScratch {
  struct Work {
    Node** slot;
    BspPolygonSet set;
  };
  std::vector<Work> pending;
  std::vector<BspPolygonSet> spare;  // emptied sets whose arrays are reused

  // An empty set with room for `triangles` and `polygons`.
  BspPolygonSet takeSet(size_t triangles, size_t polygons) {
    BspPolygonSet set{};
    if (!spare.empty()) {
      set = std::move(spare.back());
      spare.pop_back();
      set.clear();
    }
    set.triangles.reserve(triangles);
    set.polygons.reserve(polygons);
    return set;
  }
  void giveBack(BspPolygonSet&& set) { spare.push_back(std::move(set)); }
};

// Rules: Node* newSplit(const BspPolygonSpan&, const BspTriangle* triangles);
// void cut(const Node&, const BspTriangle&, BspCut&); Node* newFrontLeaf();
// Node* newBackLeaf(). Returns the root, null for a set without polygons. The
// input set is consumed (its arrays go to the scratch).
template <typename Node, typename Rules>
Node* buildBspTree(BspPolygonSet&& input, Rules& rules, BspBuildScratch<Node>& scratch) {
  Node* root = nullptr;
  if (input.polygons.empty()) {
    scratch.giveBack(std::move(input));
    return root;
  }
  auto& pending = scratch.pending;
  pending.clear();
  pending.push_back({&root, std::move(input)});
  BspCut cut{};
  while (!pending.empty()) {
    typename BspBuildScratch<Node>::Work work = std::move(pending.back());
    pending.pop_back();
    const BspPolygonSet& set = work.set;
    Node* const node = rules.newSplit(set.polygons[0], set.triangles.data());
    *work.slot = node;
    if (set.polygons.size() == 1) {
      node->front = rules.newFrontLeaf();
      node->back = rules.newBackLeaf();
      scratch.giveBack(std::move(work.set));
      continue;
    }
    // Children sized for the parent's polygons uncut: a chain never regrows.
    BspPolygonSet front = scratch.takeSet(set.triangles.size(), set.polygons.size());
    BspPolygonSet back = scratch.takeSet(set.triangles.size(), set.polygons.size());
    for (size_t p = 1; p < set.polygons.size(); ++p) {
      const BspPolygonSpan& polygon = set.polygons[p];
      const size_t frontFirst = front.triangles.size();
      const size_t backFirst = back.triangles.size();
      for (int32_t t = 0; t < polygon.count; ++t) {
        rules.cut(*node, set.triangles[polygon.first + t], cut);
        for (int i = 0; i < cut.count; ++i) {
          (cut.inFront[i] ? front : back).triangles.push_back(cut.pieces[i]);
        }
      }
      front.closePolygon(polygon.normal, polygon.point, frontFirst);
      back.closePolygon(polygon.normal, polygon.point, backFirst);
    }
    scratch.giveBack(std::move(work.set));
    // The front subtree is built first; the order of allocation is all it changes.
    if (back.polygons.empty()) {
      node->back = rules.newBackLeaf();
      scratch.giveBack(std::move(back));
    } else {
      pending.push_back({&node->back, std::move(back)});
    }
    if (front.polygons.empty()) {
      node->front = rules.newFrontLeaf();
      scratch.giveBack(std::move(front));
    } else {
      pending.push_back({&node->front, std::move(front)});
    }
  }
  return root;
}

// Deletes a tree without recursion; isSplit tells the nodes that own children.
template <typename Node, typename IsSplit>
void deleteBspTree(Node* node, IsSplit isSplit) {
  std::vector<Node*> pending;
  while (node != nullptr || !pending.empty()) {
    if (node == nullptr) {
      node = pending.back();
      pending.pop_back();
    }
    Node* next = nullptr;
    if (isSplit(*node)) {
      if (node->back != nullptr) pending.push_back(node->back);
      next = node->front;
    }
    delete node;
    node = next;
  }
}

// Centroid of a triangle: the corner sum times 0.33333334, as both cuts test it.
inline Vec3 bspCentroid(const BspTriangle& t) {
  const float third = 0.33333334f;
  return Vec3((t.corners[0].x + t.corners[1].x + t.corners[2].x) * third,
              (t.corners[0].y + t.corners[1].y + t.corners[2].y) * third,
              (t.corners[0].z + t.corners[1].z + t.corners[2].z) * third);
}

// A crossing parameter strictly inside its edge: not within `margin` of either
// end. NaN (from NaN corners) counts as at an end, so it never cuts.
inline bool crossingInsideEdge(float p, float margin) { return p >= margin && p <= 1.0f - margin; }

// The corner a cut leaves alone on its side, and where the plane crosses its
// edges to the next corner (p1) and to the last (p2), from 0 at the corner.
struct BspCutCorner {
  int corner;
  float p1;
  float p2;
};

// The cut both trees make: a triangle with corners on both sides of the plane
// becomes three pieces keeping its winding, (A, I1, I2) on the lone corner A's
// side and (I1, B, C), (I1, C, I2) on the other, unless neither crossing lies
// inside its edge by side.edgeMargin; every piece is placed by its centroid.
// What the two trees read differently comes from side: distance(p) the
// corner's plane distance, threshold past which a corner is in front,
// lone(dist, inFront) the corner to cut from, point(a, b, p) the crossing
// point, and centroidInFront(t).
template <typename Side>
void cutBspTriangle(const BspTriangle& triangle, const Side& side, BspCut& out) {
  float dist[3];
  int inFront = 0;
  for (int i = 0; i < 3; ++i) {
    dist[i] = side.distance(triangle.corners[i]);
    if (dist[i] > side.threshold) ++inFront;
  }
  out.pieces[0] = triangle;
  if (inFront == 3 || inFront == 0) {
    out.count = 1;
    out.inFront[0] = inFront == 3;
    return;
  }
  const BspCutCorner lone = side.lone(dist, inFront);
  if (!crossingInsideEdge(lone.p1, side.edgeMargin) && !crossingInsideEdge(lone.p2, side.edgeMargin)) {
    out.count = 1;
    out.inFront[0] = side.centroidInFront(triangle);
    return;
  }
  const Vec3& a = triangle.corners[lone.corner];
  const Vec3& b = triangle.corners[(lone.corner + 1) % 3];
  const Vec3& c = triangle.corners[(lone.corner + 2) % 3];
  const Vec3 i1 = side.point(a, b, lone.p1);
  const Vec3 i2 = side.point(a, c, lone.p2);
  out.pieces[0] = BspTriangle{{a, i1, i2}};
  out.pieces[1] = BspTriangle{{i1, b, c}};
  out.pieces[2] = BspTriangle{{i1, c, i2}};
  out.count = 3;
  for (int i = 0; i < 3; ++i) out.inFront[i] = side.centroidInFront(out.pieces[i]);
}

}  // namespace kro
