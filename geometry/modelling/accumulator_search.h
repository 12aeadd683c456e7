// The search structures of MeshAccumulator: a grid of the gathered vertices for
// the welded append and a directed-edge index for the adjacency lookups. Both
// answer exactly what the plain scans over the whole gathering would.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/mesh/mesh_records.h"
#include "geometry/modelling/chained_index.h"

namespace kro {

// The welded append's distance test: strictly nearer than the tolerance, the
// distance taken as Vec3::length of the float difference. NaN and infinite
// coordinates never pass it.
inline bool nearerThan(const Vec3& a, const Vec3& b, float tolerance) {
  return a.minus(b.x, b.y, b.z).length() < tolerance;
}

// The gathered vertices by cell. Cells are never smaller than the tolerance, so
// every vertex within reach of a point lies in one of the 27 cells around it;
// those candidates get the distance test itself, and the highest index that
// passes is the answer, as a scan of the whole array would give.
class AccumulatorVertexGrid {
 public:
  void drop() { built = false; }
  // Makes the grid hold the positions of vertices [0, count) of the gathering
  // numbered generation, with cells fit for the tolerance.
  void update(const MeshVertex* vertices, int32_t count, uint64_t generation, float tolerance);
  // The highest-indexed vertex nearer than the tolerance to p, or -1; the grid
  // must have been updated for this tolerance.
  int32_t lastWithin(const MeshVertex* vertices, const Vec3& p, float tolerance) const;

 private:
  CellKey cellOf(const Vec3& p) const;

  bool built = false;
  uint64_t builtGeneration = 0;
  double cellSize = 0.0;
  int32_t indexed = 0;  // vertices [0, indexed) are in the cells
  ChainHeads<CellKey> cells;
  std::vector<int32_t> next;  // per vertex: the next lower index in its cell
};

// Every directed edge of the gathered faces: edge entry 3g + m runs from corner
// m to corner m + 1 of face g. Entries are bucketed by the low bits of their
// start vertex, so faces near each other in the arrays look at buckets near
// each other, and sorted within a bucket, so that even a vertex with a fan of
// thousands of faces is searched in logarithmic time.
class AccumulatorEdgeIndex {
 public:
  void drop() { built = false; }
  // Builds the index unless it already describes faces [0, faceCount) of the
  // gathering numbered generation.
  void ensure(const MeshFace* faces, int32_t faceCount, uint64_t generation);
  // The lowest face other than f with a corner m whose index is from while the
  // index of corner m + 1 is to; corner receives the last such m of that face.
  // -1 when there is none.
  int32_t firstFaceWithEdge(int32_t f, uint32_t from, uint32_t to, int* corner) const;

 private:
  struct Edge {
    uint32_t from;
    uint32_t to;
    int32_t entry;
    bool operator<(const Edge& other) const {
      if (from != other.from) return from < other.from;
      if (to != other.to) return to < other.to;
      return entry < other.entry;
    }
  };

  bool built = false;
  uint64_t builtGeneration = 0;
  int32_t builtFaceCount = 0;
  uint32_t bucketMask = 0;
  std::vector<int32_t> bucketStart;  // bucket b holds edges[bucketStart[b] .. bucketStart[b + 1])
  std::vector<int32_t> fill;
  std::vector<Edge> edges;
};

}  // namespace kro
