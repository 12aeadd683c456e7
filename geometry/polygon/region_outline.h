// The outline of one planar region for the re-triangulation: the boundary
// edges of the region's faces and their chaining into polygon loops, in the
// CSG form (first continuing edge) and the shadow form (sharpest turn).
// Internal to the geometry code.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/vec.h"
#include "geometry/polygon/key_index_map.h"
#include "geometry/polygon/polygon_loops.h"

namespace kro {

class MeshObject;

// One directed boundary edge.
struct BoundaryEdge {
  uint32_t start;
  uint32_t end;
};

class RegionOutline {
 public:
  // The boundary of the faces, taken in the order given: every face edge
  // (0-1, 1-2, 2-0) cancels the first boundary edge running the other way, or
  // else joins the boundary at its end. What is left keeps its faces' winding.
  void extract(const MeshObject& mesh, const std::vector<int32_t>& faces);
  // Takes the edges as the boundary, in order, all free.
  void setBoundary(const std::vector<BoundaryEdge>& boundary);
  // The boundary of the last extract, in order.
  const std::vector<BoundaryEdge>& boundary() const { return boundary_; }
  // Every chain becomes a loop: from the first free edge, the first free edge
  // that continues it, until the chain closes, stops or makes 250 steps.
  void chainForCsg(PolygonLoopSet& loops);
  // After the first continuation the edge turning least about n wins; only
  // chains that close, or that reach 1000 steps, become loops.
  void chainForShadows(const MeshVertex* vertices, const Vec3& n, float pointTolerance, PolygonLoopSet& loops);

 private:
  struct Edge {
    uint32_t start;
    uint32_t end;
    int32_t nextSameKey;  // the next boundary edge of the same direction, -1 for none
    uint8_t used;         // cancelled during extraction, chained afterwards
  };

  // Orders the boundary by start vertex (stable), so the continuations of a
  // vertex are one run of byStart_.
  void indexByStart();
  // Positions in byStart_ of the run of edges starting at v: [first, end).
  void runOf(uint32_t v, int32_t& first, int32_t& end) const;
  // The first free edge starting at v, in boundary order; -1 for none.
  int32_t firstFree(uint32_t v);

  std::vector<Edge> edges_;
  std::vector<BoundaryEdge> boundary_;
  // Head and tail of each direction's chain of live edges.
  KeyIndexMap heads_;
  KeyIndexMap tails_;
  std::vector<int32_t> byStart_;
  // Run number of each start vertex; run r is byStart_[runFirst_[r] ..
  // runFirst_[r + 1]).
  KeyIndexMap runOfStart_;
  std::vector<int32_t> runFirst_;
  // Per run: the first position that may still hold a free edge.
  std::vector<int32_t> runCursor_;
  std::vector<int32_t> candidates_;
};

}  // namespace kro
