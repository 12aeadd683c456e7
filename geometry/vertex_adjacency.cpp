// Per-vertex lists of coincident vertices. The positions are binned in a grid
// of cells one tolerance wide, so each vertex only meets the vertices of its
// own and the 26 surrounding cells instead of the whole mesh.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "geometry/mesh_object.h"
#include "geometry/tolerances.h"

namespace kro {
namespace {

struct Cell {
  int64_t x;
  int64_t y;
  int64_t z;
  bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CellHash {
  size_t operator()(const Cell& c) const {
    uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h);
  }
};

// Grid coordinate of one axis; far-away values share the outermost cells,
// which only costs time. False for a coordinate that is not a number.
bool cellCoordinate(float value, float size, int64_t& out) {
  const double c = std::floor(static_cast<double>(value) / static_cast<double>(size));
  if (std::isnan(c)) return false;
  const double limit = 4.0e18;
  out = static_cast<int64_t>(c < -limit ? -limit : (c > limit ? limit : c));
  return true;
}

bool coincident(const Vec3& a, const Vec3& b, float tolerance) {
  return a.minus(b.x, b.y, b.z).length() < tolerance;
}

}  // namespace

void MeshObject::buildVertexAdjacency() {
  // A block left by an earlier build would otherwise be lost.
  freeVertexAdjacency();
  const size_t count = vertexCount > 0 ? static_cast<size_t>(vertexCount) : 0;
  vertexAdjacency = static_cast<int32_t*>(std::calloc(count * kAdjacencyStride + 1, sizeof(int32_t)));
  for (size_t i = 0; i < count; ++i) vertexAdjacency[i * kAdjacencyStride] = -1;
  const float tolerance = coplanarTolerance;
  if (count == 0 || !(tolerance > 0.0f)) return;  // nothing lies closer than 0

  std::vector<Cell> cells(count);
  std::vector<bool> placed(count, false);
  std::unordered_map<Cell, std::vector<int32_t>, CellHash> grid;
  grid.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const Vec3& p = vertices[i].position;
    Cell& c = cells[i];
    if (!cellCoordinate(p.x, tolerance, c.x) || !cellCoordinate(p.y, tolerance, c.y) ||
        !cellCoordinate(p.z, tolerance, c.z)) {
      continue;  // no distance to a non-number is below the tolerance
    }
    placed[i] = true;
    grid[c].push_back(static_cast<int32_t>(i));  // indices ascend within a cell
  }

  std::vector<int32_t> found;
  for (size_t i = 0; i < count; ++i) {
    if (!placed[i]) continue;
    const Vec3& p = vertices[i].position;
    found.clear();
    for (int dz = -1; dz <= 1; ++dz) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const auto it = grid.find(Cell{cells[i].x + dx, cells[i].y + dy, cells[i].z + dz});
          if (it == grid.end()) continue;
          for (const int32_t j : it->second) {
            if (coincident(p, vertices[j].position, tolerance)) found.push_back(j);
          }
        }
      }
    }
    // The lists hold the lowest indices first and keep room for the end mark.
    std::sort(found.begin(), found.end());
    const size_t kept = std::min(found.size(), static_cast<size_t>(kAdjacencyStride - 1));
    int32_t* list = vertexAdjacency + i * kAdjacencyStride;
    std::copy(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept), list);
    list[kept] = -1;
  }
}

void MeshObject::freeVertexAdjacency() {
  std::free(vertexAdjacency);
  vertexAdjacency = nullptr;
}

}  // namespace kro
