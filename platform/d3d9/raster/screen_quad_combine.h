// The glow's combine pass as a draw of its own kind: a pixel shader that adds
// four texture reads weighted by the diffuse colour,
//   r0.rgb = v0 * (tex(t0) + tex(t1) + tex(t2) + tex(t3)), r0.a = a constant,
// written plainly (see colorWriteIsPlain) with nothing tested. The show runs it
// many times a frame over a full target; here it skips the pixel machine and
// the attributes the program does not read, and gives the machine's bits.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/pipeline.h"
#include "platform/d3d9/raster/screen_quad_filter.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {

struct PixelPlan;

// True when a program's compiled steps are the combine program's.
bool isCombinePlan(const PixelPlan& plan);

// True when the draw's pixels can be shaded by CombinePairs. Call once the
// pixel stage and the merger are prepared.
bool combineDrawFits(const DrawContext& ctx);

// The pair shader of the quad walk for a combine draw's triangle: each lane
// computed as the eight-lane shader path computes it, in the same float
// operations and order.
struct CombinePairs {
  const DrawContext& ctx;
  const SetupTriangle& t;
  bool affine;  // every vertex has 1/w = 1: the weights need no division
  // The read attributes' planes: diffuse r, g, b, then u and v of sets 0..3.
  static constexpr int kPlaneCount = 3 + 2 * 4;
  float base[kPlaneCount], d1[kPlaneCount], d2[kPlaneCount];
  float invW10, invW20;
  WideLanes alpha;       // the program's alpha, the same in every lane
  InsideLevel reads[4];  // each read's sampler, where its pairs take the short filter

  KRO_AVX2 CombinePairs(const DrawContext& c, const SetupTriangle& triangle);
  KRO_AVX2 void pair(int qx, int qy, uint32_t mask);
  KRO_AVX2 void split(int qxA, int qyA, int qxB, int qyB, uint32_t mask);

 private:
  KRO_AVX2 void shade(int qxA, int qyA, int qxB, int qyB, uint32_t mask);
};

}  // namespace kro
