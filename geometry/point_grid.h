// PointGrid: the vertices of a mesh sorted into the cells of a uniform grid, so
// that the welds test a vertex only against the vertices of the 27 cells around
// it instead of against every earlier vertex. Internal to the geometry code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/mesh_records.h"

namespace kro {

class PointGrid {
 public:
  // Cells are made large enough that every pair whose computed distance is
  // below reach lies in neighbouring cells. A reach that is not above 0 matches
  // nothing, so it leaves every vertex out, as it does a non-finite position.
  PointGrid(const MeshVertex* vertices, int32_t count, double reach);

  // Calls visit(begin, end) for each bucket of the 27 cells around vertex i,
  // its vertex indices ascending; nothing for a vertex left out. Two cells may
  // share a bucket, so a bucket can come twice and hold vertices of other cells:
  // callers test every candidate with their own comparison.
  template <typename Visit>
  void forEachNeighbourBucket(int32_t i, Visit visit) const {
    if (!placed_[static_cast<size_t>(i)]) return;
    const int64_t* cell = &cells_[3 * static_cast<size_t>(i)];
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const size_t b = bucketOf(cell[0] + dx, cell[1] + dy, cell[2] + dz);
          visit(entries_.data() + bucketStart_[b], entries_.data() + bucketStart_[b + 1]);
        }
      }
    }
  }

 private:
  size_t bucketOf(int64_t x, int64_t y, int64_t z) const;

  std::vector<uint8_t> placed_;        // per vertex: 1 when it has a cell
  std::vector<int64_t> cells_;         // per vertex: its cell x, y, z
  std::vector<int32_t> bucketStart_;   // bucket b holds entries_[start[b] .. start[b + 1])
  std::vector<int32_t> entries_;       // vertex indices, ascending within a bucket
  uint64_t bucketMask_ = 0;
};

}  // namespace kro
