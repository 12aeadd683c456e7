// The ps.1.4 instruction set over four lanes.
#include "platform/d3d9/shader/pixel_machine.h"

#include <cstring>

#include "platform/d3d9/shader/operand.h"

namespace kro {
namespace {

struct PixelMachine {
  const PixelShaderEnvironment& env;
  PixelShaderQuad& q;
  QuadColor temp[kPixelShaderTempCount];

  void read(const ShaderSourceOperand& s, Lanes out[4]) const {
    const QuadColor* reg = nullptr;
    switch (s.type) {
      case kRegTemp: reg = &temp[s.number]; break;
      case kRegInput: reg = &q.color[s.number]; break;
      case kRegTexture: reg = &q.texture[s.number]; break;
      case kRegConst: {
        const float* c = env.constants[s.number];
        for (int i = 0; i < 4; ++i) out[i] = splat(c[s.swizzle[i]]);
        break;
      }
      default:
        for (int i = 0; i < 4; ++i) out[i] = _mm_setzero_ps();
    }
    if (reg) {
      for (int i = 0; i < 4; ++i) out[i] = reg->c[s.swizzle[i]];
    }
    applyModifier(s.modifier, out);
  }

  // Negate, bias, sign (_bx2), complement (1-), _x2 and their negations, as
  // applySourceModifier does for one value. _dz and _dw leave values alone here.
  static void applyModifier(uint32_t modifier, Lanes v[4]) {
    if (modifier == kSrcModNone) return;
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
};

// Result modifiers and the register range (NaN clamps low), then the write mask.
void finish(const ShaderDestOperand& d, float maxValue, Lanes r[4], QuadColor& dst) {
  const Lanes scale = splat(shiftScale(d.shift));
  for (int i = 0; i < 4; ++i) {
    Lanes x = r[i] * scale;
    if (d.saturate) x = saturate(x);
    x = _mm_min_ps(_mm_max_ps(x, splat(-maxValue)), splat(maxValue));
    if (d.writeMask & (1u << i)) dst.c[i] = x;
  }
}

// Texture coordinates of a texld or texcrd source, projected by _dz or _dw.
void coordinates(const PixelMachine& m, const ShaderSourceOperand& s, Lanes out[4]) {
  m.read(s, out);
  const int divisor = s.modifier == kSrcModDz ? 2 : (s.modifier == kSrcModDw ? 3 : -1);
  if (divisor < 0) return;
  const Lanes d = out[divisor];
  const Lanes project = _mm_cmpneq_ps(d, _mm_setzero_ps());
  const Lanes inv = splat(1.0f) / d;
  out[0] = select(project, out[0] * inv, out[0]);
  out[1] = select(project, out[1] * inv, out[1]);
}

void arithmetic(const PixelMachine& m, const ProgramInstruction& ins, Lanes r[4]) {
  Lanes a[4], b[4], c[4];
  for (int i = 0; i < 4; ++i) a[i] = b[i] = c[i] = _mm_setzero_ps();
  if (ins.sourceCount > 0) m.read(ins.src[0], a);
  if (ins.sourceCount > 1) m.read(ins.src[1], b);
  if (ins.sourceCount > 2) m.read(ins.src[2], c);
  const Lanes zero = _mm_setzero_ps();
  switch (ins.opcode) {
    case kOpMov: for (int i = 0; i < 4; ++i) r[i] = a[i]; break;
    case kOpAdd: for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i]; break;
    case kOpSub: for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i]; break;
    case kOpMul: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i]; break;
    case kOpMad: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + c[i]; break;
    case kOpLrp: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + (splat(1.0f) - a[i]) * c[i]; break;
    case kOpDp3: r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; break;
    case kOpDp4: r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; break;
    case kOpCnd: for (int i = 0; i < 4; ++i) r[i] = select(_mm_cmpgt_ps(a[i], splat(0.5f)), b[i], c[i]); break;
    case kOpCmp: for (int i = 0; i < 4; ++i) r[i] = select(_mm_cmpge_ps(a[i], zero), b[i], c[i]); break;
    case kOpBem: {
      // dst.rg = src0.rg + the stage's bump matrix times src1.rg.
      const float* mat = m.env.bumpMatrices[ins.dst.number];
      r[0] = a[0] + splat(mat[0]) * b[0] + splat(mat[2]) * b[1];
      r[1] = a[1] + splat(mat[1]) * b[0] + splat(mat[3]) * b[1];
      r[2] = a[2];
      r[3] = a[3];
      break;
    }
    default: r[0] = r[1] = r[2] = r[3] = zero; break;
  }
}

}  // namespace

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

void runPixelShader(const ShaderProgram& p, const PixelShaderEnvironment& env, PixelShaderQuad& q) {
  PixelMachine m{env, q, {}};
  for (QuadColor& t : m.temp) {
    for (Lanes& c : t.c) c = _mm_setzero_ps();
  }
  q.killed = 0;
  q.depthWritten = false;
  const size_t count = p.instructions.size();
  // Co-issued pairs read their sources before either writes: hold the first result.
  Lanes pending[4];
  const ShaderDestOperand* pendingDst = nullptr;
  for (size_t n = 0; n < count; ++n) {
    const ProgramInstruction& ins = p.instructions[n];
    const bool pairedWithNext = n + 1 < count && p.instructions[n + 1].coissue;
    switch (ins.opcode) {
      case kOpNop: continue;
      case kOpTex: {
        Lanes c[4];
        coordinates(m, ins.src[0], c);
        QuadColor texel;
        sampleQuad(env.samplers[ins.dst.number], c[0], c[1], texel);
        finish(ins.dst, env.maxValue, texel.c, m.temp[ins.dst.number]);
        continue;
      }
      case kOpTexCoord: {
        Lanes c[4];
        coordinates(m, ins.src[0], c);
        c[3] = splat(1.0f);
        finish(ins.dst, env.maxValue, c, m.temp[ins.dst.number]);
        continue;
      }
      case kOpTexKill: {
        const QuadColor& v = ins.dst.type == kRegTexture ? q.texture[ins.dst.number] : m.temp[ins.dst.number];
        const Lanes zero = _mm_setzero_ps();
        const Lanes negative = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(v.c[0], zero), _mm_cmplt_ps(v.c[1], zero)),
                                         _mm_cmplt_ps(v.c[2], zero));
        q.killed = static_cast<uint8_t>(q.killed | laneBits(negative));
        continue;
      }
      case kOpTexDepth: {
        // depth = r5.r / r5.g, 1 where g is zero.
        const QuadColor& v = m.temp[ins.dst.number];
        q.depth = select(_mm_cmpeq_ps(v.c[1], _mm_setzero_ps()), splat(1.0f), v.c[0] / v.c[1]);
        q.depthWritten = true;
        continue;
      }
      default: break;
    }
    if (pairedWithNext || pendingDst) {
      // First of a pair: compute now, write after the partner has read.
      Lanes results[4];
      arithmetic(m, ins, results);
      if (pendingDst) {
        finish(*pendingDst, env.maxValue, pending, m.temp[pendingDst->number]);
        finish(ins.dst, env.maxValue, results, m.temp[ins.dst.number]);
        pendingDst = nullptr;
      } else {
        for (int i = 0; i < 4; ++i) pending[i] = results[i];
        pendingDst = &ins.dst;
      }
      continue;
    }
    Lanes r[4];
    arithmetic(m, ins, r);
    finish(ins.dst, env.maxValue, r, m.temp[ins.dst.number]);
  }
  q.result = m.temp[0];
}

}  // namespace kro
