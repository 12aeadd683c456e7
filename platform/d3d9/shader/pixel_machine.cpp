// The ps.1.4 machine running a program's plan over four lanes.
#include "platform/d3d9/shader/pixel_machine.h"

#include "platform/d3d9/shader/bytecode.h"

namespace kro {
namespace {

const QuadColor kZeroRegister = {};

// f(0) .. f(3), written out: the steps' work on each component.
template <typename F>
inline void eachComponent(F f) {
  f(0);
  f(1);
  f(2);
  f(3);
}

// Negate, bias, sign (_bx2), complement (1-), _x2 and their negations, as
// applySourceModifier does for one value. _dz and _dw leave values alone here.
inline void applyModifier(uint32_t modifier, Lanes v[4]) {
  const Lanes one = splat(1.0f), two = splat(2.0f), half = splat(0.5f);
  switch (modifier) {
    case kSrcModNeg: eachComponent([&](int i) { v[i] = _mm_xor_ps(v[i], splat(-0.0f)); }); break;
    case kSrcModBias: eachComponent([&](int i) { v[i] = v[i] - half; }); break;
    case kSrcModBiasNeg: eachComponent([&](int i) { v[i] = half - v[i]; }); break;
    case kSrcModSign: eachComponent([&](int i) { v[i] = two * v[i] - one; }); break;
    case kSrcModSignNeg: eachComponent([&](int i) { v[i] = one - two * v[i]; }); break;
    case kSrcModComp: eachComponent([&](int i) { v[i] = one - v[i]; }); break;
    case kSrcModX2: eachComponent([&](int i) { v[i] = two * v[i]; }); break;
    case kSrcModX2Neg: eachComponent([&](int i) { v[i] = splat(-2.0f) * v[i]; }); break;
    default: break;
  }
}

// A source's four components: the register itself for a direct read, else
// swizzled and modified into `buffer`.
inline const Lanes* fetch(const Lanes* const* regs, const PixelPlanSource& s, Lanes buffer[4]) {
  const Lanes* r = regs[s.reg];
  if (s.direct) return r;
  eachComponent([&](int i) { buffer[i] = r[s.swizzle[i]]; });
  applyModifier(s.modifier, buffer);
  return buffer;
}

// The result shift, saturation and the register range (NaN clamps low), then
// the write mask. A scale of one is left out: it changes no value the clamps
// let through.
inline void finish(const PixelPlanStep& st, const PixelShaderDraw& d, Lanes r[4], Lanes* dst) {
  if (st.scale != 1.0f) {
    const Lanes scale = splat(st.scale);
    eachComponent([&](int i) { r[i] = r[i] * scale; });
  }
  if (st.saturate) eachComponent([&](int i) { r[i] = saturate(r[i]); });
  eachComponent([&](int i) { r[i] = _mm_min_ps(_mm_max_ps(r[i], d.low), d.high); });
  if (st.writeMask == 0xF) {
    eachComponent([&](int i) { dst[i] = r[i]; });
  } else {
    eachComponent([&](int i) {
      if (st.writeMask & (1u << i)) dst[i] = r[i];
    });
  }
}

// Texture coordinates of a texld or texcrd source, projected by _dz or _dw.
inline void coordinates(const Lanes* const* regs, const PixelPlanStep& st, Lanes out[4]) {
  Lanes buffer[4];
  const Lanes* c = fetch(regs, st.src[0], buffer);
  eachComponent([&](int i) { out[i] = c[i]; });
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
    case kPixelMov: eachComponent([&](int i) { r[i] = a[i]; }); break;
    case kPixelAdd: eachComponent([&](int i) { r[i] = a[i] + b[i]; }); break;
    case kPixelSub: eachComponent([&](int i) { r[i] = a[i] - b[i]; }); break;
    case kPixelMul: eachComponent([&](int i) { r[i] = a[i] * b[i]; }); break;
    case kPixelMad: eachComponent([&](int i) { r[i] = a[i] * b[i] + c[i]; }); break;
    case kPixelLrp: eachComponent([&](int i) { r[i] = a[i] * b[i] + (splat(1.0f) - a[i]) * c[i]; }); break;
    case kPixelDp3: r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; break;
    case kPixelDp4: r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; break;
    case kPixelCnd: eachComponent([&](int i) { r[i] = select(_mm_cmpgt_ps(a[i], splat(0.5f)), b[i], c[i]); }); break;
    case kPixelCmp:
      eachComponent([&](int i) { r[i] = select(_mm_cmpge_ps(a[i], _mm_setzero_ps()), b[i], c[i]); });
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
    QuadColor r;
    switch (st.op) {
      case kPixelTexLoad:
        coordinates(regs, st, r.c);
        sampleQuad(d.samplers[st.stage], r.c[0], r.c[1], r);
        break;
      case kPixelTexCoord:
        coordinates(regs, st, r.c);
        r.c[3] = splat(1.0f);
        break;
      case kPixelTexKill: {
        const Lanes* v = regs[st.dst];
        const Lanes zero = _mm_setzero_ps();
        const Lanes negative =
            _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(v[0], zero), _mm_cmplt_ps(v[1], zero)), _mm_cmplt_ps(v[2], zero));
        q.killed = static_cast<uint8_t>(q.killed | laneBits(negative));
        continue;
      }
      case kPixelTexDepth: {
        // depth = r5.r / r5.g, 1 where g is zero.
        const Lanes* v = regs[st.dst];
        q.depth = select(_mm_cmpeq_ps(v[1], _mm_setzero_ps()), splat(1.0f), v[0] / v[1]);
        q.depthWritten = true;
        continue;
      }
      case kPixelCommit:
        eachComponent([&](int i) {
          if (st.writeMask & (1u << i)) locals[st.dst][i] = locals[kPixelPlanHold][i];
        });
        continue;
      default:
        arithmetic(regs, d, st, r.c);
        break;
    }
    finish(st, d, r.c, locals[st.dst]);
  }
  for (int i = 0; i < 4; ++i) q.result.c[i] = locals[kPixelPlanTemp][i];
}

}  // namespace kro
