// Per-vertex lists of coincident vertices. The positions are binned in a grid
// of cells at least one tolerance wide on each axis, packed into one 63-bit key per vertex
// and radix-sorted; walking the vertices in key order, nine cursors (one per
// neighbouring column of cells) only ever move forward. Each vertex so meets
// the vertices of its own and the 26 surrounding cells, never the whole mesh,
// and the work grows linearly with the vertex count.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"

namespace kro {
namespace {

constexpr int kRadixBits = 11;

struct Binned {
  uint64_t key;  // cell x, y, z, each offset by 1 so that a neighbour below stays >= 0
  int32_t index;
  Vec3 position;
};

// The key layout: z in the low zBits, y above it, x on top.
struct KeyLayout {
  int yShift;
  int xShift;
  uint64_t pack(uint64_t x, uint64_t y, uint64_t z) const { return (x << xShift) | (y << yShift) | z; }
};

// Bits that hold the cell numbers of an axis whose positions span cells + 1
// cells: 1 .. cells + 1, and one more on each side for the neighbours.
int bitsFor(double cells) {
  int bits = 1;
  while (bits < 63 && static_cast<double>(uint64_t{1} << bits) < cells + 3.0) ++bits;
  return bits;
}

bool adjacencyFinite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool coincident(const Vec3& a, const Vec3& b, float tolerance) {
  return a.minus(b.x, b.y, b.z).length() < tolerance;
}

// Stable LSD radix sort on the low keyBits of the key; a pass whose digit is
// the same for every entry is skipped. Equal keys keep their index order.
void sortByKey(std::vector<Binned>& entries, int keyBits) {
  constexpr uint64_t kDigit = (1u << kRadixBits) - 1;
  std::vector<Binned> scratch(entries.size());
  std::vector<size_t> counts(kDigit + 2);
  for (int shift = 0; shift < keyBits; shift += kRadixBits) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const Binned& e : entries) ++counts[((e.key >> shift) & kDigit) + 1];
    if (counts[((entries[0].key >> shift) & kDigit) + 1] == entries.size()) continue;
    for (uint64_t b = 0; b <= kDigit; ++b) counts[b + 1] += counts[b];
    for (const Binned& e : entries) scratch[counts[(e.key >> shift) & kDigit]++] = e;
    entries.swap(scratch);
  }
}

}  // namespace

void MeshObject::buildVertexAdjacency(const Tolerances& t) {
  // A block left by an earlier build would otherwise be lost.
  freeVertexAdjacency();
  const size_t count = vertexCount > 0 ? static_cast<size_t>(vertexCount) : 0;
  vertexAdjacency = static_cast<int32_t*>(std::calloc(count * kAdjacencyStride + 1, sizeof(int32_t)));
  const float tolerance = t.coplanar;
  // Nothing lies closer than 0: every list is empty.
  if (!(tolerance > 0.0f)) {
    for (size_t i = 0; i < count; ++i) vertexAdjacency[i * kAdjacencyStride] = -1;
    return;
  }

  // No distance to a position that is not finite is below the tolerance: such
  // vertices keep empty lists.
  std::vector<Binned> entries;
  entries.reserve(count);
  double low[3] = {INFINITY, INFINITY, INFINITY};
  double high[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (size_t i = 0; i < count; ++i) {
    const Vec3& p = vertices[i].position;
    if (!adjacencyFinite(p)) {
      vertexAdjacency[i * kAdjacencyStride] = -1;
      continue;
    }
    entries.push_back(Binned{0, static_cast<int32_t>(i), p});
    const double c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], c[a]);
      high[a] = std::max(high[a], c[a]);
    }
  }
  if (entries.empty()) return;
  // Cells of the tolerance on each axis; the axis that needs the most bits
  // doubles its cells until the three cell numbers fit in one key. Wider cells
  // only bring more candidates to test.
  double cell[3] = {tolerance, tolerance, tolerance};
  int bits[3] = {};
  while (true) {
    for (int a = 0; a < 3; ++a) bits[a] = bitsFor(std::floor((high[a] - low[a]) / cell[a]));
    if (bits[0] + bits[1] + bits[2] <= 63) break;
    cell[std::max_element(bits, bits + 3) - bits] *= 2.0;
  }
  const KeyLayout layout{bits[2], bits[1] + bits[2]};
  for (Binned& e : entries) {
    const double c[3] = {e.position.x, e.position.y, e.position.z};
    uint64_t k[3] = {};
    for (int a = 0; a < 3; ++a) k[a] = static_cast<uint64_t>(std::floor((c[a] - low[a]) / cell[a])) + 1;
    e.key = layout.pack(k[0], k[1], k[2]);
  }
  sortByKey(entries, bits[0] + bits[1] + bits[2]);

  const uint64_t yMask = (uint64_t{1} << bits[1]) - 1;
  const uint64_t zMask = (uint64_t{1} << bits[2]) - 1;
  size_t cursor[9] = {};
  std::vector<int32_t> found;
  for (const Binned& at : entries) {
    const uint64_t x = at.key >> layout.xShift;
    const uint64_t y = (at.key >> layout.yShift) & yMask;
    const uint64_t z = at.key & zMask;
    found.clear();
    for (int column = 0; column < 9; ++column) {
      const uint64_t cx = x + static_cast<uint64_t>(column / 3) - 1;
      const uint64_t cy = y + static_cast<uint64_t>(column % 3) - 1;
      const uint64_t first = layout.pack(cx, cy, z - 1);
      const uint64_t last = layout.pack(cx, cy, z + 1);
      size_t& k = cursor[column];
      while (k < entries.size() && entries[k].key < first) ++k;
      for (size_t j = k; j < entries.size() && entries[j].key <= last; ++j) {
        if (coincident(at.position, entries[j].position, tolerance)) found.push_back(entries[j].index);
      }
    }
    // The lists hold the lowest indices first and keep room for the end mark.
    std::sort(found.begin(), found.end());
    const size_t kept = std::min(found.size(), static_cast<size_t>(kAdjacencyStride - 1));
    int32_t* list = vertexAdjacency + static_cast<size_t>(at.index) * kAdjacencyStride;
    for (size_t k = 0; k < kept; ++k) list[k] = found[k];
    list[kept] = -1;
  }
}

void MeshObject::freeVertexAdjacency() {
  std::free(vertexAdjacency);
  vertexAdjacency = nullptr;
}

}  // namespace kro
