// The vs.1.1 instruction set over float registers.
#include "platform/d3d9/shader/vertex_machine.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/shader/operand.h"

namespace kro {
namespace {

const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

struct Machine {
  const float (*constants)[4];
  VertexShaderRegisters& io;
  float temp[kVertexShaderTempCount][4];
  int a0;

  const float* sourceRegister(const ShaderSourceOperand& s, int offset) const {
    switch (s.type) {
      case kRegTemp: return temp[s.number];
      case kRegInput: return io.input[s.number];
      case kRegConst: {
        const int index = static_cast<int>(s.number) + offset + (s.relative ? a0 : 0);
        return (index < 0 || index >= kVertexShaderConstantCount) ? kZero : constants[index];
      }
      default: return kZero;
    }
  }

  // Source s, reading `offset` registers past the named one (the m4x4 rows).
  void read(const ShaderSourceOperand& s, float out[4], int offset = 0) const {
    swizzleSource(sourceRegister(s, offset), s, out);
    applySourceModifier(s.modifier, out);
  }

  float* destRegister(const ShaderDestOperand& d) {
    switch (d.type) {
      case kRegTemp: return temp[d.number];
      case kRegRastOut:
        return d.number == kRastOutPosition ? io.position : (d.number == kRastOutFog ? io.fog : io.pointSize);
      case kRegAttrOut: return io.color[d.number];
      case kRegTexCrdOut: return io.texture[d.number];
      default: return nullptr;
    }
  }
};

inline float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float dot4(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// vs.1.1 loads a0 by rounding down; out-of-range values read zero constants anyway.
int addressOf(float x) {
  if (!(x >= -1024.0f)) return -1024;
  if (x > 1024.0f) return 1024;
  return static_cast<int>(std::floor(x));
}

void splat(float r[4], float x) { r[0] = r[1] = r[2] = r[3] = x; }

}  // namespace

void runVertexShader(const ShaderProgram& p, const float (*constants)[4], VertexShaderRegisters& io) {
  std::memset(io.position, 0, sizeof(io.position));
  std::memset(io.color, 0, sizeof(io.color));
  // Texture coordinates the program leaves unwritten read (0, 0, 0, 1).
  for (float* t : io.texture) {
    t[0] = t[1] = t[2] = 0.0f;
    t[3] = 1.0f;
  }
  std::memset(io.fog, 0, sizeof(io.fog));
  std::memset(io.pointSize, 0, sizeof(io.pointSize));
  Machine m{constants, io, {}, 0};
  for (const ProgramInstruction& ins : p.instructions) {
    float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 0}, r[4] = {0, 0, 0, 0};
    if (ins.sourceCount > 0) m.read(ins.src[0], a);
    if (ins.sourceCount > 1 && ins.opcode < kOpM4x4) m.read(ins.src[1], b);
    if (ins.sourceCount > 2) m.read(ins.src[2], c);
    switch (ins.opcode) {
      case kOpNop: continue;
      case kOpMov:
        if (ins.dst.type == kRegAddr) {
          m.a0 = addressOf(a[0]);
          continue;
        }
        std::memcpy(r, a, sizeof(r));
        break;
      case kOpAdd: for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i]; break;
      case kOpSub: for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i]; break;
      case kOpMul: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i]; break;
      case kOpMad: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + c[i]; break;
      case kOpMin: for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? a[i] : b[i]; break;
      case kOpMax: for (int i = 0; i < 4; ++i) r[i] = a[i] > b[i] ? a[i] : b[i]; break;
      case kOpSlt: for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? 1.0f : 0.0f; break;
      case kOpSge: for (int i = 0; i < 4; ++i) r[i] = a[i] >= b[i] ? 1.0f : 0.0f; break;
      case kOpFrc: for (int i = 0; i < 4; ++i) r[i] = a[i] - std::floor(a[i]); break;
      case kOpDp3: splat(r, dot3(a, b)); break;
      case kOpDp4: splat(r, dot4(a, b)); break;
      // Scalar instructions read the last component of the swizzled source,
      // which is the selected one under the replicate swizzle they require.
      case kOpRcp: splat(r, a[3] == 1.0f ? 1.0f : 1.0f / a[3]); break;
      case kOpRsq: {
        const float x = std::fabs(a[3]);
        splat(r, x == 1.0f ? 1.0f : 1.0f / std::sqrt(x));
        break;
      }
      case kOpExp: splat(r, std::exp2(a[3])); break;
      case kOpLog: splat(r, std::log2(std::fabs(a[3]))); break;
      case kOpExpp: {
        const float w = a[3];
        r[0] = std::exp2(std::floor(w));
        r[1] = w - std::floor(w);
        r[2] = std::exp2(w);
        r[3] = 1.0f;
        break;
      }
      case kOpLogp: {
        const float x = std::fabs(a[3]);
        int e = 0;
        const float mant = std::frexp(x, &e);
        r[0] = x == 0.0f ? -INFINITY : static_cast<float>(e - 1);
        r[1] = mant * 2.0f;
        r[2] = std::log2(x);
        r[3] = 1.0f;
        break;
      }
      case kOpLit: {
        r[0] = 1.0f;
        r[1] = 0.0f;
        r[2] = 0.0f;
        r[3] = 1.0f;
        const float power = std::fmax(-127.9961f, std::fmin(127.9961f, a[3]));
        if (a[0] > 0.0f) {
          r[1] = a[0];
          if (a[1] > 0.0f) r[2] = std::pow(a[1], power);
        }
        break;
      }
      case kOpDst:
        r[0] = 1.0f;
        r[1] = a[1] * b[1];
        r[2] = a[2];
        r[3] = b[3];
        break;
      case kOpM4x4:
      case kOpM4x3:
      case kOpM3x4:
      case kOpM3x3:
      case kOpM3x2: {
        const bool four = ins.opcode == kOpM4x4 || ins.opcode == kOpM4x3;
        const int rows = ins.opcode == kOpM4x4 || ins.opcode == kOpM3x4 ? 4 : (ins.opcode == kOpM3x2 ? 2 : 3);
        for (int row = 0; row < rows; ++row) {
          float mrow[4];
          m.read(ins.src[1], mrow, row);
          r[row] = four ? dot4(a, mrow) : dot3(a, mrow);
        }
        float* d = m.destRegister(ins.dst);
        if (d) writeMasked(d, r, ins.dst.writeMask & ((1u << rows) - 1u));
        continue;
      }
      default: continue;
    }
    float* d = m.destRegister(ins.dst);
    if (d) writeMasked(d, r, ins.dst.writeMask);
  }
}

}  // namespace kro
