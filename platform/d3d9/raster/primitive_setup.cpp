// Viewport mapping, clipping and triangle setup.
#include "platform/d3d9/raster/primitive_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/raster/simd.h"

namespace kro {
namespace {

// A non-finite coordinate (or the clip-space origin, which has no direction):
// the primitive is dropped. Vertices behind the eye are clipped, not dropped.
constexpr uint8_t kOutcodeInvalid = 0x80;
// A plane cuts at most one extra corner into a convex polygon, so a triangle and six planes give
// nine vertices at most; the rest is slack for rounding.
constexpr int kMaxClipVertices = 16;

// Not normalised: only the sign and the ratio of two distances are used. Zero or more is inside.
// Pre-transformed positions carry 1/w in the fourth slot, so w counts as 1 here.
inline float planeDistance(const DrawContext& ctx, int plane, const float* pos) {
  const float* p = ctx.planes[plane];
  const float w = ctx.preTransformed ? 1.0f : pos[3];
  return p[0] * pos[0] + p[1] * pos[1] + p[2] * pos[2] + p[3] * w;
}

// A new vertex at t along a-b, with its screen position.
uint32_t interpolateVertex(DrawContext& ctx, uint32_t a, uint32_t b, float t) {
  // The index is taken before anything grows. Positions, attributes, screen and outcodes must all
  // gain one entry, or later indices would point at different vertices in each.
  const uint32_t n = static_cast<uint32_t>(ctx.screen.size());
  for (int i = 0; i < 4; ++i) {
    // Both ends are copied out before push_back, which may move the storage.
    const float pa = ctx.clipPositions[4 * a + i], pb = ctx.clipPositions[4 * b + i];
    ctx.clipPositions.push_back(pa + (pb - pa) * t);
  }
  for (uint32_t i = 0; i < ctx.attrCount; ++i) {
    const float va = ctx.attributes[ctx.attrCount * a + i], vb = ctx.attributes[ctx.attrCount * b + i];
    ctx.attributes.push_back(va + (vb - va) * t);
  }
  ctx.screen.resize(n + 1);
  ctx.outcodes.resize(n + 1);
  // Needs the position pushed above and the room from the two resizes; it fills in the screen
  // position and outcode.
  projectVertices(ctx, n, n + 1);
  return n;
}

// Sutherland-Hodgman over the planes the polygon's vertices violate.
uint32_t clipPolygon(DrawContext& ctx, uint32_t* poly, uint32_t count, uint8_t planes) {
  uint32_t scratch[kMaxClipVertices];
  for (uint32_t plane = 0; plane < ctx.planeCount && count > 0; ++plane) {
    // A plane that no original vertex violates cannot cut the polygon, since new vertices lie
    // between old ones.
    if (!(planes & (1u << plane))) continue;
    uint32_t out = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t a = poly[i], b = poly[(i + 1) % count];
      const float da = planeDistance(ctx, plane, &ctx.clipPositions[4 * a]);
      const float db = planeDistance(ctx, plane, &ctx.clipPositions[4 * b]);
      if (da >= 0.0f && out < kMaxClipVertices) scratch[out++] = a;
      if ((da >= 0.0f) != (db >= 0.0f) && out < kMaxClipVertices) {
        // The signs differ here, so the divisor is never zero. With da = 3 and db = -1, t is 0.75,
        // three quarters of the way to b.
        scratch[out++] = interpolateVertex(ctx, a, b, da / (da - db));
      }
    }
    count = out;
    std::memcpy(poly, scratch, sizeof(uint32_t) * count);
  }
  return count;
}

// Positions in 1/256 pixel. Clipping keeps them in the guard band; the clamp
// only guards against what rounding in extreme clipping can leave.
inline int64_t snap(float v) {
  const float limit = 2.0f * kGuardBand;
  // Written so that a NaN fails the first comparison and becomes -limit, keeping the integer
  // conversion in range.
  const float c = v > -limit ? (v < limit ? v : limit) : -limit;
  // lrint's rounding (the current mode) in one instruction, not a library call.
  return static_cast<int64_t>(_mm_cvtss_si64(_mm_set_ss(c * static_cast<float>(1 << kSubpixelBits))));
}

// The shift rounds towards minus infinity: -300 gives -2. Negating before and after makes
// ceilShift round up: 300 gives 2.
inline int64_t floorShift(int64_t v) { return v >> kSubpixelBits; }
inline int64_t ceilShift(int64_t v) { return -((-v) >> kSubpixelBits); }

void setupTriangle(const DrawContext& ctx, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t flat,
                   std::vector<SetupTriangle>& out) {
  const ScreenVertex* s[3] = {&ctx.screen[i0], &ctx.screen[i1], &ctx.screen[i2]};
  uint32_t ids[3] = {i0, i1, i2};
  int64_t x[3], y[3];
  for (int k = 0; k < 3; ++k) {
    x[k] = snap(s[k]->x);
    y[k] = snap(s[k]->y);
  }
  // Twice the signed area, in whole subpixel units, so the test for a degenerate triangle is
  // exact.
  const int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return;
  // Positive area is clockwise on screen (y grows downwards).
  const bool ccw = area < 0;
  const uint32_t cull = ctx.draw->renderStates[D3DRS_CULLMODE];
  // Any other cull mode keeps both windings.
  if ((cull == D3DCULL_CW && !ccw) || (cull == D3DCULL_CCW && ccw)) return;
  // Swapping vertices 1 and 2 makes the winding clockwise, so the inside of every edge is
  // positive. All four arrays must swap together; area keeps its old sign.
  if (ccw) {
    std::swap(s[1], s[2]);
    std::swap(ids[1], ids[2]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
  }
  SetupTriangle t;
  int64_t minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
  for (int k = 0; k < 3; ++k) {
    const int a = k, b = (k + 1) % 3;
    const int64_t dx = x[b] - x[a], dy = y[b] - y[a];
    // An edge's value at pixel (px, py) is edgeA * px + edgeB * py + edgeC. The factor turns whole
    // pixels into the subpixel units edgeC is in.
    t.edgeA[k] = -dy * (1 << kSubpixelBits);
    t.edgeB[k] = dx * (1 << kSubpixelBits);
    t.edgeC[k] = dy * x[a] - dx * y[a];
    // Top-left rule: pixels exactly on an edge belong to top and left edges only.
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    // Edge values are integers, so taking 1 away turns "at least 0" into "more than 0". Two
    // triangles sharing an edge run along it in opposite directions, so just one of them owns the
    // pixels on it.
    if (!topLeft) t.edgeC[k] -= 1;
    minX = std::min(minX, x[k]);
    maxX = std::max(maxX, x[k]);
    minY = std::min(minY, y[k]);
    maxY = std::max(maxY, y[k]);
  }
  // Pixels sit at whole coordinates: an extent of 300 to 1000 subpixels holds pixels 2 to 3. The
  // maxima are inclusive, hence the -1 on the exclusive clip limits.
  t.minX = static_cast<int32_t>(std::max<int64_t>(ceilShift(minX), ctx.clipX1));
  t.minY = static_cast<int32_t>(std::max<int64_t>(ceilShift(minY), ctx.clipY1));
  t.maxX = static_cast<int32_t>(std::min<int64_t>(floorShift(maxX), ctx.clipX2 - 1));
  t.maxY = static_cast<int32_t>(std::min<int64_t>(floorShift(maxY), ctx.clipY2 - 1));
  // Also drops slivers that pass between pixel positions.
  if (t.minX > t.maxX || t.minY > t.maxY) return;
  const float scale = 1.0f / static_cast<float>(1 << kSubpixelBits);
  const float fx0 = static_cast<float>(x[0]) * scale, fy0 = static_cast<float>(y[0]) * scale;
  const float e1x = static_cast<float>(x[1] - x[0]) * scale, e1y = static_cast<float>(y[1] - y[0]) * scale;
  const float e2x = static_cast<float>(x[2] - x[0]) * scale, e2y = static_cast<float>(y[2] - y[0]) * scale;
  const float d = static_cast<float>(static_cast<double>(area < 0 ? -area : area) * scale * scale);
  t.x0 = fx0;
  t.y0 = fy0;
  // Change per pixel of the weights of vertices 1 and 2; vertex 0 has the remainder. With edges
  // (4, 0) and (0, 2), d is 8 and l1dx is 0.25, reaching 1 after four pixels.
  t.l1dx = e2y / d;
  t.l1dy = -e2x / d;
  t.l2dx = -e1y / d;
  t.l2dy = e1x / d;
  t.z0 = s[0]->z;
  t.dz1 = s[1]->z - s[0]->z;
  t.dz2 = s[2]->z - s[0]->z;
  const uint32_t* rs = ctx.draw->renderStates;
  float bias = 0.0f, slope = 0.0f;
  // These states hold the bits of a float, so they are copied, not converted.
  std::memcpy(&bias, &rs[D3DRS_DEPTHBIAS], 4);
  std::memcpy(&slope, &rs[D3DRS_SLOPESCALEDEPTHBIAS], 4);
  if (std::isfinite(bias) && std::isfinite(slope) && (bias != 0.0f || slope != 0.0f)) {
    const float dzdx = std::fabs(t.l1dx * t.dz1 + t.l2dx * t.dz2);
    const float dzdy = std::fabs(t.l1dy * t.dz1 + t.l2dy * t.dz2);
    // Moves the whole depth plane. With bias 0.001, slope 2 and depth gradients 0.01 and 0.03, z0
    // grows by 0.061.
    t.z0 += bias + slope * std::fmax(dzdx, dzdy);
  }
  for (int k = 0; k < 3; ++k) {
    t.invW[k] = s[k]->invW;
    t.vertex[k] = ids[k];
  }
  // An index into the vertex arrays, not a corner number, so the swap above does not affect it.
  t.flatVertex = flat;
  t.counterClockwise = ccw;
  out.push_back(t);
}

}  // namespace

void prepareClipPlanes(DrawContext& ctx) {
  const D3DVIEWPORT9& vp = ctx.draw->viewport;
  const float g = kGuardBand;
  if (ctx.preTransformed) {
    // Screen-space vertices are held to the guard band only; there are no near and far planes.
    const float planes[4][4] = {{1, 0, 0, g}, {-1, 0, 0, g}, {0, 1, 0, g}, {0, -1, 0, g}};
    std::memcpy(ctx.planes, planes, sizeof(planes));
    ctx.planeCount = 4;
    return;
  }
  // x / w and y / w limits that keep the mapped positions inside the guard band.
  const float w = vp.Width > 0 ? static_cast<float>(vp.Width) : 1.0f;
  const float h = vp.Height > 0 ? static_cast<float>(vp.Height) : 1.0f;
  // Inverts the mapping in projectVertices: with X 0 and Width 640, x / w = -g / 320 - 1 lands on
  // -g. As y is flipped, yMin comes from the bottom limit.
  const float xMin = (-g - static_cast<float>(vp.X)) * 2.0f / w - 1.0f;
  const float xMax = (g - static_cast<float>(vp.X)) * 2.0f / w - 1.0f;
  const float yMin = 1.0f - (g - static_cast<float>(vp.Y)) * 2.0f / h;
  const float yMax = 1.0f + (g + static_cast<float>(vp.Y)) * 2.0f / h;
  // Limits on x / w and y / w are multiplied through by w, so distances need no division and can
  // be taken for vertices behind the eye.
  const float planes[6][4] = {{0, 0, 1, 0},     {0, 0, -1, 1},    {1, 0, 0, -xMin},
                              {-1, 0, 0, xMax}, {0, 1, 0, -yMin}, {0, -1, 0, yMax}};
  std::memcpy(ctx.planes, planes, sizeof(planes));
  ctx.planeCount = 6;
}

void projectVertices(DrawContext& ctx, size_t first, size_t last) {
  const D3DVIEWPORT9& vp = ctx.draw->viewport;
  const float halfW = static_cast<float>(vp.Width) * 0.5f, halfH = static_cast<float>(vp.Height) * 0.5f;
  for (size_t i = first; i < last; ++i) {
    const float* p = &ctx.clipPositions[4 * i];
    uint8_t code = 0;
    for (int k = 0; k < 4; ++k) {
      if (!std::isfinite(p[k])) code = kOutcodeInvalid;
    }
    ScreenVertex& s = ctx.screen[i];
    if (ctx.preTransformed) {
      s = ScreenVertex{p[0], p[1], p[2], p[3] > 0.0f && std::isfinite(p[3]) ? p[3] : 1.0f};
    } else if (p[3] > 0.0f) {
      const float inv = 1.0f / p[3];
      s.x = static_cast<float>(vp.X) + (p[0] * inv + 1.0f) * halfW;
      s.y = static_cast<float>(vp.Y) + (1.0f - p[1] * inv) * halfH;
      s.z = vp.MinZ + p[2] * inv * (vp.MaxZ - vp.MinZ);
      s.invW = inv;
    } else {
      // Behind the eye or on its plane: no screen position. Such a vertex
      // fails the near plane (z < 0) or the far plane (z > w), so clipping
      // replaces it; only the clip-space origin itself fails neither.
      s = ScreenVertex{};
    }
    if (code == 0) {
      for (uint32_t k = 0; k < ctx.planeCount; ++k) {
        // The negated test also counts a NaN distance as outside. Bit k stands for plane k; six
        // planes at most leave 0x80 free.
        if (!(planeDistance(ctx, static_cast<int>(k), p) >= 0.0f)) code |= static_cast<uint8_t>(1u << k);
      }
      if (code == 0 && !ctx.preTransformed && !(p[3] > 0.0f)) code = kOutcodeInvalid;
    }
    ctx.outcodes[i] = code;
  }
}

bool addUnclippedTriangle(const DrawContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t flat,
                          std::vector<SetupTriangle>& out) {
  const uint8_t oa = ctx.outcodes[a], ob = ctx.outcodes[b], oc = ctx.outcodes[c];
  // True means nothing is left to do, not that a triangle was added.
  if ((oa | ob | oc) & kOutcodeInvalid) return true;
  // A bit common to all three puts the triangle wholly outside one plane: 5, 4 and 6 share bit 4.
  if (oa & ob & oc) return true;
  if ((oa | ob | oc) != 0) return false;
  setupTriangle(ctx, a, b, c, flat, out);
  return true;
}

void addTriangle(DrawContext& ctx, uint32_t a, uint32_t b, uint32_t c, uint32_t flat, std::vector<SetupTriangle>& out) {
  if (addUnclippedTriangle(ctx, a, b, c, flat, out)) return;
  uint32_t poly[kMaxClipVertices] = {a, b, c};
  const uint32_t n = clipPolygon(ctx, poly, 3, static_cast<uint8_t>(ctx.outcodes[a] | ctx.outcodes[b] | ctx.outcodes[c]));
  // A fan round the first vertex, which suits a convex polygon: five vertices give three
  // triangles, fewer than three give none.
  for (uint32_t k = 1; k + 1 < n; ++k) {
    const uint32_t p0 = poly[0], p1 = poly[k], p2 = poly[k + 1];
    // Vertices made by clipping lie on a plane; a w at or below zero cannot be mapped.
    if (ctx.clipPositions[4 * p0 + 3] <= 0.0f && !ctx.preTransformed) continue;
    if (ctx.clipPositions[4 * p1 + 3] <= 0.0f && !ctx.preTransformed) continue;
    if (ctx.clipPositions[4 * p2 + 3] <= 0.0f && !ctx.preTransformed) continue;
    setupTriangle(ctx, p0, p1, p2, flat, out);
  }
}

bool clipSegment(DrawContext& ctx, uint32_t& a, uint32_t& b) {
  const uint8_t oa = ctx.outcodes[a], ob = ctx.outcodes[b];
  if (((oa | ob) & kOutcodeInvalid) || (oa & ob)) return false;
  const uint8_t planes = static_cast<uint8_t>(oa | ob);
  for (uint32_t plane = 0; plane < ctx.planeCount; ++plane) {
    if (!(planes & (1u << plane))) continue;
    const float da = planeDistance(ctx, static_cast<int>(plane), &ctx.clipPositions[4 * a]);
    const float db = planeDistance(ctx, static_cast<int>(plane), &ctx.clipPositions[4 * b]);
    // Tested again for each plane because an earlier one may have moved an end. Past this line at
    // most one end is outside, so only one of the two replacements runs.
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) a = interpolateVertex(ctx, a, b, da / (da - db));
    if (db < 0.0f) b = interpolateVertex(ctx, b, a, db / (db - da));
  }
  if (!ctx.preTransformed && (ctx.clipPositions[4 * a + 3] <= 0.0f || ctx.clipPositions[4 * b + 3] <= 0.0f)) return false;
  return true;
}

}  // namespace kro
