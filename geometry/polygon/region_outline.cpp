// Boundary extraction and chaining of a planar region's outline. Each lookup
// goes through a hash of the region's edges, so a region costs time in
// proportion to its edges.
#include "geometry/polygon/region_outline.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/math_globals.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/vector_ops.h"

namespace kro {
namespace {

// Reduces a set of triangles to the directed edges that no neighbour cancels, then walks those
// edges end to start into polygon loops. Extraction hands its result to setBoundary, which
// rebuilds edges_ and the index by start vertex that both chaining methods search. Chaining spends
// edges by setting used, so a second pass needs extract or setBoundary before it. Loops are added
// to whatever the caller's set already holds.
constexpr int kCsgChainSteps = 250;
constexpr int kShadowChainSteps = 1000;
constexpr float kPi = 3.14159265358979f;

// The turn from the current edge into a candidate, measured about n: the
// candidate with the smallest value leaves the region's outline the sharpest
// way, which keeps loops touching at a vertex apart.
float turnAngle(const MeshVertex* vertices, const Vec3& n, uint32_t currentStart, uint32_t currentEnd,
                uint32_t candidateStart, uint32_t candidateEnd, float pointTolerance) {
  const Vec3 din = unit3(sub3(vertices[currentStart].position, vertices[currentEnd].position));
  const Vec3 s = unit3(cross3(din, n));
  const Vec3 dout = unit3(sub3(vertices[candidateEnd].position, vertices[candidateStart].position));
  const Vec3 t = unit3(cross3(dout, n));
  const float c = dot3(din, dout);
  const float q = dot3(s, t);
  if (c < -pointTolerance) return kPi + std::atan(q / c);
  if (c > pointTolerance) {
    const float angle = std::atan(q / c);
    return angle < 0.0f ? angle + 2.0f * kPi : angle;
  }
  return q > 0.0f ? kPi / 2.0f : 3.0f * kPi / 2.0f;
}

}  // namespace

// Cancelled edges are only flagged, since heads_ and tails_ hold positions in edges_ that an erase
// would shift. For faces 0,1,2 and 0,2,3 the first adds 0-1, 1-2, 2-0; then 0-2 cancels 2-0, and
// 0-1, 1-2, 2-3, 3-0 remain.
void RegionOutline::extract(const MeshObject& mesh, const std::vector<int32_t>& faces) {
  edges_.clear();
  edges_.reserve(3 * faces.size());
  heads_.clear(3 * faces.size());
  tails_.clear(3 * faces.size());
  for (const int32_t f : faces) {
    const uint32_t* v = mesh.faces[f].v;
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = v[k];
      const uint32_t b = v[k == 2 ? 0 : k + 1];
      int32_t& reversed = heads_.at(directedPairKey(b, a));
      if (reversed != KeyIndexMap::kAbsent) {
        edges_[reversed].used = 1;
        // The oldest live edge of that direction goes first and its successor becomes the head.
        // The -1 that ends a chain must equal kAbsent, or a used-up direction would still look
        // occupied.
        reversed = edges_[reversed].nextSameKey;
        continue;
      }
      const int32_t e = static_cast<int32_t>(edges_.size());
      edges_.push_back(Edge{a, b, -1, 0});
      int32_t& head = heads_.at(directedPairKey(a, b));
      int32_t& tail = tails_.at(directedPairKey(a, b));
      // An emptied chain leaves a stale tail behind; testing head keeps a new edge from being
      // linked to a cancelled one.
      if (head == KeyIndexMap::kAbsent) {
        head = e;
      } else {
        edges_[tail].nextSameKey = e;
      }
      tail = e;
    }
  }
  // The cancelled edges leave; the rest keep their order.
  boundary_.clear();
  for (const Edge& e : edges_) {
    if (e.used == 0) boundary_.push_back(BoundaryEdge{e.start, e.end});
  }
  setBoundary(boundary_);
}

void RegionOutline::setBoundary(const std::vector<BoundaryEdge>& boundary) {
  // boundary may be boundary_ itself: edges_ is rebuilt from it first.
  edges_.clear();
  for (const BoundaryEdge& e : boundary) edges_.push_back(Edge{e.start, e.end, -1, 0});
  indexByStart();
}

// Starts 5, 2, 5 give byStart_ 1, 0, 2 and runFirst_ 0, 1, 3. The stable sort keeps boundary order
// within a run, which lets firstFree return the earliest edge.
void RegionOutline::indexByStart() {
  const int32_t count = static_cast<int32_t>(edges_.size());
  byStart_.resize(edges_.size());
  for (int32_t i = 0; i < count; ++i) byStart_[i] = i;
  std::stable_sort(byStart_.begin(), byStart_.end(),
                   [this](int32_t a, int32_t b) { return edges_[a].start < edges_[b].start; });
  runOfStart_.clear(edges_.size());
  runFirst_.clear();
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0 && edges_[byStart_[i]].start == edges_[byStart_[i - 1]].start) continue;
    runOfStart_.at(edges_[byStart_[i]].start) = static_cast<int32_t>(runFirst_.size());
    runFirst_.push_back(i);
  }
  // Copied before the closing count goes in, so there is one cursor per run, while runFirst_[run +
  // 1] also works for the last run.
  runCursor_ = runFirst_;
  runFirst_.push_back(count);
}

// Starts at the cursor, but used edges may still lie further on, so the caller has to test each
// one.
void RegionOutline::runOf(uint32_t v, int32_t& first, int32_t& end) const {
  const int32_t run = runOfStart_.find(v);
  if (run == KeyIndexMap::kAbsent) {
    first = end = 0;
    return;
  }
  first = runCursor_[run];
  end = runFirst_[run + 1];
}

int32_t RegionOutline::firstFree(uint32_t v) {
  const int32_t run = runOfStart_.find(v);
  if (run == KeyIndexMap::kAbsent) return -1;
  // Edges never become free again, so the run's cursor only moves forward.
  int32_t& cursor = runCursor_[run];
  const int32_t end = runFirst_[run + 1];
  while (cursor < end && edges_[byStart_[cursor]].used != 0) ++cursor;
  return cursor < end ? byStart_[cursor] : -1;
}

// Every edge before startEdge is already used and runs keep boundary order, so firstFree at the
// start vertex returns startEdge: a chain closes the first time it comes back. A dead end still
// leaves a loop, and a chain cut off after 250 steps holds 251 indices.
void RegionOutline::chainForCsg(PolygonLoopSet& loops) {
  const int32_t count = static_cast<int32_t>(edges_.size());
  for (int32_t startEdge = 0; startEdge < count; ++startEdge) {
    if (edges_[startEdge].used != 0) continue;
    PolygonLoop& loop = loops.append()->payload;
    loop.indices.append(edges_[startEdge].start);
    // The start edge stays free while the chain looks for its way back to it.
    int32_t current = startEdge;
    for (int step = 0; step < kCsgChainSteps; ++step) {
      const int32_t next = firstFree(edges_[current].end);
      if (next < 0 || next == startEdge) break;
      edges_[next].used = 1;
      loop.indices.append(edges_[next].start);
      current = next;
    }
    edges_[startEdge].used = 1;
  }
}

void RegionOutline::chainForShadows(const MeshVertex* vertices, const Vec3& n, float pointTolerance,
                                    PolygonLoopSet& loops) {
  const int32_t count = static_cast<int32_t>(edges_.size());
  for (int32_t startEdge = 0; startEdge < count; ++startEdge) {
    if (edges_[startEdge].used != 0) continue;
    // Built apart from loops, since an open chain is dropped; its edges stay used and start no
    // other loop.
    PolygonLoop loop;
    loop.indices.append(edges_[startEdge].start);
    int32_t current = startEdge;
    bool closed = false;
    int step = 0;
    for (; step < kShadowChainSteps; ++step) {
      int32_t next = -1;
      if (step == 0) {
        next = firstFree(edges_[current].end);
      } else {
        candidates_.clear();
        int32_t first = 0;
        int32_t end = 0;
        runOf(edges_[current].end, first, end);
        for (int32_t i = first; i < end; ++i) {
          if (edges_[byStart_[i]].used == 0) candidates_.push_back(byStart_[i]);
        }
        float best = 2.0f * kPi;
        // The start edge is still free and may be among the candidates, so returning to its vertex
        // closes the chain only if it is the one chosen.
        for (const int32_t c : candidates_) {
          if (next < 0) next = c;
          if (candidates_.size() == 1) break;
          const float angle = turnAngle(vertices, n, edges_[current].start, edges_[current].end, edges_[c].start,
                                        edges_[c].end, pointTolerance);
          if (angle < best) {
            best = angle;
            next = c;
          }
        }
      }
      if (next < 0) break;
      if (next == startEdge) {
        closed = true;
        break;
      }
      edges_[next].used = 1;
      loop.indices.append(edges_[next].start);
      current = next;
    }
    edges_[startEdge].used = 1;
    // step equals 1000 only when the loop ran out without a break, so a chain that long is kept
    // although it did not close.
    if (!closed && step < kShadowChainSteps) continue;
    PolygonLoop& kept = loops.append()->payload;
    copyLoop(kept, loop);
  }
}

}  // namespace kro
