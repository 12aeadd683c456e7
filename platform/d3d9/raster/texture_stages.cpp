// Texture-stage operations and arguments.
#include "platform/d3d9/raster/texture_stages.h"

#include <cstring>

namespace kro {
namespace {

inline float saturate(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

struct LaneInputs {
  const float* diffuse;
  const float* specular;
  const float* texture;
  const float* current;
  const float* temp;
  const float* factor;
};

void argument(uint32_t arg, const LaneInputs& in, float out[4]) {
  const float* src = in.current;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: src = in.diffuse; break;
    case D3DTA_TEXTURE: src = in.texture; break;
    case D3DTA_TFACTOR:
    case D3DTA_CONSTANT: src = in.factor; break;
    case D3DTA_SPECULAR: src = in.specular; break;
    case D3DTA_TEMP: src = in.temp; break;
    default: break;
  }
  std::memcpy(out, src, 16);
  if (arg & D3DTA_ALPHAREPLICATE) out[0] = out[1] = out[2] = out[3];
  if (arg & D3DTA_COMPLEMENT) {
    for (int i = 0; i < 4; ++i) out[i] = 1.0f - out[i];
  }
}

// One operation on channels [first, last) of the arguments, saturated.
void operate(uint32_t op, const float a0[4], const float a1[4], const float a2[4], const LaneInputs& in, int first,
             int last, float r[4]) {
#define KRO_EACH(expr)                                 \
  for (int i = first; i < last; ++i) r[i] = saturate(expr); \
  return
  switch (op) {
    case D3DTOP_SELECTARG1: KRO_EACH(a1[i]);
    case D3DTOP_SELECTARG2: KRO_EACH(a2[i]);
    case D3DTOP_MODULATE: KRO_EACH(a1[i] * a2[i]);
    case D3DTOP_MODULATE2X: KRO_EACH(a1[i] * a2[i] * 2.0f);
    case D3DTOP_MODULATE4X: KRO_EACH(a1[i] * a2[i] * 4.0f);
    case D3DTOP_ADD: KRO_EACH(a1[i] + a2[i]);
    case D3DTOP_ADDSIGNED: KRO_EACH(a1[i] + a2[i] - 0.5f);
    case D3DTOP_ADDSIGNED2X: KRO_EACH((a1[i] + a2[i] - 0.5f) * 2.0f);
    case D3DTOP_SUBTRACT: KRO_EACH(a1[i] - a2[i]);
    case D3DTOP_ADDSMOOTH: KRO_EACH(a1[i] + a2[i] - a1[i] * a2[i]);
    case D3DTOP_BLENDDIFFUSEALPHA: KRO_EACH(a1[i] * in.diffuse[3] + a2[i] * (1.0f - in.diffuse[3]));
    case D3DTOP_BLENDTEXTUREALPHA: KRO_EACH(a1[i] * in.texture[3] + a2[i] * (1.0f - in.texture[3]));
    case D3DTOP_BLENDFACTORALPHA: KRO_EACH(a1[i] * in.factor[3] + a2[i] * (1.0f - in.factor[3]));
    case D3DTOP_BLENDCURRENTALPHA: KRO_EACH(a1[i] * in.current[3] + a2[i] * (1.0f - in.current[3]));
    case D3DTOP_BLENDTEXTUREALPHAPM: KRO_EACH(a1[i] + a2[i] * (1.0f - in.texture[3]));
    case D3DTOP_DOTPRODUCT3:
      KRO_EACH(4.0f * ((a1[0] - 0.5f) * (a2[0] - 0.5f) + (a1[1] - 0.5f) * (a2[1] - 0.5f) +
                       (a1[2] - 0.5f) * (a2[2] - 0.5f)));
    case D3DTOP_MULTIPLYADD: KRO_EACH(a0[i] + a1[i] * a2[i]);
    case D3DTOP_LERP: KRO_EACH(a0[i] * a1[i] + (1.0f - a0[i]) * a2[i]);
    default: KRO_EACH(in.current[i]);
  }
#undef KRO_EACH
}

// True when the operation reads the stage's texture through an argument it uses.
bool usesTexture(uint32_t op, const uint32_t* args) {
  switch (op) {
    case D3DTOP_DISABLE: return false;
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM:
    case D3DTOP_BUMPENVMAP:
    case D3DTOP_BUMPENVMAPLUMINANCE: return true;
    case D3DTOP_SELECTARG1: return (args[1] & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    case D3DTOP_SELECTARG2: return (args[2] & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP:
      if ((args[0] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return true;
      break;
    default: break;
  }
  return (args[1] & D3DTA_SELECTMASK) == D3DTA_TEXTURE || (args[2] & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
}

}  // namespace

void prepareTextureStages(DrawContext& ctx) {
  const DrawSnapshot& d = *ctx.draw;
  ctx.stageCount = 0;
  for (int s = 0; s < kRasterStageCount; ++s) {
    const uint32_t* st = d.stageStates[s];
    if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE || st[D3DTSS_COLOROP] == 0) break;
    StageSetup& g = ctx.stages[s];
    g.colorOp = st[D3DTSS_COLOROP];
    g.colorArg0 = st[D3DTSS_COLORARG0];
    g.colorArg1 = st[D3DTSS_COLORARG1];
    g.colorArg2 = st[D3DTSS_COLORARG2];
    g.alphaOp = st[D3DTSS_ALPHAOP];
    g.alphaArg0 = st[D3DTSS_ALPHAARG0];
    g.alphaArg1 = st[D3DTSS_ALPHAARG1];
    g.alphaArg2 = st[D3DTSS_ALPHAARG2];
    g.resultArg = st[D3DTSS_RESULTARG];
    std::memcpy(g.bump, &st[D3DTSS_BUMPENVMAT00], sizeof(g.bump));
    ctx.stageCount = static_cast<uint32_t>(s + 1);
  }
  unpackArgb(d.renderStates[D3DRS_TEXTUREFACTOR], ctx.textureFactor);
  ctx.specularAdd = d.renderStates[D3DRS_SPECULARENABLE] != 0;
}

void runTextureStages(const DrawContext& ctx, const float (*attr)[kMaxAttributes], float out[4][4]) {
  float current[4][4], temp[4][4] = {}, texel[4][4] = {};
  for (int lane = 0; lane < 4; ++lane) std::memcpy(current[lane], attr[lane] + kAttrDiffuse, 16);
  // Offsets a BUMPENVMAP stage adds to the next stage's coordinates.
  float bumpU[4] = {0, 0, 0, 0}, bumpV[4] = {0, 0, 0, 0};
  bool bumped = false;
  for (uint32_t s = 0; s < ctx.stageCount; ++s) {
    const StageSetup& g = ctx.stages[s];
    const uint32_t colorArgs[3] = {g.colorArg0, g.colorArg1, g.colorArg2};
    const uint32_t alphaArgs[3] = {g.alphaArg0, g.alphaArg1, g.alphaArg2};
    if (usesTexture(g.colorOp, colorArgs) || usesTexture(g.alphaOp, alphaArgs)) {
      float u[4], v[4];
      for (int lane = 0; lane < 4; ++lane) {
        u[lane] = attr[lane][kAttrTexture + 4 * s] + bumpU[lane];
        v[lane] = attr[lane][kAttrTexture + 4 * s + 1] + bumpV[lane];
      }
      sampleQuad(ctx.samplers[s], u, v, texel);
    }
    if (bumped) {
      for (int lane = 0; lane < 4; ++lane) bumpU[lane] = bumpV[lane] = 0.0f;
      bumped = false;
    }
    for (int lane = 0; lane < 4; ++lane) {
      const LaneInputs in = {attr[lane] + kAttrDiffuse, attr[lane] + kAttrSpecular, texel[lane], current[lane],
                             temp[lane], ctx.textureFactor};
      float r[4];
      std::memcpy(r, current[lane], 16);
      if (g.colorOp == D3DTOP_BUMPENVMAP || g.colorOp == D3DTOP_BUMPENVMAPLUMINANCE) {
        // The profile's textures are unsigned: red and green read as signed
        // du, dv through 2c - 1, as _bx2 reads them in a pixel shader.
        const float du = 2.0f * texel[lane][0] - 1.0f, dv = 2.0f * texel[lane][1] - 1.0f;
        bumpU[lane] = g.bump[0] * du + g.bump[2] * dv;
        bumpV[lane] = g.bump[1] * du + g.bump[3] * dv;
        bumped = true;
      } else {
        float a0[4], a1[4], a2[4];
        argument(g.colorArg0, in, a0);
        argument(g.colorArg1, in, a1);
        argument(g.colorArg2, in, a2);
        operate(g.colorOp, a0, a1, a2, in, 0, 3, r);
        if (g.colorOp == D3DTOP_DOTPRODUCT3) r[3] = r[0];
      }
      if (g.colorOp != D3DTOP_DOTPRODUCT3 && g.alphaOp != D3DTOP_DISABLE) {
        float a0[4], a1[4], a2[4];
        argument(g.alphaArg0, in, a0);
        argument(g.alphaArg1, in, a1);
        argument(g.alphaArg2, in, a2);
        operate(g.alphaOp, a0, a1, a2, in, 3, 4, r);
      }
      std::memcpy(g.resultArg == D3DTA_TEMP ? temp[lane] : current[lane], r, 16);
    }
  }
  for (int lane = 0; lane < 4; ++lane) {
    std::memcpy(out[lane], current[lane], 16);
    if (ctx.specularAdd) {
      for (int c = 0; c < 3; ++c) out[lane][c] = saturate(out[lane][c] + attr[lane][kAttrSpecular + c]);
    }
  }
}

}  // namespace kro
