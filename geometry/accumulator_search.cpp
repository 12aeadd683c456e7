#include "geometry/accumulator_search.h"

#include <algorithm>
#include <cmath>

namespace kro {
namespace {

// Cell coordinates stay within +-2^30: clamping keeps neighbouring points in
// neighbouring cells, and the conversion to int never overflows.
constexpr double kCellLimit = 1073741824.0;

// A little over the tolerance absorbs the rounding of the float distance; the
// floor keeps cells above the reach of distances whose squares underflow.
double cellSizeFor(float tolerance) {
  return std::max(static_cast<double>(tolerance) * (1.0 + 1.0 / 1024.0), std::ldexp(1.0, -60));
}

bool isFinite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

uint64_t edgeKey(uint32_t from, uint32_t to) { return static_cast<uint64_t>(from) << 32 | to; }

}  // namespace

CellKey AccumulatorVertexGrid::cellOf(const Vec3& p) const {
  // An infinite cell (infinite tolerance) puts every finite point in cell 0.
  const auto axis = [this](float v) {
    const double c = std::floor(static_cast<double>(v) / cellSize);
    return static_cast<int32_t>(std::min(kCellLimit, std::max(-kCellLimit, c)));
  };
  return CellKey{axis(p.x), axis(p.y), axis(p.z)};
}

void AccumulatorVertexGrid::update(const MeshVertex* vertices, int32_t count, uint64_t generation,
                                   float tolerance) {
  const double wanted = cellSizeFor(tolerance);
  // Cells far larger than needed would still answer right, only slowly.
  if (!built || builtGeneration != generation || count < indexed || wanted > cellSize ||
      wanted * 16.0 < cellSize) {
    built = true;
    builtGeneration = generation;
    cellSize = wanted;
    indexed = 0;
    cells.clear(static_cast<size_t>(count));
    next.clear();
  }
  next.resize(static_cast<size_t>(count));
  for (int32_t i = indexed; i < count; ++i) {
    const Vec3& p = vertices[i].position;
    // A vertex with a NaN or infinite coordinate can never be within reach.
    if (isFinite(p)) cells.prepend(cellOf(p), i, next.data());
  }
  indexed = count;
}

int32_t AccumulatorVertexGrid::lastWithin(const MeshVertex* vertices, const Vec3& p, float tolerance) const {
  if (!(tolerance > 0.0f) || !isFinite(p)) return -1;
  const CellKey centre = cellOf(p);
  int32_t best = -1;
  for (int32_t dx = -1; dx <= 1; ++dx) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dz = -1; dz <= 1; ++dz) {
        // Chains run from the highest index down: the first pass is the cell's best.
        for (int32_t i = cells.head(CellKey{centre.x + dx, centre.y + dy, centre.z + dz}); i > best; i = next[i]) {
          if (nearerThan(vertices[i].position, p, tolerance)) {
            best = i;
            break;
          }
        }
      }
    }
  }
  return best;
}

void AccumulatorEdgeIndex::ensure(const MeshFace* faces, int32_t faceCount, uint64_t generation) {
  if (built && builtGeneration == generation && builtFaceCount == faceCount) return;
  const int32_t entries = 3 * faceCount;
  heads.clear(static_cast<size_t>(entries));
  next.assign(static_cast<size_t>(entries), -1);
  // Prepending from the last entry down leaves every chain in ascending order.
  for (int32_t e = entries - 1; e >= 0; --e) {
    const uint32_t* v = faces[e / 3].v;
    const int m = e % 3;
    heads.prepend(edgeKey(v[m], v[(m + 1) % 3]), e, next.data());
  }
  built = true;
  builtGeneration = generation;
  builtFaceCount = faceCount;
}

int32_t AccumulatorEdgeIndex::firstFaceWithEdge(int32_t f, uint32_t from, uint32_t to, int* corner) const {
  int32_t e = heads.head(edgeKey(from, to));
  while (e >= 0 && e / 3 == f) e = next[e];
  if (e < 0) return -1;
  const int32_t g = e / 3;
  for (; e >= 0 && e / 3 == g; e = next[e]) *corner = e % 3;
  return g;
}

}  // namespace kro
