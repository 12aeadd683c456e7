// Texture-stage operations and arguments.
#include "platform/d3d9/raster/texture_stages.h"

#include <cstring>

#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {
namespace {

// The registers stage arguments read, and which one each value under
// D3DTA_SELECTMASK names (values no argument uses read current).
enum StageRegister { kStageDiffuse, kStageSpecular, kStageTexture, kStageCurrent, kStageTemp, kStageFactor, kStageRegisters };
constexpr uint8_t kSourceRegister[D3DTA_SELECTMASK + 1] = {
    kStageDiffuse, kStageCurrent, kStageTexture, kStageFactor, kStageSpecular, kStageTemp, kStageFactor, kStageCurrent,
    kStageCurrent, kStageCurrent, kStageCurrent, kStageCurrent, kStageCurrent, kStageCurrent, kStageCurrent, kStageCurrent};

struct QuadInputs {
  const Lanes* source[kStageRegisters];
  const Lanes* diffuse() const { return source[kStageDiffuse]; }
  const Lanes* current() const { return source[kStageCurrent]; }
  const Lanes* texture() const { return source[kStageTexture]; }
  const Lanes* factor() const { return source[kStageFactor]; }
};

// The argument's channels: its source itself, or `scratch` holding the source
// with alpha replicated or complemented.
inline const Lanes* argument(uint32_t arg, const QuadInputs& in, Lanes scratch[4]) {
  const Lanes* src = in.source[kSourceRegister[arg & D3DTA_SELECTMASK]];
  if (!(arg & (D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT))) return src;
  for (int i = 0; i < 4; ++i) scratch[i] = src[(arg & D3DTA_ALPHAREPLICATE) ? 3 : i];
  if (arg & D3DTA_COMPLEMENT) {
    for (int i = 0; i < 4; ++i) scratch[i] = splat(1.0f) - scratch[i];
  }
  return scratch;
}

// One operation on channels [First, Last) of the arguments, saturated.
template <int First, int Last>
inline void operate(uint32_t op, const Lanes* a0, const Lanes* a1, const Lanes* a2, const QuadInputs& in, Lanes* r) {
  const Lanes one = splat(1.0f), half = splat(0.5f);
#define KRO_EACH(expr)                                       \
  for (int i = First; i < Last; ++i) r[i] = saturate(expr); \
  return
  switch (op) {
    case D3DTOP_SELECTARG1: KRO_EACH(a1[i]);
    case D3DTOP_SELECTARG2: KRO_EACH(a2[i]);
    case D3DTOP_MODULATE: KRO_EACH(a1[i] * a2[i]);
    case D3DTOP_MODULATE2X: KRO_EACH(a1[i] * a2[i] * splat(2.0f));
    case D3DTOP_MODULATE4X: KRO_EACH(a1[i] * a2[i] * splat(4.0f));
    case D3DTOP_ADD: KRO_EACH(a1[i] + a2[i]);
    case D3DTOP_ADDSIGNED: KRO_EACH(a1[i] + a2[i] - half);
    case D3DTOP_ADDSIGNED2X: KRO_EACH((a1[i] + a2[i] - half) * splat(2.0f));
    case D3DTOP_SUBTRACT: KRO_EACH(a1[i] - a2[i]);
    case D3DTOP_ADDSMOOTH: KRO_EACH(a1[i] + a2[i] - a1[i] * a2[i]);
    case D3DTOP_BLENDDIFFUSEALPHA: KRO_EACH(a1[i] * in.diffuse()[3] + a2[i] * (one - in.diffuse()[3]));
    case D3DTOP_BLENDTEXTUREALPHA: KRO_EACH(a1[i] * in.texture()[3] + a2[i] * (one - in.texture()[3]));
    case D3DTOP_BLENDFACTORALPHA: KRO_EACH(a1[i] * in.factor()[3] + a2[i] * (one - in.factor()[3]));
    case D3DTOP_BLENDCURRENTALPHA: KRO_EACH(a1[i] * in.current()[3] + a2[i] * (one - in.current()[3]));
    case D3DTOP_BLENDTEXTUREALPHAPM: KRO_EACH(a1[i] + a2[i] * (one - in.texture()[3]));
    case D3DTOP_DOTPRODUCT3:
      KRO_EACH(splat(4.0f) * ((a1[0] - half) * (a2[0] - half) + (a1[1] - half) * (a2[1] - half) +
                              (a1[2] - half) * (a2[2] - half)));
    case D3DTOP_MULTIPLYADD: KRO_EACH(a0[i] + a1[i] * a2[i]);
    case D3DTOP_LERP: KRO_EACH(a0[i] * a1[i] + (one - a0[i]) * a2[i]);
    default: KRO_EACH(in.current()[i]);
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

// The operations a plain stage does, and the registers its arguments read.
bool plainOperation(uint32_t op) {
  switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
    case D3DTOP_ADD: return true;
    default: return false;
  }
}

bool plainArgument(uint32_t arg) {
  if (arg & ~D3DTA_SELECTMASK) return false;
  const uint8_t r = kSourceRegister[arg];
  return r == kStageDiffuse || r == kStageCurrent || r == kStageTexture || r == kStageFactor;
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
    const uint32_t colorArgs[3] = {g.colorArg0, g.colorArg1, g.colorArg2};
    const uint32_t alphaArgs[3] = {g.alphaArg0, g.alphaArg1, g.alphaArg2};
    g.readsTexture = usesTexture(g.colorOp, colorArgs) || usesTexture(g.alphaOp, alphaArgs);
    ctx.stageCount = static_cast<uint32_t>(s + 1);
  }
  unpackArgb(d.renderStates[D3DRS_TEXTUREFACTOR], ctx.textureFactor);
  ctx.specularAdd = d.renderStates[D3DRS_SPECULARENABLE] != 0;
  // Which stage's texture alpha reaches the written pixel through plain
  // stages, from the last stage back: a target without alpha, written
  // without blending or an alpha test, never reads the final alpha.
  bool alphaUsed = ctx.target.format != D3DFMT_X8R8G8B8 || d.renderStates[D3DRS_ALPHABLENDENABLE] != 0 ||
                   d.renderStates[D3DRS_ALPHATESTENABLE] != 0;
  for (uint32_t s = ctx.stageCount; s-- > 0;) {
    StageSetup& g = ctx.stages[s];
    g.plainTextureAlphaUsed = false;
    if (g.alphaOp == D3DTOP_DISABLE) continue;  // the alpha passes through
    const bool first = g.alphaOp != D3DTOP_SELECTARG2, second = g.alphaOp != D3DTOP_SELECTARG1;
    const auto reads = [&](uint8_t reg) {
      return (first && kSourceRegister[g.alphaArg1 & D3DTA_SELECTMASK] == reg) ||
             (second && kSourceRegister[g.alphaArg2 & D3DTA_SELECTMASK] == reg);
    };
    g.plainTextureAlphaUsed = alphaUsed && reads(kStageTexture);
    alphaUsed = alphaUsed && reads(kStageCurrent);
  }
}

void runTextureStages(const DrawContext& ctx, const Lanes* attr, QuadColor& out) {
  QuadColor current, temp, texel, factor;
  for (int c = 0; c < 4; ++c) {
    current.c[c] = attr[kAttrDiffuse + c];
    temp.c[c] = texel.c[c] = _mm_setzero_ps();
    factor.c[c] = splat(ctx.textureFactor[c]);
  }
  QuadInputs in;
  in.source[kStageDiffuse] = attr + kAttrDiffuse;
  in.source[kStageSpecular] = attr + kAttrSpecular;
  in.source[kStageTexture] = texel.c;
  in.source[kStageCurrent] = current.c;
  in.source[kStageTemp] = temp.c;
  in.source[kStageFactor] = factor.c;
  // Offsets a BUMPENVMAP stage adds to the next stage's coordinates.
  Lanes bumpU = _mm_setzero_ps(), bumpV = _mm_setzero_ps();
  for (uint32_t s = 0; s < ctx.stageCount; ++s) {
    const StageSetup& g = ctx.stages[s];
    if (g.readsTexture && ctx.samplers[s].texture) {
      sampleQuad(ctx.samplers[s], attr[kAttrTexture + 4 * s] + bumpU, attr[kAttrTexture + 4 * s + 1] + bumpV, texel);
    } else if (g.readsTexture) {
      // A stage with no texture reads its texture argument as opaque white,
      // so untextured draws under the default MODULATE of TEXTURE and CURRENT
      // show their diffuse colour. (A ps.1.4 texld of no texture reads
      // (0, 0, 0, 1) instead: that is sampleQuad's answer.)
      for (int c = 0; c < 4; ++c) texel.c[c] = splat(1.0f);
    }
    bumpU = bumpV = _mm_setzero_ps();
    QuadColor r = current;
    if (g.colorOp == D3DTOP_BUMPENVMAP || g.colorOp == D3DTOP_BUMPENVMAPLUMINANCE) {
      // The profile's textures are unsigned: red and green read as signed
      // du, dv through 2c - 1, as _bx2 reads them in a pixel shader.
      const Lanes du = splat(2.0f) * texel.c[0] - splat(1.0f), dv = splat(2.0f) * texel.c[1] - splat(1.0f);
      bumpU = splat(g.bump[0]) * du + splat(g.bump[2]) * dv;
      bumpV = splat(g.bump[1]) * du + splat(g.bump[3]) * dv;
    } else {
      Lanes s0[4], s1[4], s2[4];
      operate<0, 3>(g.colorOp, argument(g.colorArg0, in, s0), argument(g.colorArg1, in, s1),
                    argument(g.colorArg2, in, s2), in, r.c);
      if (g.colorOp == D3DTOP_DOTPRODUCT3) r.c[3] = r.c[0];
    }
    if (g.colorOp != D3DTOP_DOTPRODUCT3 && g.alphaOp != D3DTOP_DISABLE) {
      Lanes s0[4], s1[4], s2[4];
      operate<3, 4>(g.alphaOp, argument(g.alphaArg0, in, s0), argument(g.alphaArg1, in, s1),
                    argument(g.alphaArg2, in, s2), in, r.c);
    }
    (g.resultArg == D3DTA_TEMP ? temp : current) = r;
  }
  out = current;
  if (ctx.specularAdd) {
    for (int c = 0; c < 3; ++c) out.c[c] = saturate(out.c[c] + attr[kAttrSpecular + c]);
  }
}


bool textureStagesArePlain(const DrawContext& ctx) {
  if (ctx.specularAdd || ctx.stageCount == 0) return false;
  for (uint32_t s = 0; s < ctx.stageCount; ++s) {
    const StageSetup& g = ctx.stages[s];
    if (!plainOperation(g.colorOp) || !plainArgument(g.colorArg1) || !plainArgument(g.colorArg2)) return false;
    if (g.alphaOp != D3DTOP_DISABLE &&
        (!plainOperation(g.alphaOp) || !plainArgument(g.alphaArg1) || !plainArgument(g.alphaArg2))) {
      return false;
    }
    if (g.resultArg == D3DTA_TEMP) return false;
  }
  return true;
}

void runPlainTextureStages(const DrawContext& ctx, const Lanes* attr, QuadColor& out) {
  QuadColor current, texel, factor;
  for (int c = 0; c < 4; ++c) {
    current.c[c] = attr[kAttrDiffuse + c];
    texel.c[c] = _mm_setzero_ps();
    factor.c[c] = splat(ctx.textureFactor[c]);
  }
  QuadInputs in;
  in.source[kStageDiffuse] = attr + kAttrDiffuse;
  in.source[kStageSpecular] = nullptr;
  in.source[kStageTexture] = texel.c;
  in.source[kStageCurrent] = current.c;
  in.source[kStageTemp] = nullptr;
  in.source[kStageFactor] = factor.c;
  // No stage offsets coordinates here; adding the zero offset keeps the
  // coordinates bit for bit those runTextureStages samples at (-0 becomes +0).
  const Lanes zero = _mm_setzero_ps();
  for (uint32_t s = 0; s < ctx.stageCount; ++s) {
    const StageSetup& g = ctx.stages[s];
    if (g.readsTexture && ctx.samplers[s].texture) {
      sampleQuad(ctx.samplers[s], attr[kAttrTexture + 4 * s] + zero, attr[kAttrTexture + 4 * s + 1] + zero, texel);
    } else if (g.readsTexture) {
      for (int c = 0; c < 4; ++c) texel.c[c] = splat(1.0f);  // as runTextureStages: opaque white
    }
    QuadColor r = current;
    const Lanes* const sourceOf[2] = {in.source[kSourceRegister[g.colorArg1]], in.source[kSourceRegister[g.colorArg2]]};
    operate<0, 3>(g.colorOp, nullptr, sourceOf[0], sourceOf[1], in, r.c);
    if (g.alphaOp != D3DTOP_DISABLE) {
      operate<3, 4>(g.alphaOp, nullptr, in.source[kSourceRegister[g.alphaArg1]],
                    in.source[kSourceRegister[g.alphaArg2]], in, r.c);
    }
    current = r;
  }
  out = current;
}

namespace {

// One channel of a plain operation over eight lanes, before saturation.
template <uint32_t Op>
KRO_AVX2 inline WideLanes plainChannel(WideLanes a1, WideLanes a2) {
  switch (Op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return _mm256_mul_ps(a1, a2);
    case D3DTOP_MODULATE2X: return _mm256_mul_ps(_mm256_mul_ps(a1, a2), _mm256_set1_ps(2.0f));
    case D3DTOP_MODULATE4X: return _mm256_mul_ps(_mm256_mul_ps(a1, a2), _mm256_set1_ps(4.0f));
    default: return _mm256_add_ps(a1, a2);  // ADD, the last plain operation
  }
}

// Channels [First, Last) of a plain operation, written out one by one (the
// channel loop costs more than the operation). r may be an argument: channel
// i is read before it is written.
template <uint32_t Op, int First, int Last>
KRO_AVX2 inline void operateChannels(const WideLanes* a1, const WideLanes* a2, WideLanes* r) {
  r[First] = wideSaturate(plainChannel<Op>(a1[First], a2[First]));
  if (Last - First > 1) r[First + 1] = wideSaturate(plainChannel<Op>(a1[First + 1], a2[First + 1]));
  if (Last - First > 2) r[First + 2] = wideSaturate(plainChannel<Op>(a1[First + 2], a2[First + 2]));
}

// operate() over eight lanes for the operations of a plain stage.
template <int First, int Last>
KRO_AVX2 inline void operatePair(uint32_t op, const WideLanes* a1, const WideLanes* a2, WideLanes* r) {
  switch (op) {
    case D3DTOP_SELECTARG1: return operateChannels<D3DTOP_SELECTARG1, First, Last>(a1, a2, r);
    case D3DTOP_SELECTARG2: return operateChannels<D3DTOP_SELECTARG2, First, Last>(a1, a2, r);
    case D3DTOP_MODULATE: return operateChannels<D3DTOP_MODULATE, First, Last>(a1, a2, r);
    case D3DTOP_MODULATE2X: return operateChannels<D3DTOP_MODULATE2X, First, Last>(a1, a2, r);
    case D3DTOP_MODULATE4X: return operateChannels<D3DTOP_MODULATE4X, First, Last>(a1, a2, r);
    default: return operateChannels<D3DTOP_ADD, First, Last>(a1, a2, r);
  }
}

}  // namespace

KRO_AVX2 void runPlainTextureStagesPair(const DrawContext& ctx, const WideLanes* attr, PairColor& out) {
  // The plain operations work channel by channel, so each stage can write
  // current in place: channel i of the result reads channel i of its
  // arguments only.
  // texel is read only by stages that read their texture, which fill it first.
  PairColor texel, factor;
  out.c[0] = attr[kAttrDiffuse];
  out.c[1] = attr[kAttrDiffuse + 1];
  out.c[2] = attr[kAttrDiffuse + 2];
  out.c[3] = attr[kAttrDiffuse + 3];
  factor.c[0] = _mm256_set1_ps(ctx.textureFactor[0]);
  factor.c[1] = _mm256_set1_ps(ctx.textureFactor[1]);
  factor.c[2] = _mm256_set1_ps(ctx.textureFactor[2]);
  factor.c[3] = _mm256_set1_ps(ctx.textureFactor[3]);
  const WideLanes* source[kStageRegisters] = {};
  source[kStageDiffuse] = attr + kAttrDiffuse;
  source[kStageTexture] = texel.c;
  source[kStageCurrent] = out.c;
  source[kStageFactor] = factor.c;
  const WideLanes zero = _mm256_setzero_ps();  // as runPlainTextureStages: -0 becomes +0
  for (uint32_t s = 0; s < ctx.stageCount; ++s) {
    const StageSetup& g = ctx.stages[s];
    if (g.readsTexture && ctx.samplers[s].texture) {
      samplePair(ctx.samplers[s], _mm256_add_ps(attr[kAttrTexture + 4 * s], zero),
                 _mm256_add_ps(attr[kAttrTexture + 4 * s + 1], zero), g.plainTextureAlphaUsed, texel);
    } else if (g.readsTexture) {
      for (int c = 0; c < 4; ++c) texel.c[c] = _mm256_set1_ps(1.0f);  // opaque white
    }
    operatePair<0, 3>(g.colorOp, source[kSourceRegister[g.colorArg1]], source[kSourceRegister[g.colorArg2]], out.c);
    if (g.alphaOp != D3DTOP_DISABLE) {
      operatePair<3, 4>(g.alphaOp, source[kSourceRegister[g.alphaArg1]], source[kSourceRegister[g.alphaArg2]], out.c);
    }
  }
}

}  // namespace kro
