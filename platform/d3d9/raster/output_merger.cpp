// Alpha test, depth, stencil and blending.
#include "platform/d3d9/raster/output_merger.h"

#include <cmath>
#include <cstring>

namespace kro {
namespace {

template <typename T>
inline bool compare(uint32_t func, T a, T b) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < b;
    case D3DCMP_EQUAL: return a == b;
    case D3DCMP_LESSEQUAL: return a <= b;
    case D3DCMP_GREATER: return a > b;
    case D3DCMP_NOTEQUAL: return a != b;
    case D3DCMP_GREATEREQUAL: return a >= b;
    default: return true;
  }
}

uint32_t stencilOp(uint32_t op, uint32_t value, uint32_t ref, uint32_t max) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return ref & max;
    case D3DSTENCILOP_INCRSAT: return value < max ? value + 1 : max;
    case D3DSTENCILOP_DECRSAT: return value > 0 ? value - 1 : 0;
    case D3DSTENCILOP_INVERT: return ~value & max;
    case D3DSTENCILOP_INCR: return (value + 1) & max;
    case D3DSTENCILOP_DECR: return (value - 1) & max;
    default: return value;
  }
}

void blendFactor(uint32_t factor, const float src[4], const float dst[4], float out[4]) {
  switch (factor) {
    case D3DBLEND_ZERO: out[0] = out[1] = out[2] = out[3] = 0.0f; return;
    case D3DBLEND_SRCCOLOR: std::memcpy(out, src, 16); return;
    case D3DBLEND_INVSRCCOLOR: for (int i = 0; i < 4; ++i) out[i] = 1.0f - src[i]; return;
    case D3DBLEND_SRCALPHA: out[0] = out[1] = out[2] = out[3] = src[3]; return;
    case D3DBLEND_INVSRCALPHA: out[0] = out[1] = out[2] = out[3] = 1.0f - src[3]; return;
    case D3DBLEND_DESTALPHA: out[0] = out[1] = out[2] = out[3] = dst[3]; return;
    case D3DBLEND_INVDESTALPHA: out[0] = out[1] = out[2] = out[3] = 1.0f - dst[3]; return;
    case D3DBLEND_DESTCOLOR: std::memcpy(out, dst, 16); return;
    case D3DBLEND_INVDESTCOLOR: for (int i = 0; i < 4; ++i) out[i] = 1.0f - dst[i]; return;
    case D3DBLEND_SRCALPHASAT: {
      const float f = std::fmin(src[3], 1.0f - dst[3]);
      out[0] = out[1] = out[2] = f;
      out[3] = 1.0f;
      return;
    }
    default: out[0] = out[1] = out[2] = out[3] = 1.0f; return;
  }
}

}  // namespace

void prepareOutputMerger(DrawContext& ctx) {
  const uint32_t* rs = ctx.draw->renderStates;
  MergerSetup& m = ctx.merger;
  m.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
  m.alphaFunc = rs[D3DRS_ALPHAFUNC];
  m.alphaRef = rs[D3DRS_ALPHAREF] & 0xFFu;
  m.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && ctx.depthFormat.bytes != 0;
  m.depthWrite = m.depthTest && rs[D3DRS_ZWRITEENABLE] != 0;
  m.depthFunc = rs[D3DRS_ZFUNC];
  m.stencil = rs[D3DRS_STENCILENABLE] != 0 && ctx.depthFormat.stencilBits != 0;
  m.twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
  const uint32_t max = (1u << ctx.depthFormat.stencilBits) - 1u;
  m.stencilMax = max;
  m.stencilRef = rs[D3DRS_STENCILREF] & max;
  m.stencilMask = rs[D3DRS_STENCILMASK] & max;
  m.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK] & max;
  const uint32_t front[4] = {rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILFAIL], rs[D3DRS_STENCILZFAIL],
                             rs[D3DRS_STENCILPASS]};
  const uint32_t back[4] = {rs[D3DRS_CCW_STENCILFUNC], rs[D3DRS_CCW_STENCILFAIL], rs[D3DRS_CCW_STENCILZFAIL],
                            rs[D3DRS_CCW_STENCILPASS]};
  std::memcpy(m.stencilOps[0], front, sizeof(front));
  std::memcpy(m.stencilOps[1], m.twoSided ? back : front, sizeof(front));
  m.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  m.srcBlend = rs[D3DRS_SRCBLEND];
  m.dstBlend = rs[D3DRS_DESTBLEND];
  // The "both" factors set the destination factor with the source one.
  if (m.srcBlend == D3DBLEND_BOTHSRCALPHA) {
    m.srcBlend = D3DBLEND_SRCALPHA;
    m.dstBlend = D3DBLEND_INVSRCALPHA;
  } else if (m.srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
    m.srcBlend = D3DBLEND_INVSRCALPHA;
    m.dstBlend = D3DBLEND_SRCALPHA;
  }
  m.blendOp = rs[D3DRS_BLENDOP];
  m.writeMask = rs[D3DRS_COLORWRITEENABLE] & 0xFu;
  const uint32_t channels = colorFormatHasAlpha(ctx.target.format) ? 0xFu : 7u;
  m.writeMask &= channels;
  m.readsTarget = m.blend || m.writeMask != channels;
  ctx.colorWrites = m.writeMask != 0 && ctx.targetBytes != 0;
}

bool alphaTestPasses(const DrawContext& ctx, float alpha) {
  const MergerSetup& m = ctx.merger;
  if (!m.alphaTest) return true;
  const float a = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
  const uint32_t a8 = static_cast<uint32_t>(a * 255.0f + 0.5f);
  return compare(m.alphaFunc, a8, m.alphaRef);
}

bool depthStencilTest(const DrawContext& ctx, bool counterClockwise, int x, int y, float z) {
  const MergerSetup& m = ctx.merger;
  if (!m.depthTest && !m.stencil) return true;
  const DepthFormat& f = ctx.depthFormat;
  uint8_t* p = ctx.depth.bits + static_cast<size_t>(y) * ctx.depth.pitch + static_cast<size_t>(x) * f.bytes;
  uint32_t q = 0;
  bool depthPass = true;
  if (m.depthTest) {
    q = quantizeDepth(f, z);
    depthPass = compare(m.depthFunc, q, readDepth(f, p));
  }
  if (m.stencil) {
    const uint32_t* ops = m.stencilOps[counterClockwise ? 1 : 0];
    const uint32_t value = readStencil(f, p);
    const bool stencilPass = compare(ops[0], m.stencilRef & m.stencilMask, value & m.stencilMask);
    const uint32_t op = !stencilPass ? ops[1] : (!depthPass ? ops[2] : ops[3]);
    const uint32_t next = stencilOp(op, value, m.stencilRef, m.stencilMax);
    if (next != value) writeStencil(f, p, (value & ~m.stencilWriteMask) | (next & m.stencilWriteMask));
    if (!stencilPass) return false;
  }
  if (!depthPass) return false;
  if (m.depthWrite) writeDepth(f, p, q);
  return true;
}

void writeColor(const DrawContext& ctx, int x, int y, const float color[4]) {
  const MergerSetup& m = ctx.merger;
  uint8_t* p = ctx.target.bits + static_cast<size_t>(y) * ctx.target.pitch + static_cast<size_t>(x) * ctx.targetBytes;
  float out[4];
  std::memcpy(out, color, 16);
  float dst[4] = {0, 0, 0, 1};
  if (m.readsTarget) decodeColor(ctx.target.format, p, dst);
  if (m.blend) {
    float src[4];
    for (int i = 0; i < 4; ++i) src[i] = color[i] > 0.0f ? (color[i] < 1.0f ? color[i] : 1.0f) : 0.0f;
    float sf[4], df[4];
    blendFactor(m.srcBlend, src, dst, sf);
    blendFactor(m.dstBlend, src, dst, df);
    for (int i = 0; i < 4; ++i) {
      const float s = src[i] * sf[i], d = dst[i] * df[i];
      switch (m.blendOp) {
        case D3DBLENDOP_SUBTRACT: out[i] = s - d; break;
        case D3DBLENDOP_REVSUBTRACT: out[i] = d - s; break;
        case D3DBLENDOP_MIN: out[i] = std::fmin(src[i], dst[i]); break;
        case D3DBLENDOP_MAX: out[i] = std::fmax(src[i], dst[i]); break;
        default: out[i] = s + d; break;
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (!(m.writeMask & (1u << i))) out[i] = dst[i];
  }
  encodeColor(ctx.target.format, out, p);
}

}  // namespace kro
