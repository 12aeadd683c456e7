// PointGrid: the vertices of a mesh sorted into the cells of a uniform grid, so
// that the welds test a vertex only against the vertices of the few cells
// around it instead of against every earlier vertex. Internal to the geometry
// code.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/mesh/mesh_records.h"

namespace kro {

class PointGrid {
 public:
  // A vertex in its bucket, with a copy of its position so that candidates are
  // tested without visiting their records.
  struct Entry {
    int32_t index;
    Vec3 position;
    int64_t cell[3];
    // Bit 2a set when a vertex within reach can lie in the lower neighbour
    // along axis a, bit 2a + 1 for the upper one.
    uint8_t near;
  };

  // Cells are made large enough that every pair whose computed distance is
  // below reach lies in neighbouring cells. A reach that is not above 0 matches
  // nothing, so it leaves every vertex out, as it does a non-finite position.
  // The grid is made of the field chosen (local positions unless told).
  PointGrid(const MeshVertex* vertices, int32_t count, double reach,
            Vec3 MeshVertex::*field = &MeshVertex::position);

  // An entry (index -1) for any point, to search the grid around it; false for
  // a point that is not finite or a grid that matches nothing.
  bool entryAt(const Vec3& p, Entry& out) const;

  // Every placed vertex, bucket by bucket: the order that keeps a vertex's
  // own bucket and its neighbours along x close in memory.
  const std::vector<Entry>& entries() const { return entries_; }
  // The entry of vertex i, or null for a vertex left out.
  const Entry* entryOf(int32_t i) const {
    const int32_t slot = slots_[static_cast<size_t>(i)];
    return slot < 0 ? nullptr : &entries_[static_cast<size_t>(slot)];
  }

  // Calls visit(begin, end) for the bucket of each cell that a vertex within
  // reach of the entry's vertex can lie in (its own and at most one neighbour
  // along each axis, up to 8), entries by ascending vertex index. Two cells may
  // share a bucket, so a bucket can come twice and hold vertices of other
  // cells: callers test every candidate with their own comparison.
  template <typename Visit>
  void forEachNeighbourBucket(const Entry& e, Visit visit) const {
    const auto low = [&](int axis) { return (e.near >> (2 * axis)) & 1 ? -1 : 0; };
    const auto high = [&](int axis) { return (e.near >> (2 * axis + 1)) & 1 ? 1 : 0; };
    for (int64_t dz = low(2); dz <= high(2); ++dz) {
      for (int64_t dy = low(1); dy <= high(1); ++dy) {
        for (int64_t dx = low(0); dx <= high(0); ++dx) {
          const size_t b = bucketOf(e.cell[0] + dx, e.cell[1] + dy, e.cell[2] + dz);
          if ((occupied_[b / 64] >> (b % 64) & 1) == 0) continue;
          visit(entries_.data() + bucketStart_[b], entries_.data() + bucketStart_[b + 1]);
        }
      }
    }
  }

 private:
  size_t bucketOf(int64_t x, int64_t y, int64_t z) const;

  std::vector<int32_t> slots_;        // per vertex: its entry, -1 when left out
  std::vector<int32_t> bucketStart_;  // bucket b holds entries_[start[b] .. start[b + 1])
  // One bit per bucket, set when it holds a vertex: small enough to stay in
  // cache, so most empty neighbour cells cost no memory access.
  std::vector<uint64_t> occupied_;
  std::vector<Entry> entries_;        // ascending vertex index within a bucket
  uint64_t bucketMask_ = 0;
  double cellSize_ = 0.0;  // 0: the reach matches nothing
};

}  // namespace kro
