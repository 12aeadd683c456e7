// The ps.1.4 machine's values against a one-value-at-a-time reference of each
// instruction: programs whose steps write components nothing reads, partial
// masks, swizzles, source and result modifiers, co-issued pairs and texkill,
// on lanes holding NaN, infinities, denormals and values outside 0..1. Every
// result component the machine leaves must carry the reference's bits, in
// four lanes and in eight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/d3d9/shader/operand.h"
#include "platform/d3d9/shader/pixel_machine.h"
#include "tests/platform/raster/shader_tokens.h"

namespace kro {
namespace {
using namespace rastertest;

constexpr int kValueLanes = 8;
constexpr float kRange = 8.0f;  // the draw's register range

// The vector min and max: the second operand where either is NaN.
float laneMax(float a, float b) { return a > b ? a : b; }
float laneMin(float a, float b) { return a < b ? a : b; }

// Registers of one lane: r0..r5, t0, v0, v1, c0, c1, each four floats.
struct LaneRegisters {
  float temp[kPixelShaderTempCount][4] = {};
  float texture[4];
  float color[2][4];
  float constant[2][4];

  const float* read(uint32_t type, uint32_t number) const {
    switch (type) {
      case kRegTemp: return temp[number];
      case kRegTexture: return texture;
      case kRegInput: return color[number];
      default: return constant[number];
    }
  }
};

void readSource(const LaneRegisters& regs, const ShaderSourceOperand& s, float out[4]) {
  const float* v = regs.read(s.type, s.number);
  for (int i = 0; i < 4; ++i) out[i] = v[s.swizzle[i]];
  applySourceModifier(s.modifier, out);
}

// One instruction's result before its write, as the one-value rules give it.
void referenceResult(const LaneRegisters& regs, const ProgramInstruction& ins, float r[4]) {
  float a[4] = {}, b[4] = {}, c[4] = {};
  if (ins.sourceCount > 0) readSource(regs, ins.src[0], a);
  if (ins.sourceCount > 1) readSource(regs, ins.src[1], b);
  if (ins.sourceCount > 2) readSource(regs, ins.src[2], c);
  for (int i = 0; i < 4; ++i) {
    switch (ins.opcode) {
      case kOpAdd: r[i] = a[i] + b[i]; break;
      case kOpSub: r[i] = a[i] - b[i]; break;
      case kOpMul: r[i] = a[i] * b[i]; break;
      case kOpMad: r[i] = a[i] * b[i] + c[i]; break;
      case kOpLrp: r[i] = a[i] * b[i] + (1.0f - a[i]) * c[i]; break;
      case kOpDp3: r[i] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; break;
      case kOpDp4: r[i] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; break;
      case kOpCnd: r[i] = a[i] > 0.5f ? b[i] : c[i]; break;
      case kOpCmp: r[i] = a[i] >= 0.0f ? b[i] : c[i]; break;
      case kOpTexCoord: r[i] = i == 3 ? 1.0f : a[i]; break;
      default: r[i] = a[i]; break;  // mov
    }
    if (ins.dst.shift != 0) r[i] = r[i] * shiftScale(ins.dst.shift);
    r[i] = ins.dst.saturate ? laneMin(laneMax(r[i], 0.0f), 1.0f) : laneMin(laneMax(r[i], -kRange), kRange);
  }
}

// r0 and the texkill verdict of one lane; a co-issued pair reads its sources
// before either half writes.
void runReference(const ShaderProgram& p, LaneRegisters& regs, float result[4], bool& killed) {
  killed = false;
  const size_t count = p.instructions.size();
  for (size_t n = 0; n < count; ++n) {
    const ProgramInstruction& ins = p.instructions[n];
    if (ins.opcode == kOpTexKill) {
      const float* v = regs.read(ins.dst.type, ins.dst.number);
      killed = killed || v[0] < 0.0f || v[1] < 0.0f || v[2] < 0.0f;
      continue;
    }
    float r[4];
    referenceResult(regs, ins, r);
    if (n + 1 < count && p.instructions[n + 1].coissue) {
      const ProgramInstruction& partner = p.instructions[++n];
      float r2[4];
      referenceResult(regs, partner, r2);
      writeMasked(regs.temp[ins.dst.number], r, ins.dst.writeMask);
      writeMasked(regs.temp[partner.dst.number], r2, partner.dst.writeMask);
      continue;
    }
    writeMasked(regs.temp[ins.dst.number], r, ins.dst.writeMask);
  }
  std::memcpy(result, regs.temp[0], sizeof(float) * 4);
}

bool sameValue(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
}

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kDenormal = std::numeric_limits<float>::denorm_min() * 5.0f;

// Per lane and component: t0, v0, v1 draw on these values in different orders.
const float kLaneValues[] = {kNan,  kInf, -kInf, kDenormal, -kDenormal, 0.0f, -0.0f, 0.5f,  0.75f,
                         -0.25f, 1.0f, 1.5f, 2.5f,      -3.0f,      9.0f, 1e30f, -1e-3f};
constexpr int kLaneValueCount = sizeof(kLaneValues) / sizeof(kLaneValues[0]);
const float kConstants[kPixelShaderConstantCount][4] = {{0.25f, -1.5f, 3.0f, 0.5f}, {-0.5f, 2.0f, kNan, 0.125f}};

float inputValue(int input, int lane, int component) {
  return kLaneValues[(input * 7 + lane * 5 + component * 3 + lane * component) % kLaneValueCount];
}

struct ValueProgram {
  const char* what;
  std::vector<uint32_t> body;
};

// Texture registers reach arithmetic through texcrd only: each body starts
// with texcrd r5, t0, and reads r5 where it means t0 (its w is 1).
std::vector<ValueProgram> valueCases() {
  const uint32_t v0 = src(kRegInput, 0), v1 = src(kRegInput, 1), c0 = src(kRegConst, 0), c1 = src(kRegConst, 1);
  const auto temp = [](uint32_t n, uint32_t mod = kSrcModNone, uint32_t swizzle = kSrcSwizzleIdentity) {
    return src(kRegTemp, n, mod, swizzle);
  };
  const uint32_t t = temp(5);
  const uint32_t alpha = swizzleBits(3, 3, 3, 3), blue = swizzleBits(2, 2, 2, 2);
  const int shiftX2 = 1, shiftD2 = -1;
  return {
      // r1.a is never written (it reads zero) and r1's other writes feed r0.
      {"sign and bias sources, saturated mad",
       {op(kOpMul, 3), dst(kRegTemp, 1, 0x7), temp(5, kSrcModSign), v0, op(kOpMad, 4), dst(kRegTemp, 0, 0xF, 0, true),
        temp(1), c0, src(kRegInput, 1, kSrcModBias)}},
      // r2's blue and r3's red, green and blue are written and never read.
      {"dead components, dp3 with _x2, complement",
       {op(kOpAdd, 3), dst(kRegTemp, 2), t, v0, op(kOpMov, 2), dst(kRegTemp, 3), temp(2), op(kOpDp3, 3),
        dst(kRegTemp, 0, 0x7, shiftX2), temp(2, kSrcModSign), v1, op(kOpMul, 3), dst(kRegTemp, 0, 0x8),
        temp(3, kSrcModComp), c1}},
      {"texcrd, replicated constant, lrp with a negated source",
       {op(kOpTexCoord, 2), dst(kRegTemp, 1, 0x7), src(kRegTexture, 0), op(kOpMov, 2), dst(kRegTemp, 1, 0x8),
        src(kRegConst, 0, kSrcModNone, blue), op(kOpLrp, 4), dst(kRegTemp, 0), temp(1), v0,
        src(kRegInput, 1, kSrcModNeg)}},
      {"cnd and cmp over partial masks",
       {op(kOpCnd, 4), dst(kRegTemp, 0), t, v0, c1, op(kOpCmp, 4), dst(kRegTemp, 0, 0x4), temp(5, kSrcModNeg), c0,
        v1}},
      {"dp4 halved, saturated sub of a replicated alpha",
       {op(kOpDp4, 3), dst(kRegTemp, 4, 0xF, shiftD2), v1, src(kRegInput, 0, kSrcModX2), op(kOpSub, 3),
        dst(kRegTemp, 0, 0xF, 0, true), temp(4), src(kRegInput, 1, kSrcModNone, alpha)}},
      // Steps whose every write is overwritten before any read.
      {"overwritten steps",
       {op(kOpMov, 2), dst(kRegTemp, 3), t, op(kOpMul, 3), dst(kRegTemp, 0), v0, c0, op(kOpAdd, 3),
        dst(kRegTemp, 3, 0x1), temp(3), c1, op(kOpMov, 2), dst(kRegTemp, 0, 0x3), temp(3, kSrcModX2Neg), op(kOpMov, 2),
        dst(kRegTemp, 3), v1}},
      {"co-issued pair, the partner reading the first's destination",
       {op(kOpMov, 2), dst(kRegTemp, 0), v1, op(kOpMul, 3), dst(kRegTemp, 0, 0x7), t,
        src(kRegInput, 0, kSrcModBiasNeg), instrToken(kOpAdd, 3, true), dst(kRegTemp, 0, 0x8),
        temp(0, kSrcModNone, alpha), temp(5, kSrcModSignNeg)}},
      // Only r2's blue and alpha are read, each through a replicating swizzle.
      {"replicated components of a temporary",
       {op(kOpMov, 2), dst(kRegTemp, 2), v0, op(kOpMul, 3), dst(kRegTemp, 0, 0x1), v1, temp(2, kSrcModNone, alpha),
        op(kOpMov, 2), dst(kRegTemp, 0, 0x6), t, op(kOpMov, 2), dst(kRegTemp, 0, 0x8), temp(2, kSrcModComp, blue)}},
      // r0.a reads r0.b, which the same step writes first.
      {"a step reading its own destination replicated",
       {op(kOpMov, 2), dst(kRegTemp, 0), v0, op(kOpAdd, 3), dst(kRegTemp, 0), v1, temp(0, kSrcModNone, blue)}},
      // Grouped components: a write of red and green only, a three-component
      // mad whose green and blue read its own red and green, then alpha.
      {"rg only, then rgb reading its own earlier components, then alpha",
       {op(kOpMul, 3), dst(kRegTemp, 1, 0x3), v0, c1, op(kOpMad, 4), dst(kRegTemp, 1, 0x7), v1,
        temp(1, kSrcModNone, swizzleBits(0, 0, 1, 3)), t, op(kOpMov, 2), dst(kRegTemp, 1, 0x8), c0, op(kOpMul, 3),
        dst(kRegTemp, 0), temp(1), v0}},
      {"co-issued rgb and alpha with different operations",
       {op(kOpMad, 4), dst(kRegTemp, 0, 0x7), t, v0, v1, instrToken(kOpMul, 3, true), dst(kRegTemp, 0, 0x8), v1,
        c1}},
      {"texkill of a temporary",
       {op(kOpSub, 3), dst(kRegTemp, 2), v1, v0, op(kOpTexKill, 1), dst(kRegTemp, 2), op(kOpMov, 2), dst(kRegTemp, 0),
        t}},
  };
}

TEST(PixelMachineValues, MatchTheOneValueReference) {
  SamplerSetup samplers[kPixelShaderTextureCount];
  const float bump[kPixelShaderTextureCount][4] = {};
  PixelShaderDraw draw;
  preparePixelShaderDraw(kConstants, bump, samplers, kRange, draw);
  // Inputs 0, 1, 2: t0, v0, v1, as [component][lane].
  float inputs[3][4][kValueLanes];
  for (int input = 0; input < 3; ++input) {
    for (int c = 0; c < 4; ++c) {
      for (int l = 0; l < kValueLanes; ++l) inputs[input][c][l] = inputValue(input, l, c);
    }
  }
  for (const ValueProgram& k : valueCases()) {
    std::vector<uint32_t> tokens = {shaderVersionToken(true, 1, 4), op(kOpTexCoord, 2), dst(kRegTemp, 5),
                                    src(kRegTexture, 0)};
    tokens.insert(tokens.end(), k.body.begin(), k.body.end());
    tokens.push_back(kShaderEndToken);
    const ShaderProgram p = decode(tokens);
    float expected[kValueLanes][4];
    uint32_t expectedKilled = 0;
    for (int l = 0; l < kValueLanes; ++l) {
      LaneRegisters regs;
      for (int c = 0; c < 4; ++c) {
        regs.texture[c] = inputs[0][c][l];
        regs.color[0][c] = inputs[1][c][l];
        regs.color[1][c] = inputs[2][c][l];
        regs.constant[0][c] = kConstants[0][c];
        regs.constant[1][c] = kConstants[1][c];
      }
      bool killed = false;
      runReference(p, regs, expected[l], killed);
      if (killed) expectedKilled |= 1u << l;
    }
    // Four lanes: the two halves of the lanes one after the other.
    for (int half = 0; half < 2; ++half) {
      Lanes in[3][4];
      for (int input = 0; input < 3; ++input) {
        for (int c = 0; c < 4; ++c) std::memcpy(&in[input][c], &inputs[input][c][4 * half], sizeof(Lanes));
      }
      PixelShaderQuad q = {};
      q.texture[0] = in[0];
      q.color[0] = in[1];
      q.color[1] = in[2];
      runPixelShader(p, draw, q);
      EXPECT_EQ(q.killed, (expectedKilled >> (4 * half)) & 0xFu) << k.what;
      for (int l = 0; l < 4; ++l) {
        for (int c = 0; c < 4; ++c) {
          EXPECT_TRUE(sameValue(lane(q.result.c[c], l), expected[4 * half + l][c]))
              << k.what << ", four lanes, lane " << 4 * half + l << " component " << c << ": "
              << lane(q.result.c[c], l) << " against " << expected[4 * half + l][c];
        }
      }
    }
    if (!wideLanesEnabled()) continue;
    WideLanes wide[3][4];
    for (int input = 0; input < 3; ++input) {
      for (int c = 0; c < 4; ++c) std::memcpy(&wide[input][c], inputs[input][c], sizeof(WideLanes));
    }
    PixelShaderPair q = {};
    q.texture[0] = wide[0];
    q.color[0] = wide[1];
    q.color[1] = wide[2];
    runPixelShaderPair(p, draw, q);
    EXPECT_EQ(q.killed, expectedKilled) << k.what;
    for (int c = 0; c < 4; ++c) {
      float got[kValueLanes];
      std::memcpy(got, &q.result.c[c], sizeof(got));
      for (int l = 0; l < kValueLanes; ++l) {
        EXPECT_TRUE(sameValue(got[l], expected[l][c]))
            << k.what << ", eight lanes, lane " << l << " component " << c << ": " << got[l] << " against "
            << expected[l][c];
      }
    }
  }
}

}  // namespace
}  // namespace kro
