// Alpha test, depth, stencil and blending.
#include "platform/d3d9/raster/output_merger.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/raster/depth_stencil_lanes.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {
namespace {

// The left operand is the new value (the fragment's alpha or depth, or the stencil reference) and
// the right one the reference alpha or what the surface holds. With D3DCMP_LESS a quantised depth
// of 5 passes over a stored 9. D3DCMP_ALWAYS and unknown functions take the default and pass.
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

// max is the all-ones mask of the format's stencil bits, and a value within it gives a result
// within it. With max 255, D3DSTENCILOP_INCR takes 255 to 256 & 255 = 0 and D3DSTENCILOP_DECR
// takes 0 to 255, while the saturating pair stay at the ends. Keep and unknown operations return
// the value. makeStencilSide expresses the same operations for the lane paths, so the two must
// change together.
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

// Fills one factor per channel for four pixels. src is expected already clamped to 0..1, as
// writeQuadColor does, since the inverse factors would otherwise go negative. D3DBLEND_ONE and
// every factor not named here come out as one.
void blendFactor(uint32_t factor, const QuadColor& src, const QuadColor& dst, Lanes out[4]) {
  const Lanes one = splat(1.0f);
  switch (factor) {
    case D3DBLEND_ZERO: out[0] = out[1] = out[2] = out[3] = _mm_setzero_ps(); return;
    case D3DBLEND_SRCCOLOR: for (int i = 0; i < 4; ++i) out[i] = src.c[i]; return;
    case D3DBLEND_INVSRCCOLOR: for (int i = 0; i < 4; ++i) out[i] = one - src.c[i]; return;
    case D3DBLEND_SRCALPHA: out[0] = out[1] = out[2] = out[3] = src.c[3]; return;
    case D3DBLEND_INVSRCALPHA: out[0] = out[1] = out[2] = out[3] = one - src.c[3]; return;
    case D3DBLEND_DESTALPHA: out[0] = out[1] = out[2] = out[3] = dst.c[3]; return;
    case D3DBLEND_INVDESTALPHA: out[0] = out[1] = out[2] = out[3] = one - dst.c[3]; return;
    case D3DBLEND_DESTCOLOR: for (int i = 0; i < 4; ++i) out[i] = dst.c[i]; return;
    case D3DBLEND_INVDESTCOLOR: for (int i = 0; i < 4; ++i) out[i] = one - dst.c[i]; return;
    // Colour takes the smaller of the source alpha and the room left in the target's alpha: 0.75
    // over a target alpha of 0.5 gives 0.5. The alpha channel's own factor is one.
    case D3DBLEND_SRCALPHASAT:
      out[0] = out[1] = out[2] = _mm_min_ps(src.c[3], one - dst.c[3]);
      out[3] = one;
      return;
    default: out[0] = out[1] = out[2] = out[3] = one; return;
  }
}

// Byte offsets of the quad's pixels in a surface.
inline void quadOffsets(const SurfaceView& s, uint32_t bytes, int qx, int qy, size_t out[4]) {
  // Lanes run left to right, then top to bottom. At (2, 4) with 4-byte pixels and a pitch of 256
  // the offsets are 1032, 1036, 1288 and 1292. An offset may fall outside the surface for a lane
  // that is not covered, so it may be used only under the mask.
  out[0] = static_cast<size_t>(qy) * s.pitch + static_cast<size_t>(qx) * bytes;
  out[1] = out[0] + bytes;
  out[2] = out[0] + s.pitch;
  out[3] = out[2] + bytes;
}

// The 32-bit pixels of the quad's lanes in mask (others read 0). A whole quad
// lies inside the surface, so its two rows are read with one load each.
inline LaneInts loadQuad(const uint8_t* bits, const size_t at[4], uint32_t mask) {
  if (mask == 0xF) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const LaneInts*>(bits + at[0])),
                              _mm_loadl_epi64(reinterpret_cast<const LaneInts*>(bits + at[2])));
  }
  // A partial quad may hang over the surface's edge, so only the lanes in mask are read, one pixel
  // at a time.
  uint32_t w[4] = {0, 0, 0, 0};
  for (int lane = 0; lane < 4; ++lane) {
    if (mask & (1u << lane)) std::memcpy(&w[lane], bits + at[lane], 4);
  }
  return _mm_setr_epi32(static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]), static_cast<int>(w[3]));
}

// Writes the lanes in mask of v as 32-bit pixels.
inline void storeQuad(uint8_t* bits, const size_t at[4], uint32_t mask, LaneInts v) {
  if (mask == 0xF) {
    _mm_storel_epi64(reinterpret_cast<LaneInts*>(bits + at[0]), v);
    // The 64-bit store writes the low half only, so lanes 2 and 3 are moved down for the bottom
    // row.
    _mm_storel_epi64(reinterpret_cast<LaneInts*>(bits + at[2]), _mm_unpackhi_epi64(v, v));
    return;
  }
  alignas(16) uint32_t w[4];
  _mm_store_si128(reinterpret_cast<LaneInts*>(w), v);
  for (int lane = 0; lane < 4; ++lane) {
    if (mask & (1u << lane)) std::memcpy(bits + at[lane], &w[lane], 4);
  }
}

// The side with stencil function and operations ops (func, fail, zfail, pass)
// as byte operations. The 24-bit depth formats hold 8 stencil bits, so the
// saturating and wrapping operations work on whole bytes.
StencilSide makeStencilSide(const MergerSetup& m, const uint32_t ops[4]) {
  StencilSide s = {};
  s.ref = m.stencilRef & m.stencilMask;
  const uint32_t func = ops[0];
  // The function is split into which of three relations pass, with the reference on the left as in
  // depthStencilPixel. D3DCMP_LESSEQUAL sets passLess and passEqual to all ones and leaves
  // passGreater 0.
  const bool less = func == D3DCMP_LESS || func == D3DCMP_LESSEQUAL || func == D3DCMP_NOTEQUAL;
  const bool equal = func == D3DCMP_EQUAL || func == D3DCMP_LESSEQUAL || func == D3DCMP_GREATEREQUAL;
  const bool greater = func == D3DCMP_GREATER || func == D3DCMP_NOTEQUAL || func == D3DCMP_GREATEREQUAL;
  // compare() passes every function it does not name.
  const bool named = func >= D3DCMP_NEVER && func <= D3DCMP_GREATEREQUAL;
  s.passLess = less || !named ? ~0u : 0u;
  s.passEqual = equal || !named ? ~0u : 0u;
  s.passGreater = greater || !named ? ~0u : 0u;
  // Multiplying by this repeats a byte value in all four bytes of a word. The values are at most
  // 0xFF, so nothing carries from one byte into the next.
  constexpr uint32_t kEachByte = 0x01010101u;
  // Outcomes 0, 1 and 2 are stencil failed, depth failed and both passed, the order of ops[1] to
  // ops[3].
  for (int outcome = 0; outcome < 3; ++outcome) {
    // These starting values change nothing, which is what keep and unknown operations need.
    // Replace clears the byte and flips in the reference. The wrapping decrement adds 0xFF, which
    // in a byte is minus one: 5 + 255 = 260, or 4 after the wrap.
    uint32_t keep = 0xFF, flip = 0, add = 0, down = 0, up = 0;
    switch (ops[1 + outcome]) {
      case D3DSTENCILOP_ZERO: keep = 0; break;
      case D3DSTENCILOP_REPLACE: keep = 0; flip = m.stencilRef & m.stencilMax; break;
      case D3DSTENCILOP_INCRSAT: up = 1; break;
      case D3DSTENCILOP_DECRSAT: down = 1; break;
      case D3DSTENCILOP_INVERT: flip = m.stencilMax; break;
      case D3DSTENCILOP_INCR: add = 1; break;
      case D3DSTENCILOP_DECR: add = 0xFF; break;
      default: break;
    }
    s.opAnd[outcome] = keep * kEachByte;
    s.opXor[outcome] = flip * kEachByte;
    s.opAdd[outcome] = add * kEachByte;
    s.opDown[outcome] = down * kEachByte;
    s.opUp[outcome] = up * kEachByte;
  }
  return s;
}

}  // namespace

// Turns the render states into ctx.merger and ctx.colorWrites, which the tests and writes below
// read instead of the raw states. ctx.draw, ctx.depthFormat, ctx.target and ctx.targetBytes must
// be set before the call.
void prepareOutputMerger(DrawContext& ctx) {
  const uint32_t* rs = ctx.draw->renderStates;
  MergerSetup& m = ctx.merger;
  m.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
  m.alphaFunc = rs[D3DRS_ALPHAFUNC];
  m.alphaRef = rs[D3DRS_ALPHAREF] & 0xFFu;
  // A depth format of 0 bytes turns the test off whatever the state says. Depth writing hangs on
  // the test, so disabling D3DRS_ZENABLE stops writes too, and depthStencilPixel can count on
  // having a quantised depth whenever it writes one.
  m.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && ctx.depthFormat.bytes != 0;
  m.depthWrite = m.depthTest && rs[D3DRS_ZWRITEENABLE] != 0;
  m.depthFunc = rs[D3DRS_ZFUNC];
  m.stencil = rs[D3DRS_STENCILENABLE] != 0 && ctx.depthFormat.stencilBits != 0;
  m.twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
  // 8 stencil bits give 255. With none it is 0, which also clears the reference and both masks.
  const uint32_t max = (1u << ctx.depthFormat.stencilBits) - 1u;
  m.stencilMax = max;
  m.stencilRef = rs[D3DRS_STENCILREF] & max;
  m.stencilMask = rs[D3DRS_STENCILMASK] & max;
  m.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK] & max;
  const uint32_t front[4] = {rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILFAIL], rs[D3DRS_STENCILZFAIL],
                             rs[D3DRS_STENCILPASS]};
  const uint32_t back[4] = {rs[D3DRS_CCW_STENCILFUNC], rs[D3DRS_CCW_STENCILFAIL], rs[D3DRS_CCW_STENCILZFAIL],
                            rs[D3DRS_CCW_STENCILPASS]};
  // Side 1 gets a copy of the front operations unless two-sided stencil is on, so the pixel code
  // can pick a side by winding alone without testing twoSided.
  std::memcpy(m.stencilOps[0], front, sizeof(front));
  std::memcpy(m.stencilOps[1], m.twoSided ? back : front, sizeof(front));
  // makeStencilSide reads stencilRef, stencilMask and stencilMax from m, so these calls must stay
  // below the lines that set them.
  m.stencilSides[0] = makeStencilSide(m, m.stencilOps[0]);
  m.stencilSides[1] = makeStencilSide(m, m.stencilOps[1]);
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
  // Bit 3 is dropped for a format without alpha, so a state of 0xF becomes 7 and still counts as a
  // full write. The target has to be read only for blending or when a channel it does have is left
  // out: a mask of 3 against 7 needs the old value to preserve the third channel.
  const uint32_t channels = colorFormatHasAlpha(ctx.target.format) ? 0xFu : 7u;
  m.writeMask &= channels;
  m.readsTarget = m.blend || m.writeMask != channels;
  ctx.colorWrites = m.writeMask != 0 && ctx.targetBytes != 0;
}

bool alphaTestPasses(const DrawContext& ctx, float alpha) {
  const MergerSetup& m = ctx.merger;
  if (!m.alphaTest) return true;
  // Written so that NaN fails the first test and reads 0, which keeps the conversion to an integer
  // defined. The result is rounded to the nearest of 256 steps: 0.5 gives 127.5 + 0.5 = 128.
  const float a = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
  const uint32_t a8 = static_cast<uint32_t>(a * 255.0f + 0.5f);
  return compare(m.alphaFunc, a8, m.alphaRef);
}

// alphaTestPasses for eight lanes, returned as one bit per lane. It takes no coverage mask, so
// lanes the triangle does not cover may be set too and the caller has to mask them off.
KRO_AVX2 uint32_t alphaTestPair(const DrawContext& ctx, WideLanes alpha) {
  const MergerSetup& m = ctx.merger;
  if (!m.alphaTest) return 0xFFu;
  // alphaTestPasses's arithmetic per lane: NaN and alpha <= 0 read 0.
  const WideLanes one = _mm256_set1_ps(1.0f);
  // Ordered compares are false for NaN, so it becomes 1 here and 0 in the next step. That step
  // must therefore test the original alpha and not the clamped value.
  const WideLanes below = _mm256_blendv_ps(one, alpha, _mm256_cmp_ps(alpha, one, _CMP_LT_OQ));
  const WideLanes a = _mm256_blendv_ps(_mm256_setzero_ps(), below, _mm256_cmp_ps(alpha, _mm256_setzero_ps(), _CMP_GT_OQ));
  const WideInts a8 = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(a, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
  // Both sides lie in 0..255: the signed compares order them as unsigned ones.
  const WideInts ref = _mm256_set1_epi32(static_cast<int>(m.alphaRef));
  const uint32_t less = wideIntBits(_mm256_cmpgt_epi32(ref, a8)), greater = wideIntBits(_mm256_cmpgt_epi32(a8, ref));
  const uint32_t equal = wideIntBits(_mm256_cmpeq_epi32(a8, ref));
  // Only less, greater and equal were computed; the other functions are complements cut to eight
  // lanes. If greater is 0x05, D3DCMP_LESSEQUAL returns 0xFA.
  switch (m.alphaFunc) {
    case D3DCMP_NEVER: return 0u;
    case D3DCMP_LESS: return less;
    case D3DCMP_EQUAL: return equal;
    case D3DCMP_LESSEQUAL: return ~greater & 0xFFu;
    case D3DCMP_GREATER: return greater;
    case D3DCMP_NOTEQUAL: return ~equal & 0xFFu;
    case D3DCMP_GREATEREQUAL: return ~less & 0xFFu;
    default: return 0xFFu;
  }
}

namespace {

// Tests one pixel, updates its depth and stencil, and returns whether its colour may be written.
// The stencil is updated even when a test fails, whereas depth is written only after both tests
// pass.
inline bool depthStencilPixel(const DrawContext& ctx, bool counterClockwise, int x, int y, float z) {
  const MergerSetup& m = ctx.merger;
  const DepthFormat& f = ctx.depthFormat;
  uint8_t* p = ctx.depth.bits + static_cast<size_t>(y) * ctx.depth.pitch + static_cast<size_t>(x) * f.bytes;
  uint32_t q = 0;
  bool depthPass = true;
  if (m.depthTest) {
    // The depth is brought to the format's own precision before comparing, so that the same z
    // drawn again compares equal to what was stored. With the test off depthPass stays true, and
    // the stencil then uses its pass operation.
    q = quantizeDepth(f, z);
    depthPass = compare(m.depthFunc, q, readDepth(f, p));
  }
  if (m.stencil) {
    const uint32_t* ops = m.stencilOps[counterClockwise ? 1 : 0];
    const uint32_t value = readStencil(f, p);
    const bool stencilPass = compare(ops[0], m.stencilRef & m.stencilMask, value & m.stencilMask);
    const uint32_t op = !stencilPass ? ops[1] : (!depthPass ? ops[2] : ops[3]);
    const uint32_t next = stencilOp(op, value, m.stencilRef, m.stencilMax);
    // Only the bits in the write mask change: a value of 0xA5, a result of 0x3C and a mask of 0x0F
    // store 0xAC.
    if (next != value) writeStencil(f, p, (value & ~m.stencilWriteMask) | (next & m.stencilWriteMask));
    if (!stencilPass) return false;
  }
  if (!depthPass) return false;
  if (m.depthWrite) writeDepth(f, p, q);
  return true;
}

// depthStencilPixel over the lanes for a 24-bit depth above 8 bits of stencil
// (or 8 unused bits): the same tests, operations and writes.
uint32_t depth24Quad(const DrawContext& ctx, bool counterClockwise, int qx, int qy, uint32_t mask, Lanes z) {
  size_t at[4];
  quadOffsets(ctx.depth, 4, qx, qy, at);
  uint8_t* bits = ctx.depth.bits;
  // Lanes outside mask read 0 and go through the same arithmetic, but they are neither stored nor
  // returned.
  const LaneInts old = loadQuad(bits, at, mask);
  LaneInts pass;
  const LaneInts next = depthStencil24Lanes(makeDepthStencil24(ctx.merger, counterClockwise), old, z, pass);
  const MergerSetup& m = ctx.merger;
  // With stencil off and depth writes off the pixels cannot change, so the store is skipped.
  if (m.stencil || m.depthWrite) storeQuad(bits, at, mask, next);
  return mask & static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(pass)));
}

}  // namespace

// Returns the lanes of mask that survive. The surface is updated during the test, so a second call
// for the same quad could apply its stencil operations twice.
uint32_t depthStencilQuad(const DrawContext& ctx, bool counterClockwise, int qx, int qy, uint32_t mask, Lanes z) {
  const MergerSetup& m = ctx.merger;
  if (!m.depthTest && !m.stencil) return mask;
  const DepthFormat& f = ctx.depthFormat;
  if (f.bytes == 4 && f.depthBits == 24 && f.depthShift == 8) return depth24Quad(ctx, counterClockwise, qx, qy, mask, z);
  alignas(16) float zs[4];
  _mm_store_ps(zs, z);
  for (int lane = 0; lane < 4; ++lane) {
    // Bit 0 of the lane is the column and bit 1 the row, so lane 3 is the pixel at (qx + 1, qy +
    // 1).
    if ((mask & (1u << lane)) && !depthStencilPixel(ctx, counterClockwise, qx + (lane & 1), qy + (lane >> 1), zs[lane])) {
      mask &= ~(1u << lane);
    }
  }
  return mask;
}

// The format condition is the one that sends depthStencilQuad to its lane path, and at least one
// of the two tests must be on. The two conditions have to stay in step.
bool depthStencilOnlyFits(const DrawContext& ctx) {
  const MergerSetup& m = ctx.merger;
  const DepthFormat& f = ctx.depthFormat;
  return (m.depthTest || m.stencil) && f.bytes == 4 && f.depthBits == 24 && f.depthShift == 8;
}

// The general colour write, for any format, blend and write mask the merger holds.
// colorWriteIsPlain picks out the common cases that the shorter writers below handle with the same
// arithmetic.
void writeQuadColor(const DrawContext& ctx, int qx, int qy, uint32_t mask, const QuadColor& color) {
  const MergerSetup& m = ctx.merger;
  size_t at[4];
  quadOffsets(ctx.target, ctx.targetBytes, qx, qy, at);
  const bool packed = ctx.targetBytes == 4;
  const bool alpha = ctx.target.format == D3DFMT_A8R8G8B8;
  QuadColor out = color;
  // An unread target stands in as black with alpha 1. This is still used without blending: a
  // format without alpha has bit 3 missing from writeMask, so its alpha lane is taken from here.
  QuadColor dst = {{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), splat(1.0f)}};
  if (m.readsTarget) {
    if (packed) {
      unpackArgbLanes(loadQuad(ctx.target.bits, at, mask), alpha, dst);
    } else {
      alignas(16) float old[4][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
      for (int lane = 0; lane < 4; ++lane) {
        if (mask & (1u << lane)) decodeColor(ctx.target.format, ctx.target.bits + at[lane], old[lane]);
      }
      // Turns four decoded pixels into one vector per channel, the layout the blend works in.
      for (int c = 0; c < 4; ++c) dst.c[c] = lanes(old[0][c], old[1][c], old[2][c], old[3][c]);
    }
  }
  if (m.blend) {
    QuadColor src;
    for (int i = 0; i < 4; ++i) src.c[i] = saturate(color.c[i]);
    Lanes sf[4], df[4];
    blendFactor(m.srcBlend, src, dst, sf);
    blendFactor(m.dstBlend, src, dst, df);
    for (int i = 0; i < 4; ++i) {
      const Lanes s = src.c[i] * sf[i], d = dst.c[i] * df[i];
      // Minimum and maximum compare the plain source and target and ignore the blend factors. An
      // unknown operation adds.
      switch (m.blendOp) {
        case D3DBLENDOP_SUBTRACT: out.c[i] = s - d; break;
        case D3DBLENDOP_REVSUBTRACT: out.c[i] = d - s; break;
        case D3DBLENDOP_MIN: out.c[i] = _mm_min_ps(src.c[i], dst.c[i]); break;
        case D3DBLENDOP_MAX: out.c[i] = _mm_max_ps(src.c[i], dst.c[i]); break;
        default: out.c[i] = s + d; break;
      }
    }
  }
  // Channels that may not be written get the target's old value back. This works because
  // readsTarget is set whenever a channel the format has is left out.
  for (int i = 0; i < 4; ++i) {
    if (!(m.writeMask & (1u << i))) out.c[i] = dst.c[i];
  }
  if (packed) {
    storeQuad(ctx.target.bits, at, mask, packArgbLanes(out, alpha));
    return;
  }
  alignas(16) float texels[4][4];
  // After the transpose out.c is indexed by pixel and no longer by channel, as encodeColor takes
  // one pixel's four channels at a time.
  _MM_TRANSPOSE4_PS(out.c[0], out.c[1], out.c[2], out.c[3]);
  for (int lane = 0; lane < 4; ++lane) {
    _mm_store_ps(texels[lane], out.c[lane]);
    if (mask & (1u << lane)) encodeColor(ctx.target.format, texels[lane], ctx.target.bits + at[lane]);
  }
}

// The condition for calling the writePlain functions, which do not check it themselves: a 32-bit
// target, every channel it has written, and either no blend or source alpha blended over or added
// to the target. The "both source alpha" factor qualifies as well, since prepareOutputMerger has
// already replaced it.
bool colorWriteIsPlain(const DrawContext& ctx) {
  const MergerSetup& m = ctx.merger;
  const uint32_t format = ctx.target.format;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return false;
  if (m.writeMask != (colorFormatHasAlpha(format) ? 0xFu : 7u)) return false;
  // Every operation but these four adds, as in writeQuadColor.
  const bool adds = m.blendOp != D3DBLENDOP_SUBTRACT && m.blendOp != D3DBLENDOP_REVSUBTRACT &&
                    m.blendOp != D3DBLENDOP_MIN && m.blendOp != D3DBLENDOP_MAX;
  const bool byAlpha = m.dstBlend == D3DBLEND_INVSRCALPHA || m.dstBlend == D3DBLEND_ONE;
  return !m.blend || (m.srcBlend == D3DBLEND_SRCALPHA && byAlpha && adds);
}

void writePlainQuadColor(const DrawContext& ctx, int qx, int qy, uint32_t mask, const QuadColor& color) {
  size_t at[4];
  quadOffsets(ctx.target, 4, qx, qy, at);
  const bool alpha = ctx.target.format == D3DFMT_A8R8G8B8;
  if (!ctx.merger.blend) {
    storeQuad(ctx.target.bits, at, mask, packArgbLanes(color, alpha));
    return;
  }
  // writeQuadColor's blend with its factors written out: src * a + dst * (1 - a),
  // or src * a + dst * 1 for the added blend.
  QuadColor dst;
  unpackArgbLanes(loadQuad(ctx.target.bits, at, mask), alpha, dst);
  // This one alpha is the source factor for all four channels, which is why the alpha channel
  // comes out as a * a. For a source of 0.8 at alpha 0.25 over 0.4, blending gives 0.2 + 0.3 = 0.5
  // and adding gives 0.2 + 0.4 = 0.6.
  const Lanes a = saturate(color.c[3]);
  const Lanes inverse = ctx.merger.dstBlend == D3DBLEND_ONE ? splat(1.0f) : splat(1.0f) - a;
  QuadColor out;
  for (int i = 0; i < 3; ++i) out.c[i] = saturate(color.c[i]) * a + dst.c[i] * inverse;
  // A target without alpha keeps its own, which packing leaves out.
  out.c[3] = alpha ? a * a + dst.c[3] * inverse : dst.c[3];
  storeQuad(ctx.target.bits, at, mask, packArgbLanes(out, alpha));
}

namespace {

// Lanes hold quad a in 0-3 and quad b in 4-7, two lanes per row each: lane
// i's pixel is (qx + 2 * (i >> 2) + (i & 1), qy + ((i >> 1) & 1)).

// The lanes of a row of four pixels (bit i pixel qx + i) in mask: the top
// row holds lanes 0, 1, 4, 5 and the bottom one lanes 2, 3, 6, 7.
inline uint32_t pairRowPixels(uint32_t mask, int row) {
  // Quad b's two lanes of the row move down next to quad a's. A mask of 0x36 (lanes 1, 2, 4 and 5)
  // gives 0xE for the top row, pixels 1 to 3, and 0x1 for the bottom row, pixel 0.
  const uint32_t m = mask >> (2 * row);
  return (m & 3u) | ((m >> 2) & 0xCu);
}

// The row's pixels at p in bits (see pairRowPixels); others read 0.
KRO_AVX2 inline LaneInts loadPairRow(const uint8_t* p, uint32_t bits) {
  if (bits == 0xF) return _mm_loadu_si128(reinterpret_cast<const LaneInts*>(p));
  if (bits == 0) return _mm_setzero_si128();
  // Spreads the bits into lane masks: bits of 5 select pixels 0 and 2. The masked load does not
  // access the unselected pixels, which may lie past the row's end.
  const LaneInts bit = _mm_setr_epi32(1, 2, 4, 8);
  const LaneInts lanes = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), bit), bit);
  return _mm_maskload_epi32(reinterpret_cast<const int*>(p), lanes);
}

// The counterpart of loadPairRow. Pixels not in bits are left untouched in memory and are not
// rewritten with an earlier value.
KRO_AVX2 inline void storePairRow(uint8_t* p, uint32_t bits, LaneInts v) {
  if (bits == 0xF) {
    _mm_storeu_si128(reinterpret_cast<LaneInts*>(p), v);
  } else if (bits != 0) {
    const LaneInts bit = _mm_setr_epi32(1, 2, 4, 8);
    const LaneInts lanes = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), bit), bit);
    _mm_maskstore_epi32(reinterpret_cast<int*>(p), lanes, v);
  }
}

// The surface's 32-bit words of the pair's lanes in mask (bit i lane i; others
// read 0): its two rows of four, each one load, rearranged into the lanes.
// A row none of whose pixels is in mask is not touched: it may lie past the
// surface.
KRO_AVX2 inline WideInts loadPair(const uint8_t* row0, size_t pitch, uint32_t mask) {
  const LaneInts top = loadPairRow(row0, pairRowPixels(mask, 0));
  const uint32_t bottomPixels = pairRowPixels(mask, 1);
  const LaneInts bottom = bottomPixels ? loadPairRow(row0 + pitch, bottomPixels) : _mm_setzero_si128();
  // The rows hold a0 a1 b0 b1 and a2 a3 b2 b3. Joining their low halves gives quad a and their
  // high halves quad b, which goes in the upper four lanes.
  return _mm256_set_m128i(_mm_unpackhi_epi64(top, bottom), _mm_unpacklo_epi64(top, bottom));
}

// Writes the lanes in mask of words.
KRO_AVX2 inline void storePair(uint8_t* row0, size_t pitch, uint32_t mask, WideInts words) {
  // Undoes loadPair's rearrangement, and likewise leaves the bottom row's address alone when none
  // of its pixels is in mask.
  const LaneInts a = _mm256_castsi256_si128(words), b = _mm256_extracti128_si256(words, 1);
  storePairRow(row0, pairRowPixels(mask, 0), _mm_unpacklo_epi64(a, b));
  const uint32_t bottomPixels = pairRowPixels(mask, 1);
  if (bottomPixels) storePairRow(row0 + pitch, bottomPixels, _mm_unpackhi_epi64(a, b));
}

}  // namespace

// Tests two side-by-side quads, b starting two pixels right of a, and returns the surviving lanes.
// It takes 4-byte pixels for granted; depthStencilOnlyFits is the check for that layout.
KRO_AVX2 uint32_t depthStencilPair(const DrawContext& ctx, const DepthStencil8& d, int qx, int qy, uint32_t mask,
                                   WideLanes z) {
  const size_t pitch = ctx.depth.pitch;
  uint8_t* const row0 = ctx.depth.bits + static_cast<size_t>(qy) * pitch + 4 * static_cast<size_t>(qx);
  const WideInts old = loadPair(row0, pitch, mask);
  WideInts pass = _mm256_setzero_si256();
  const WideInts next = depthStencil24Eight(d, old, z, pass);
  // Lanes outside mask are not written, so an unchanged pair needs no store.
  if (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(next, old))) != 0xFFFFFFFFu) {
    storePair(row0, pitch, mask, next);
  }
  return mask & static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
}

// depthStencilPair for two quads that need not be neighbours. Both are loaded before either is
// stored, so they must be different quads: if they were the same one, b would be tested against
// values from before a's write.
KRO_AVX2 uint32_t depthStencilSplitPair(const DrawContext& ctx, const DepthStencil8& d, int qxA, int qyA, int qxB,
                                        int qyB, uint32_t mask, WideLanes z) {
  size_t atA[4], atB[4];
  quadOffsets(ctx.depth, 4, qxA, qyA, atA);
  quadOffsets(ctx.depth, 4, qxB, qyB, atB);
  uint8_t* const bits = ctx.depth.bits;
  const uint32_t maskA = mask & 0xFu, maskB = mask >> 4;
  const WideInts old = _mm256_set_m128i(loadQuad(bits, atB, maskB), loadQuad(bits, atA, maskA));
  WideInts pass = _mm256_setzero_si256();
  const WideInts next = depthStencil24Eight(d, old, z, pass);
  // One changed lane is enough to store both quads; a quad whose mask is 0 still writes nothing.
  if (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(next, old))) != 0xFFFFFFFFu) {
    storeQuad(bits, atA, maskA, _mm256_castsi256_si128(next));
    storeQuad(bits, atB, maskB, _mm256_extracti128_si256(next, 1));
  }
  return mask & static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
}

namespace {

// writePlainQuadColor's blend over eight lanes: colour blended over the
// target's words dstWords by its alpha (added when added), packed.
KRO_AVX2 __attribute__((always_inline)) inline WideInts blendPlainPair(const PairColor& color, WideInts dstWords, bool alpha,
                                                                       bool added) {
  PairColor dst;
  unpackArgbWide(dstWords, alpha, dst);
  const WideLanes a = wideSaturate(color.c[3]);
  const WideLanes one = _mm256_set1_ps(1.0f);
  // An added blend keeps the target at full weight, the same choice writePlainQuadColor makes from
  // dstBlend.
  const WideLanes inverse = added ? one : _mm256_sub_ps(one, a);
  // Channel by channel, without a loop the compiler keeps (and its trips
  // through memory): src * a + dst * (1 - a).
  PairColor out;
  out.c[0] = _mm256_add_ps(_mm256_mul_ps(wideSaturate(color.c[0]), a), _mm256_mul_ps(dst.c[0], inverse));
  out.c[1] = _mm256_add_ps(_mm256_mul_ps(wideSaturate(color.c[1]), a), _mm256_mul_ps(dst.c[1], inverse));
  out.c[2] = _mm256_add_ps(_mm256_mul_ps(wideSaturate(color.c[2]), a), _mm256_mul_ps(dst.c[2], inverse));
  out.c[3] = alpha ? _mm256_add_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(dst.c[3], inverse)) : dst.c[3];
  return packArgbWide(out, alpha);
}

}  // namespace

// maskA and maskB are four-bit quad masks, joined with b in the upper half to match the lanes. The
// target is read only when blending, since a plain write replaces every channel of the covered
// pixels.
KRO_AVX2 void writePlainPairColor(const DrawContext& ctx, int qx, int qy, uint32_t maskA, uint32_t maskB,
                                  const PairColor& color) {
  const uint32_t mask = maskA | (maskB << 4);
  uint8_t* const row0 = ctx.target.bits + static_cast<size_t>(qy) * ctx.target.pitch + 4 * static_cast<size_t>(qx);
  const size_t pitch = ctx.target.pitch;
  const bool alpha = ctx.target.format == D3DFMT_A8R8G8B8;
  const WideInts words =
      ctx.merger.blend ? blendPlainPair(color, loadPair(row0, pitch, mask), alpha, ctx.merger.dstBlend == D3DBLEND_ONE)
                       : packArgbWide(color, alpha);
  storePair(row0, pitch, mask, words);
}

// writePlainPairColor for quads at unrelated positions. When blending, both are read before either
// is written, so the two must not overlap or b would miss a's colour.
KRO_AVX2 void writePlainSplitPairColor(const DrawContext& ctx, int qxA, int qyA, int qxB, int qyB, uint32_t maskA,
                                       uint32_t maskB, const PairColor& color) {
  size_t atA[4], atB[4];
  quadOffsets(ctx.target, 4, qxA, qyA, atA);
  quadOffsets(ctx.target, 4, qxB, qyB, atB);
  uint8_t* const bits = ctx.target.bits;
  const bool alpha = ctx.target.format == D3DFMT_A8R8G8B8;
  const WideInts words =
      ctx.merger.blend
          ? blendPlainPair(color, _mm256_set_m128i(loadQuad(bits, atB, maskB), loadQuad(bits, atA, maskA)), alpha,
                           ctx.merger.dstBlend == D3DBLEND_ONE)
          : packArgbWide(color, alpha);
  storeQuad(bits, atA, maskA, _mm256_castsi256_si128(words));
  storeQuad(bits, atB, maskB, _mm256_extracti128_si256(words, 1));
}

}  // namespace kro
