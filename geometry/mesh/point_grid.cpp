#include "geometry/mesh/point_grid.h"

#include <cmath>

namespace kro {
namespace {

// The computed distance of two float positions can fall below the reach while
// the true one is a little above it: each rounding adds a relative 2^-24, and
// squared differences below about 1e-22 underflow to 0. With cells 4 times the
// larger of the reach and that floor, such a pair lies at most 0.26 cells apart
// along each axis, the division into cells rounding included; a vertex further
// than 0.3 cells from a side of its cell has no partner beyond it, so most
// vertices look into fewer than 8 cells.
constexpr double kCellPerReach = 4.0;
constexpr double kUnderflowReach = 1e-20;
constexpr double kNearSide = 0.3;
// Cell coordinates are clamped before the integer conversion (a tiny cell over
// a huge coordinate would overflow it). Clamping moves no two points apart, so
// neighbours stay neighbours; far points merely share the edge cells.
constexpr double kPointGridCellLimit = 1099511627776.0;  // 2^40

// The cell along one axis, and the near-side bits of that axis.
int64_t cellCoordinate(float x, double cellSize, int axis, uint8_t& near) {
  const double q = std::min(std::max(static_cast<double>(x) / cellSize, -kPointGridCellLimit), kPointGridCellLimit);
  const double cell = std::floor(q);
  if (q - cell < kNearSide) near = static_cast<uint8_t>(near | 1u << (2 * axis));
  if (q - cell > 1.0 - kNearSide) near = static_cast<uint8_t>(near | 2u << (2 * axis));
  return static_cast<int64_t>(cell);
}

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

PointGrid::PointGrid(const MeshVertex* vertices, int32_t count, double reach, Vec3 MeshVertex::*field) {
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  slots_.assign(n, -1);
  size_t buckets = 1;
  while (buckets < n) buckets *= 2;
  bucketMask_ = buckets - 1;
  bucketStart_.assign(buckets + 1, 0);
  occupied_.assign((buckets + 63) / 64, 0);

  // Non-finite positions never come within any reach: their differences are
  // infinite or not numbers.
  std::vector<Entry> placed;
  if (reach > 0.0) {
    cellSize_ = kCellPerReach * std::max(reach, kUnderflowReach);
    placed.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      Entry e{};
      if (!entryAt(vertices[i].*field, e)) continue;
      e.index = static_cast<int32_t>(i);
      const size_t b = bucketOf(e.cell[0], e.cell[1], e.cell[2]);
      ++bucketStart_[b + 1];
      occupied_[b / 64] |= uint64_t{1} << (b % 64);
      placed.push_back(e);
    }
  }
  for (size_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
  entries_.resize(placed.size());
  // Filling in vertex order keeps each bucket ascending.
  std::vector<int32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
  for (const Entry& e : placed) {
    const int32_t slot = next[bucketOf(e.cell[0], e.cell[1], e.cell[2])]++;
    entries_[static_cast<size_t>(slot)] = e;
    slots_[static_cast<size_t>(e.index)] = slot;
  }
}

bool PointGrid::entryAt(const Vec3& p, Entry& out) const {
  if (!(cellSize_ > 0.0) || !finite(p)) return false;
  out = Entry{-1, p, {0, 0, 0}, 0};
  out.cell[0] = cellCoordinate(p.x, cellSize_, 0, out.near);
  out.cell[1] = cellCoordinate(p.y, cellSize_, 1, out.near);
  out.cell[2] = cellCoordinate(p.z, cellSize_, 2, out.near);
  return true;
}

// Rows of cells along x take consecutive buckets, so the neighbours a vertex
// looks into along x share cache lines; the rows themselves are scattered.
size_t PointGrid::bucketOf(int64_t x, int64_t y, int64_t z) const {
  uint64_t h = static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<size_t>((h + static_cast<uint64_t>(x)) & bucketMask_);
}

}  // namespace kro
