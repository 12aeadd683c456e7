// Quad traversal, attribute interpolation and shading.
#include "platform/d3d9/raster/pixel_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/raster/output_merger.h"
#include "platform/d3d9/raster/texture_stages.h"
#include "platform/d3d9/shader/pixel_machine.h"

namespace kro {
namespace {

// The profile's PixelShader1xMaxValue: ps.1.4 registers hold -8..8.
constexpr float kPixelShaderMaxValue = 8.0f;

inline float clampValue(float x, float limit) {
  if (!(x > -limit)) return -limit;
  return x < limit ? x : limit;
}

void interpolate(const DrawContext& ctx, const SetupTriangle& t, const float l1[4], const float l2[4],
                 float (*attr)[kMaxAttributes]) {
  const uint32_t n = ctx.attrCount;
  const float* a0 = &ctx.attributes[static_cast<size_t>(t.vertex[0]) * n];
  const float* a1 = &ctx.attributes[static_cast<size_t>(t.vertex[1]) * n];
  const float* a2 = &ctx.attributes[static_cast<size_t>(t.vertex[2]) * n];
  for (int lane = 0; lane < 4; ++lane) {
    // Perspective-correct weights: interpolate 1/w linearly and divide.
    const float iw = t.invW[0] + l1[lane] * (t.invW[1] - t.invW[0]) + l2[lane] * (t.invW[2] - t.invW[0]);
    float p1 = l1[lane], p2 = l2[lane];
    if (iw > 0.0f && std::isfinite(iw)) {
      p1 = l1[lane] * t.invW[1] / iw;
      p2 = l2[lane] * t.invW[2] / iw;
    }
    float* out = attr[lane];
    for (uint32_t k = 0; k < n; ++k) out[k] = a0[k] + p1 * (a1[k] - a0[k]) + p2 * (a2[k] - a0[k]);
    if (ctx.flatShading) {
      std::memcpy(out, &ctx.attributes[static_cast<size_t>(t.flatVertex) * n], sizeof(float) * kAttrTexture);
    }
  }
}

void runShader(const DrawContext& ctx, const float (*attr)[kMaxAttributes], float color[4][4], uint8_t& killed,
               float z[4]) {
  const DrawSnapshot& d = *ctx.draw;
  PixelShaderQuad q;
  for (int lane = 0; lane < 4; ++lane) {
    for (int r = 0; r < kPixelShaderTextureCount; ++r) {
      if (static_cast<uint32_t>(r) < ctx.textureSets) {
        std::memcpy(q.texture[r][lane], attr[lane] + kAttrTexture + 4 * r, 16);
      } else {
        std::memset(q.texture[r][lane], 0, 16);
      }
    }
    std::memcpy(q.color[0][lane], attr[lane] + kAttrDiffuse, 16);
    std::memcpy(q.color[1][lane], attr[lane] + kAttrSpecular, 16);
  }
  float bump[kRasterStageCount][4];
  for (int s = 0; s < kRasterStageCount; ++s) std::memcpy(bump[s], &d.stageStates[s][D3DTSS_BUMPENVMAT00], 16);
  const PixelShaderEnvironment env = {ctx.pixelConstants, ctx.samplers, bump, kPixelShaderMaxValue};
  runPixelShader(*d.pixelShader, env, q);
  std::memcpy(color, q.result, sizeof(q.result));
  killed = q.killed;
  if (q.depthWritten) std::memcpy(z, q.depth, sizeof(q.depth));
}

}  // namespace

void preparePixelStage(DrawContext& ctx) {
  const DrawSnapshot& d = *ctx.draw;
  for (int s = 0; s < kRasterStageCount; ++s) ctx.samplers[s] = makeSamplerSetup(d, s);
  prepareTextureStages(ctx);
  ctx.flatShading = d.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  ctx.shaderKills = false;
  ctx.shaderWritesDepth = false;
  if (d.pixelShader) {
    if (d.pixelConstants) {
      std::memcpy(ctx.pixelConstants, d.pixelConstants, sizeof(ctx.pixelConstants));
    } else {
      std::memset(ctx.pixelConstants, 0, sizeof(ctx.pixelConstants));
    }
    for (const ShaderConstantDefinition& def : d.pixelShader->definitions) {
      std::memcpy(ctx.pixelConstants[def.reg], def.value, 16);
    }
    for (auto& c : ctx.pixelConstants) {
      for (float& v : c) v = clampValue(v, kPixelShaderMaxValue);
    }
    ctx.shaderKills = pixelShaderKills(*d.pixelShader);
    ctx.shaderWritesDepth = pixelShaderWritesDepth(*d.pixelShader);
  }
  prepareOutputMerger(ctx);
  const MergerSetup& m = ctx.merger;
  // Tests that can drop a pixel after shading force the depth and stencil
  // work after it when that work writes anything.
  const bool drops = m.alphaTest || ctx.shaderKills;
  ctx.lateDepth = ctx.shaderWritesDepth || (drops && (m.depthWrite || m.stencil));
}

void shadeQuad(const DrawContext& ctx, const SetupTriangle& t, int qx, int qy, uint32_t mask) {
  float l1[4], l2[4], z[4];
  for (int lane = 0; lane < 4; ++lane) {
    const float dx = static_cast<float>(qx + (lane & 1)) - t.x0;
    const float dy = static_cast<float>(qy + (lane >> 1)) - t.y0;
    l1[lane] = t.l1dx * dx + t.l1dy * dy;
    l2[lane] = t.l2dx * dx + t.l2dy * dy;
    z[lane] = t.z0 + l1[lane] * t.dz1 + l2[lane] * t.dz2;
  }
  if (!ctx.lateDepth) {
    for (int lane = 0; lane < 4; ++lane) {
      if ((mask & (1u << lane)) && !depthStencilTest(ctx, t.counterClockwise, qx + (lane & 1), qy + (lane >> 1), z[lane])) {
        mask &= ~(1u << lane);
      }
    }
    if (mask == 0 || !ctx.colorWrites) return;
  }
  float attr[4][kMaxAttributes];
  interpolate(ctx, t, l1, l2, attr);
  float color[4][4];
  uint8_t killed = 0;
  if (ctx.draw->pixelShader) {
    runShader(ctx, attr, color, killed, z);
  } else {
    runTextureStages(ctx, attr, color);
  }
  for (int lane = 0; lane < 4; ++lane) {
    if (!(mask & (1u << lane)) || (killed & (1u << lane))) continue;
    const int x = qx + (lane & 1), y = qy + (lane >> 1);
    if (!alphaTestPasses(ctx, color[lane][3])) continue;
    if (ctx.lateDepth && !depthStencilTest(ctx, t.counterClockwise, x, y, z[lane])) continue;
    if (ctx.colorWrites) writeColor(ctx, x, y, color[lane]);
  }
}

void rasterizeTriangle(const DrawContext& ctx, const SetupTriangle& t, int x1, int y1, int x2, int y2) {
  const int minX = std::max(t.minX, x1), maxX = std::min(t.maxX, x2 - 1);
  const int minY = std::max(t.minY, y1), maxY = std::min(t.maxY, y2 - 1);
  if (minX > maxX || minY > maxY) return;
  for (int qy = minY & ~1; qy <= maxY; qy += 2) {
    for (int qx = minX & ~1; qx <= maxX; qx += 2) {
      uint32_t mask = 0;
      for (int lane = 0; lane < 4; ++lane) {
        const int px = qx + (lane & 1), py = qy + (lane >> 1);
        if (px < minX || px > maxX || py < minY || py > maxY) continue;
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) inside = t.edgeA[e] * px + t.edgeB[e] * py + t.edgeC[e] >= 0;
        if (inside) mask |= 1u << lane;
      }
      if (mask) shadeQuad(ctx, t, qx, qy, mask);
    }
  }
}

}  // namespace kro
