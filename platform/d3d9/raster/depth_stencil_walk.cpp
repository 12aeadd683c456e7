// Walks a triangle in 8 x 8 blocks: a block no pixel of which is inside is
// skipped, a block wholly inside runs without edge tests, the rest test each
// pixel. Each run of four pixels of a block row is one load, one depth-stencil
// step and at most one store, where the quad loop needs two of each; the
// eight-lane walk takes whole block rows.
#include "platform/d3d9/raster/depth_stencil_walk.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/raster/depth_stencil_lanes.h"
#include "platform/d3d9/raster/primitive_setup.h"

namespace kro {
namespace {

constexpr int kGroupSize = 4;  // pixels of a row stepped together, one per lane

// The words of the group's pixels at p in mask (others read 0). A whole group
// lies inside the surface, so it is read with one load.
inline LaneInts loadGroup(const uint8_t* p, uint32_t mask) {
  if (mask == 0xF) return _mm_loadu_si128(reinterpret_cast<const LaneInts*>(p));
  uint32_t w[4] = {0, 0, 0, 0};
  for (int lane = 0; lane < kGroupSize; ++lane) {
    if (mask & (1u << lane)) std::memcpy(&w[lane], p + 4 * lane, 4);
  }
  return _mm_setr_epi32(static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]), static_cast<int>(w[3]));
}

inline void storeGroup(uint8_t* p, uint32_t mask, LaneInts v) {
  if (mask == 0xF) {
    _mm_storeu_si128(reinterpret_cast<LaneInts*>(p), v);
    return;
  }
  alignas(16) uint32_t w[4];
  _mm_store_si128(reinterpret_cast<LaneInts*>(w), v);
  for (int lane = 0; lane < kGroupSize; ++lane) {
    if (mask & (1u << lane)) std::memcpy(p + 4 * lane, &w[lane], 4);
  }
}

// The lanes of the group at gx whose pixels lie in [x1, x2].
inline uint32_t spanLanes(int gx, int x1, int x2) {
  uint32_t mask = 0;
  for (int lane = 0; lane < kGroupSize; ++lane) {
    if (gx + lane >= x1 && gx + lane <= x2) mask |= 1u << lane;
  }
  return mask;
}

// The edge values of a group's pixels in 64 bits, lanes 0-1 and 2-3 of each
// edge in one vector: edge values need more than 32 bits over the guard band.
struct GroupEdges {
  LaneInts pair[3][2];
};

inline GroupEdges groupEdges(const SetupTriangle& t, int gx, int y) {
  GroupEdges g;
  for (int e = 0; e < 3; ++e) {
    const int64_t v = t.edgeA[e] * gx + t.edgeB[e] * y + t.edgeC[e], a = t.edgeA[e];
    g.pair[e][0] = _mm_set_epi64x(v + a, v);
    g.pair[e][1] = _mm_set_epi64x(v + 3 * a, v + 2 * a);
  }
  return g;
}

// Lanes inside every edge: no value negative, so the or of the three has its
// sign bit clear.
inline uint32_t insideLanes(const GroupEdges& g) {
  const LaneInts low = _mm_or_si128(_mm_or_si128(g.pair[0][0], g.pair[1][0]), g.pair[2][0]);
  const LaneInts high = _mm_or_si128(_mm_or_si128(g.pair[0][1], g.pair[1][1]), g.pair[2][1]);
  const uint32_t outside = static_cast<uint32_t>(_mm_movemask_pd(_mm_castsi128_pd(low))) |
                           static_cast<uint32_t>(_mm_movemask_pd(_mm_castsi128_pd(high))) << 2;
  return ~outside & 0xFu;
}

// The pixels of the blocks inside the triangle, four lanes at a time. Depths
// are worked out as the quad loop does, lane by lane, so the words are the same.
void walkBlocksFour(const DrawContext& ctx, const SetupTriangle& t, const WalkBlock* blocks, int count) {
  const DepthStencil24 d = makeDepthStencil24(ctx.merger, t.counterClockwise);
  const Lanes x0 = splat(t.x0), l1dx = splat(t.l1dx), l2dx = splat(t.l2dx);
  const Lanes z0 = splat(t.z0), dz1 = splat(t.dz1), dz2 = splat(t.dz2);
  const float y0 = t.y0, l1dy = t.l1dy, l2dy = t.l2dy;
  LaneInts rowStep[3];
  for (int e = 0; e < 3; ++e) rowStep[e] = _mm_set1_epi64x(t.edgeB[e]);
  const size_t pitch = ctx.depth.pitch;
  uint8_t* const bits = ctx.depth.bits;
  for (int i = 0; i < count; ++i) {
    const WalkBlock& b = blocks[i];
    for (int gx = b.bx; gx < b.bx + kWalkBlockSize; gx += kGroupSize) {
      const uint32_t span = spanLanes(gx, b.cx1, b.cx2);
      if (span == 0) continue;
      // The x parts of the barycentric weights stay the same down the rows.
      const Lanes dx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(gx), _mm_setr_epi32(0, 1, 2, 3))) - x0;
      const Lanes l1x = l1dx * dx, l2x = l2dx * dx;
      GroupEdges edges = groupEdges(t, gx, b.cy1);
      uint8_t* row = bits + static_cast<size_t>(b.cy1) * pitch + static_cast<size_t>(gx) * 4;
      for (int y = b.cy1; y <= b.cy2; ++y, row += pitch) {
        uint32_t mask = span;
        if (!b.covered) {
          mask &= insideLanes(edges);
          for (int e = 0; e < 3; ++e) {
            edges.pair[e][0] = _mm_add_epi64(edges.pair[e][0], rowStep[e]);
            edges.pair[e][1] = _mm_add_epi64(edges.pair[e][1], rowStep[e]);
          }
          if (mask == 0) continue;
        }
        const float dy = static_cast<float>(y) - y0;
        const Lanes l1 = l1x + splat(l1dy * dy), l2 = l2x + splat(l2dy * dy);
        const Lanes z = z0 + l1 * dz1 + l2 * dz2;
        const LaneInts old = loadGroup(row, mask);
        LaneInts pass;
        const LaneInts next = depthStencil24Lanes(d, old, z, pass);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(next, old)) != 0xFFFF) storeGroup(row, mask, next);
      }
    }
  }
}

// Whether the processor runs the eight-lane walk.
bool hasEightLanes() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

int laneLimit = 8;  // rasterSetLaneLimit's setting, read once per draw

}  // namespace

void rasterSetLaneLimit(int lanes) { laneLimit = lanes; }

int rasterLaneWidth() { return laneLimit >= 8 && hasEightLanes() ? 8 : 4; }

void rasterizeDepthStencilTriangle(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  const int minX = std::max(t.minX, x1), maxX = std::min(t.maxX, x2 - 1);
  const int minY = std::max(t.minY, y1), maxY = std::min(t.maxY, y2 - 1);
  if (minX > maxX || minY > maxY) return;
  const auto walk = ctx.laneWidth == 8 ? walkBlocksEight : walkBlocksFour;
  // Blocks are found here, where the edge tests of whole blocks live, and
  // walked in batches by the chosen width.
  constexpr int kBatch = 64;
  WalkBlock blocks[kBatch];
  int count = 0;
  for (int by = minY & ~(kWalkBlockSize - 1); by <= maxY; by += kWalkBlockSize) {
    const int cy1 = std::max(by, minY), cy2 = std::min(by + kWalkBlockSize - 1, maxY);
    for (int bx = minX & ~(kWalkBlockSize - 1); bx <= maxX; bx += kWalkBlockSize) {
      const int cx1 = std::max(bx, minX), cx2 = std::min(bx + kWalkBlockSize - 1, maxX);
      if (!mayCover(t, cx1, cy1, cx2, cy2)) continue;
      blocks[count++] = WalkBlock{bx, cx1, cy1, cx2, cy2, coversAll(t, cx1, cy1, cx2, cy2)};
      if (count == kBatch) {
        walk(ctx, t, blocks, count);
        count = 0;
      }
    }
  }
  if (count > 0) walk(ctx, t, blocks, count);
}

}  // namespace kro
