#include "geometry/point_grid.h"

#include <cmath>

namespace kro {
namespace {

// The computed distance of two float positions can fall below the reach while
// the true one is a little above it: each rounding adds a relative 2^-24, and
// squared differences below about 1e-22 underflow to 0. Cells 1.5 times the
// larger of the reach and that floor keep such pairs within one cell of each
// other, the division into cells rounding included.
constexpr double kCellPerReach = 1.5;
constexpr double kUnderflowReach = 1e-20;
// Cell coordinates are clamped before the integer conversion (a tiny cell over
// a huge coordinate would overflow it). Clamping moves no two points apart, so
// neighbours stay neighbours; far points merely share the edge cells.
constexpr double kCellLimit = 1099511627776.0;  // 2^40

int64_t cellCoordinate(float x, double cellSize) {
  const double q = std::floor(static_cast<double>(x) / cellSize);
  return static_cast<int64_t>(std::min(std::max(q, -kCellLimit), kCellLimit));
}

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

PointGrid::PointGrid(const MeshVertex* vertices, int32_t count, double reach) {
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  placed_.assign(n, 0);
  cells_.assign(3 * n, 0);
  size_t buckets = 1;
  while (buckets < 2 * n) buckets *= 2;
  bucketMask_ = buckets - 1;
  bucketStart_.assign(buckets + 1, 0);

  // Non-finite positions never come within any reach: their differences are
  // infinite or not numbers.
  if (reach > 0.0) {
    const double cellSize = kCellPerReach * std::max(reach, kUnderflowReach);
    for (size_t i = 0; i < n; ++i) {
      const Vec3& p = vertices[i].position;
      if (!finite(p)) continue;
      placed_[i] = 1;
      int64_t* cell = &cells_[3 * i];
      cell[0] = cellCoordinate(p.x, cellSize);
      cell[1] = cellCoordinate(p.y, cellSize);
      cell[2] = cellCoordinate(p.z, cellSize);
      ++bucketStart_[bucketOf(cell[0], cell[1], cell[2]) + 1];
    }
  }
  for (size_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
  entries_.assign(static_cast<size_t>(bucketStart_[buckets]), 0);
  // Filling in vertex order keeps each bucket ascending.
  std::vector<int32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    if (!placed_[i]) continue;
    const int64_t* cell = &cells_[3 * i];
    entries_[static_cast<size_t>(next[bucketOf(cell[0], cell[1], cell[2])]++)] = static_cast<int32_t>(i);
  }
}

size_t PointGrid::bucketOf(int64_t x, int64_t y, int64_t z) const {
  uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<size_t>(h & bucketMask_);
}

}  // namespace kro
