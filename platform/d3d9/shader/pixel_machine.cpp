// The ps.1.4 instruction set over four lanes.
#include "platform/d3d9/shader/pixel_machine.h"

#include <cstring>

#include "platform/d3d9/shader/operand.h"

namespace kro {
namespace {

struct Machine {
  const PixelShaderEnvironment& env;
  PixelShaderQuad& q;
  float temp[kPixelShaderTempCount][4][4];

  void read(const ShaderSourceOperand& s, int lane, float out[4]) const {
    const float* v = nullptr;
    switch (s.type) {
      case kRegTemp: v = temp[s.number][lane]; break;
      case kRegConst: v = env.constants[s.number]; break;
      case kRegInput: v = q.color[s.number][lane]; break;
      case kRegTexture: v = q.texture[s.number][lane]; break;
      default: {
        static const float kZero[4] = {0, 0, 0, 0};
        v = kZero;
      }
    }
    swizzleSource(v, s, out);
    applySourceModifier(s.modifier, out);
  }
};

inline float clampTo(float x, float limit) {
  if (!(x > -limit)) return -limit;  // NaN clamps here too
  return x < limit ? x : limit;
}

// Result modifiers and the register range, then the write mask.
void finish(const ShaderDestOperand& d, float maxValue, float r[4], float* dst) {
  const float scale = shiftScale(d.shift);
  for (int i = 0; i < 4; ++i) {
    float x = r[i] * scale;
    if (d.saturate) x = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
    r[i] = clampTo(x, maxValue);
  }
  writeMasked(dst, r, d.writeMask);
}

// Texture coordinates of a texld or texcrd source, projected by _dz or _dw.
void coordinates(const Machine& m, const ShaderSourceOperand& s, int lane, float out[4]) {
  m.read(s, lane, out);
  const int divisor = s.modifier == kSrcModDz ? 2 : (s.modifier == kSrcModDw ? 3 : -1);
  if (divisor >= 0 && out[divisor] != 0.0f) {
    const float inv = 1.0f / out[divisor];
    out[0] *= inv;
    out[1] *= inv;
  }
}

void arithmetic(const Machine& m, const ProgramInstruction& ins, int lane, float r[4]) {
  float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 0};
  if (ins.sourceCount > 0) m.read(ins.src[0], lane, a);
  if (ins.sourceCount > 1) m.read(ins.src[1], lane, b);
  if (ins.sourceCount > 2) m.read(ins.src[2], lane, c);
  switch (ins.opcode) {
    case kOpMov: std::memcpy(r, a, 16); break;
    case kOpAdd: for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i]; break;
    case kOpSub: for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i]; break;
    case kOpMul: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i]; break;
    case kOpMad: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + c[i]; break;
    case kOpLrp: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + (1.0f - a[i]) * c[i]; break;
    case kOpDp3: r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; break;
    case kOpDp4: r[0] = r[1] = r[2] = r[3] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; break;
    case kOpCnd: for (int i = 0; i < 4; ++i) r[i] = a[i] > 0.5f ? b[i] : c[i]; break;
    case kOpCmp: for (int i = 0; i < 4; ++i) r[i] = a[i] >= 0.0f ? b[i] : c[i]; break;
    case kOpBem: {
      // dst.rg = src0.rg + the stage's bump matrix times src1.rg.
      const float* mat = m.env.bumpMatrices[ins.dst.number];
      r[0] = a[0] + mat[0] * b[0] + mat[2] * b[1];
      r[1] = a[1] + mat[1] * b[0] + mat[3] * b[1];
      r[2] = a[2];
      r[3] = a[3];
      break;
    }
    default: r[0] = r[1] = r[2] = r[3] = 0.0f; break;
  }
}

}  // namespace

bool pixelShaderKills(const ShaderProgram& p) {
  for (const ProgramInstruction& ins : p.instructions) {
    if (ins.opcode == kOpTexKill) return true;
  }
  return false;
}

bool pixelShaderWritesDepth(const ShaderProgram& p) {
  for (const ProgramInstruction& ins : p.instructions) {
    if (ins.opcode == kOpTexDepth) return true;
  }
  return false;
}

void runPixelShader(const ShaderProgram& p, const PixelShaderEnvironment& env, PixelShaderQuad& q) {
  Machine m{env, q, {}};
  q.killed = 0;
  q.depthWritten = false;
  const size_t count = p.instructions.size();
  // Co-issued pairs read their sources before either writes: hold the first result.
  float pending[4][4];
  const ShaderDestOperand* pendingDst = nullptr;
  for (size_t n = 0; n < count; ++n) {
    const ProgramInstruction& ins = p.instructions[n];
    const bool pairedWithNext = n + 1 < count && p.instructions[n + 1].coissue;
    switch (ins.opcode) {
      case kOpNop: continue;
      case kOpTex: {
        float u[4], v[4], texel[4][4];
        for (int lane = 0; lane < 4; ++lane) {
          float c[4];
          coordinates(m, ins.src[0], lane, c);
          u[lane] = c[0];
          v[lane] = c[1];
        }
        sampleQuad(env.samplers[ins.dst.number], u, v, texel);
        for (int lane = 0; lane < 4; ++lane) finish(ins.dst, env.maxValue, texel[lane], m.temp[ins.dst.number][lane]);
        continue;
      }
      case kOpTexCoord:
        for (int lane = 0; lane < 4; ++lane) {
          float c[4];
          coordinates(m, ins.src[0], lane, c);
          c[3] = 1.0f;
          finish(ins.dst, env.maxValue, c, m.temp[ins.dst.number][lane]);
        }
        continue;
      case kOpTexKill:
        for (int lane = 0; lane < 4; ++lane) {
          const float* v = ins.dst.type == kRegTexture ? q.texture[ins.dst.number][lane] : m.temp[ins.dst.number][lane];
          if (v[0] < 0.0f || v[1] < 0.0f || v[2] < 0.0f) q.killed |= static_cast<uint8_t>(1u << lane);
        }
        continue;
      case kOpTexDepth:
        // depth = r5.r / r5.g, 1 where g is zero.
        for (int lane = 0; lane < 4; ++lane) {
          const float* v = m.temp[ins.dst.number][lane];
          q.depth[lane] = v[1] == 0.0f ? 1.0f : v[0] / v[1];
        }
        q.depthWritten = true;
        continue;
      default: break;
    }
    if (pairedWithNext || pendingDst) {
      // First of a pair: compute now, write after the partner has read.
      float results[4][4];
      for (int lane = 0; lane < 4; ++lane) arithmetic(m, ins, lane, results[lane]);
      if (pendingDst) {
        for (int lane = 0; lane < 4; ++lane) {
          finish(*pendingDst, env.maxValue, pending[lane], m.temp[pendingDst->number][lane]);
          finish(ins.dst, env.maxValue, results[lane], m.temp[ins.dst.number][lane]);
        }
        pendingDst = nullptr;
      } else {
        std::memcpy(pending, results, sizeof(pending));
        pendingDst = &ins.dst;
      }
      continue;
    }
    for (int lane = 0; lane < 4; ++lane) {
      float r[4];
      arithmetic(m, ins, lane, r);
      finish(ins.dst, env.maxValue, r, m.temp[ins.dst.number][lane]);
    }
  }
  std::memcpy(q.result, m.temp[0], sizeof(q.result));
}

}  // namespace kro
