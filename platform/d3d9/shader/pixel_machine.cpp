// The ps.1.4 machine running a program's plan over four lanes.
#include "platform/d3d9/shader/pixel_machine.h"

#include "platform/d3d9/shader/bytecode.h"

namespace kro {
namespace {

const QuadColor kZeroRegister = {};

// Negate, bias, sign (_bx2), complement (1-), _x2 and their negations, as
// applySourceModifier does for one value. _dz and _dw leave values alone here.
void applyModifier(uint32_t modifier, Lanes v[4]) {
  const Lanes one = splat(1.0f), two = splat(2.0f), half = splat(0.5f);
  for (int i = 0; i < 4; ++i) {
    const Lanes x = v[i];
    switch (modifier) {
      case kSrcModNeg: v[i] = _mm_xor_ps(x, splat(-0.0f)); break;
      case kSrcModBias: v[i] = x - half; break;
      case kSrcModBiasNeg: v[i] = half - x; break;
      case kSrcModSign: v[i] = two * x - one; break;
      case kSrcModSignNeg: v[i] = one - two * x; break;
      case kSrcModComp: v[i] = one - x; break;
      case kSrcModX2: v[i] = two * x; break;
      case kSrcModX2Neg: v[i] = splat(-2.0f) * x; break;
      default: break;
    }
  }
}

// A source's four components: the register itself for a direct read, else
// swizzled and modified into `buffer`.
inline const Lanes* fetch(const Lanes* const* regs, const PixelPlanSource& s, Lanes buffer[4]) {
  const Lanes* r = regs[s.reg];
  if (s.direct) return r;
  for (int i = 0; i < 4; ++i) buffer[i] = r[s.swizzle[i]];
  applyModifier(s.modifier, buffer);
  return buffer;
}

// The result shift, saturation and the register range (NaN clamps low) on
// the components the step writes. A scale of one is left out: it changes no
// value the clamps let through.
inline void finish(const PixelPlanStep& st, const PixelShaderDraw& d, const Lanes r[4], Lanes* dst) {
  const Lanes scale = splat(st.scale);
  for (int i = 0; i < 4; ++i) {
    if (!(st.writeMask & (1u << i))) continue;
    Lanes x = r[i];
    if (st.scale != 1.0f) x = x * scale;
    if (st.saturate) x = saturate(x);
    dst[i] = _mm_min_ps(_mm_max_ps(x, d.low), d.high);
  }
}

// Texture coordinates of a texld or texcrd source, projected by _dz or _dw.
inline void coordinates(const Lanes* const* regs, const PixelPlanStep& st, Lanes out[4]) {
  Lanes buffer[4];
  const Lanes* c = fetch(regs, st.src[0], buffer);
  for (int i = 0; i < 4; ++i) out[i] = c[i];
  if (st.projection == 0) return;
  const Lanes d = out[st.projection];
  const Lanes project = _mm_cmpneq_ps(d, _mm_setzero_ps());
  const Lanes inv = splat(1.0f) / d;
  out[0] = select(project, out[0] * inv, out[0]);
  out[1] = select(project, out[1] * inv, out[1]);
}

// The arithmetic steps' results over all four components.
inline void arithmetic(const Lanes* const* regs, const PixelShaderDraw& d, const PixelPlanStep& st, Lanes r[4]) {
  Lanes bufferA[4], bufferB[4], bufferC[4];
  const Lanes* a = fetch(regs, st.src[0], bufferA);
  const Lanes* b = fetch(regs, st.src[1], bufferB);
  const Lanes* c = fetch(regs, st.src[2], bufferC);
  switch (st.op) {
    case kPixelMov: for (int i = 0; i < 4; ++i) r[i] = a[i]; break;
    case kPixelAdd: for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i]; break;
    case kPixelSub: for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i]; break;
    case kPixelMul: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i]; break;
    case kPixelMad: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + c[i]; break;
    case kPixelLrp: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + (splat(1.0f) - a[i]) * c[i]; break;
    case kPixelDp3: r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; break;
    case kPixelDp4: r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; break;
    case kPixelCnd: for (int i = 0; i < 4; ++i) r[i] = select(_mm_cmpgt_ps(a[i], splat(0.5f)), b[i], c[i]); break;
    case kPixelCmp:
      for (int i = 0; i < 4; ++i) r[i] = select(_mm_cmpge_ps(a[i], _mm_setzero_ps()), b[i], c[i]);
      break;
    default: {
      // bem: dst.rg = src0.rg + the stage's bump matrix times src1.rg.
      const Lanes* m = d.bump[st.stage];
      r[0] = a[0] + m[0] * b[0] + m[2] * b[1];
      r[1] = a[1] + m[1] * b[0] + m[3] * b[1];
      r[2] = a[2];
      r[3] = a[3];
      break;
    }
  }
}

}  // namespace

void preparePixelShaderDraw(const float (*constants)[4], const float (*bumpMatrices)[4], const SamplerSetup* samplers,
                            float maxValue, PixelShaderDraw& out) {
  for (int r = 0; r < kPixelShaderConstantCount; ++r) {
    for (int i = 0; i < 4; ++i) out.constants[r][i] = splat(constants[r][i]);
  }
  for (int s = 0; s < kPixelShaderTextureCount; ++s) {
    for (int i = 0; i < 4; ++i) out.bump[s][i] = splat(bumpMatrices[s][i]);
  }
  out.samplers = samplers;
  out.low = splat(-maxValue);
  out.high = splat(maxValue);
}

bool pixelShaderKills(const ShaderProgram& p) {
  for (const ProgramInstruction& ins : p.instructions) {
    if (ins.opcode == kOpTexKill) return true;
  }
  return false;
}

uint32_t pixelShaderInputs(const ShaderProgram& p) {
  uint32_t used = 0;
  const auto note = [&used](uint32_t type, uint32_t number) {
    if (type == kRegTexture && number < kPixelShaderTextureCount) used |= 1u << number;
    if (type == kRegInput && number < 2) used |= 1u << (kPixelShaderTextureCount + number);
  };
  for (const ProgramInstruction& ins : p.instructions) {
    for (uint32_t i = 0; i < ins.sourceCount; ++i) note(ins.src[i].type, ins.src[i].number);
    if (ins.opcode == kOpTexKill) note(ins.dst.type, ins.dst.number);
  }
  return used;
}

bool pixelShaderWritesDepth(const ShaderProgram& p) {
  for (const ProgramInstruction& ins : p.instructions) {
    if (ins.opcode == kOpTexDepth) return true;
  }
  return false;
}

void runPixelShader(const ShaderProgram& p, const PixelShaderDraw& d, PixelShaderQuad& q) {
  const PixelPlan& plan = p.pixelPlan;
  // r0..r5 and the hold register; a temporary is read before it is written
  // only where tempsCleared says so.
  Lanes locals[kPixelPlanHold + 1][4];
  const Lanes* regs[kPixelPlanRegisterCount];
  for (int r = 0; r <= kPixelPlanHold; ++r) regs[r] = locals[r];
  for (int r = 0; r < kPixelShaderTextureCount; ++r) {
    regs[kPixelPlanTexture + r] = q.texture[r] ? q.texture[r] : kZeroRegister.c;
  }
  for (int r = 0; r < 2; ++r) regs[kPixelPlanColor + r] = q.color[r] ? q.color[r] : kZeroRegister.c;
  for (int r = 0; r < kPixelShaderConstantCount; ++r) regs[kPixelPlanConst + r] = d.constants[r];
  regs[kPixelPlanZero] = kZeroRegister.c;
  for (int r = 0; r < kPixelShaderTempCount; ++r) {
    if (!((plan.tempsCleared >> r) & 1u)) continue;
    for (Lanes& c : locals[r]) c = _mm_setzero_ps();
  }
  q.killed = 0;
  q.depthWritten = false;
  for (const PixelPlanStep& st : plan.steps) {
    Lanes r[4];
    switch (st.op) {
      case kPixelTexLoad: {
        coordinates(regs, st, r);
        QuadColor texel;
        sampleQuad(d.samplers[st.stage], r[0], r[1], texel);
        finish(st, d, texel.c, locals[st.dst]);
        break;
      }
      case kPixelTexCoord:
        coordinates(regs, st, r);
        r[3] = splat(1.0f);
        finish(st, d, r, locals[st.dst]);
        break;
      case kPixelTexKill: {
        const Lanes* v = regs[st.dst];
        const Lanes zero = _mm_setzero_ps();
        const Lanes negative =
            _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(v[0], zero), _mm_cmplt_ps(v[1], zero)), _mm_cmplt_ps(v[2], zero));
        q.killed = static_cast<uint8_t>(q.killed | laneBits(negative));
        break;
      }
      case kPixelTexDepth: {
        // depth = r5.r / r5.g, 1 where g is zero.
        const Lanes* v = regs[st.dst];
        q.depth = select(_mm_cmpeq_ps(v[1], _mm_setzero_ps()), splat(1.0f), v[0] / v[1]);
        q.depthWritten = true;
        break;
      }
      case kPixelCommit:
        for (int i = 0; i < 4; ++i) {
          if (st.writeMask & (1u << i)) locals[st.dst][i] = locals[kPixelPlanHold][i];
        }
        break;
      default:
        arithmetic(regs, d, st, r);
        finish(st, d, r, locals[st.dst]);
        break;
    }
  }
  for (int i = 0; i < 4; ++i) q.result.c[i] = locals[kPixelPlanTemp][i];
}

}  // namespace kro
