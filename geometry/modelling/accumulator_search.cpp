#include "geometry/modelling/accumulator_search.h"

#include <algorithm>
#include <cmath>

namespace kro {
namespace {

// Cell coordinates stay within +-2^30: clamping keeps neighbouring points in
// neighbouring cells, and the conversion to int never overflows.
constexpr double kAccumulatorSearchCellLimit = 1073741824.0;

// A little over the tolerance absorbs the rounding of the float distance; the
// floor keeps cells above the reach of distances whose squares underflow.
double cellSizeFor(float tolerance) {
  return std::max(static_cast<double>(tolerance) * (1.0 + 1.0 / 1024.0), std::ldexp(1.0, -60));
}

bool isFinite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

CellKey AccumulatorVertexGrid::cellOf(const Vec3& p) const {
  // An infinite cell (infinite tolerance) puts every finite point in cell 0.
  const auto axis = [this](float v) {
    const double c = std::floor(static_cast<double>(v) / cellSize);
    return static_cast<int32_t>(std::min(kAccumulatorSearchCellLimit, std::max(-kAccumulatorSearchCellLimit, c)));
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
  const size_t entries = 3 * static_cast<size_t>(faceCount);
  // As many buckets as edges: distinct vertices share one only when their
  // indices lie that far apart.
  size_t buckets = 16;
  while (buckets < entries) buckets *= 2;
  bucketMask = static_cast<uint32_t>(buckets - 1);
  bucketStart.assign(buckets + 1, 0);
  for (size_t e = 0; e < entries; ++e) ++bucketStart[(faces[e / 3].v[e % 3] & bucketMask) + 1];
  for (size_t b = 0; b < buckets; ++b) bucketStart[b + 1] += bucketStart[b];
  fill.assign(bucketStart.begin(), bucketStart.end() - 1);
  edges.resize(entries);
  for (size_t e = 0; e < entries; ++e) {
    const uint32_t* v = faces[e / 3].v;
    const size_t m = e % 3;
    edges[fill[v[m] & bucketMask]++] = Edge{v[m], v[(m + 1) % 3], static_cast<int32_t>(e)};
  }
  for (size_t b = 0; b < buckets; ++b) {
    if (bucketStart[b + 1] - bucketStart[b] > 1) {
      std::sort(edges.begin() + bucketStart[b], edges.begin() + bucketStart[b + 1]);
    }
  }
  built = true;
  builtGeneration = generation;
  builtFaceCount = faceCount;
}

int32_t AccumulatorEdgeIndex::firstFaceWithEdge(int32_t f, uint32_t from, uint32_t to, int* corner) const {
  const uint32_t b = from & bucketMask;
  const auto end = edges.begin() + bucketStart[b + 1];
  // The pair's edges in ascending entry order, that is by face, then corner.
  auto at = std::lower_bound(edges.begin() + bucketStart[b], end, Edge{from, to, -1});
  const auto holds = [&](int32_t face) {
    return at != end && at->from == from && at->to == to && (face < 0 || at->entry / 3 == face);
  };
  while (holds(f)) ++at;
  if (!holds(-1)) return -1;
  const int32_t g = at->entry / 3;
  for (; holds(g); ++at) *corner = at->entry % 3;
  return g;
}

}  // namespace kro
