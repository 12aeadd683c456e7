// The vs.1.1 machine, one vertex and in blocks, against a
// component-by-component reference: random programs over every opcode,
// register file, swizzle, source modifier, write mask and relative read (in
// and out of the constant file), plus hand values for a0 addressing and
// matrix rows past the last constant.
#include "platform/d3d9/shader/vertex_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/operand.h"
#include "platform/d3d9/shader/program.h"

namespace kro {
namespace {

using Constants = float[kVertexShaderConstantCount][4];

// The machine's arithmetic one float at a time: dot products summed x to w,
// min/max/slt/sge as the comparisons they name, rows of a matrix read from the
// registers after the named one in its file, zero past the file's end.
class ScalarMachine {
 public:
  ScalarMachine(const Constants& constants, VertexShaderRegisters& io) : constants_(constants), io_(io) {}

  void run(const ShaderProgram& p) {
    std::memset(io_.position, 0, sizeof(io_.position));
    std::memset(io_.color, 0, sizeof(io_.color));
    for (float* t : io_.texture) {
      t[0] = t[1] = t[2] = 0.0f;
      t[3] = 1.0f;
    }
    std::memset(io_.fog, 0, sizeof(io_.fog));
    std::memset(io_.pointSize, 0, sizeof(io_.pointSize));
    for (const ProgramInstruction& ins : p.instructions) step(ins);
  }

 private:
  const float* reg(const ShaderSourceOperand& s, int row) const {
    switch (s.type) {
      case kRegTemp: return s.number + row < kVertexShaderTempCount ? temp_[s.number + row] : kZero;
      case kRegInput: return s.number + row < kVertexShaderInputCount ? io_.input[s.number + row] : kZero;
      case kRegConst: {
        const int i = s.number + row + (s.relative ? a0_ : 0);
        return i < 0 || i >= kVertexShaderConstantCount ? kZero : constants_[i];
      }
      default: return kZero;
    }
  }

  void read(const ShaderSourceOperand& s, int row, float out[4]) const {
    swizzleSource(reg(s, row), s, out);
    applySourceModifier(s.modifier, out);
  }

  float* dest(const ShaderDestOperand& d) {
    switch (d.type) {
      case kRegTemp: return temp_[d.number];
      case kRegRastOut:
        return d.number == kRastOutPosition ? io_.position : (d.number == kRastOutFog ? io_.fog : io_.pointSize);
      case kRegAttrOut: return io_.color[d.number];
      case kRegTexCrdOut: return io_.texture[d.number];
      default: return nullptr;
    }
  }

  static float dot(const float* a, const float* b, int n) {
    float s = a[0] * b[0];
    for (int i = 1; i < n; ++i) s = s + a[i] * b[i];
    return s;
  }

  void step(const ProgramInstruction& ins) {
    float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 0}, r[4] = {0, 0, 0, 0};
    if (ins.sourceCount > 0) read(ins.src[0], 0, a);
    if (ins.sourceCount > 1 && !(ins.opcode >= kOpM4x4 && ins.opcode <= kOpM3x2)) read(ins.src[1], 0, b);
    if (ins.sourceCount > 2) read(ins.src[2], 0, c);
    uint32_t mask = ins.dst.writeMask;
    switch (ins.opcode) {
      case kOpNop: return;
      case kOpMov:
        if (ins.dst.type == kRegAddr) {
          a0_ = !(a[0] >= -1024.0f) ? -1024 : (a[0] > 1024.0f ? 1024 : static_cast<int>(std::floor(a[0])));
          return;
        }
        std::memcpy(r, a, sizeof r);
        break;
      case kOpAdd: for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i]; break;
      case kOpSub: for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i]; break;
      case kOpMul: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i]; break;
      case kOpMad: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + c[i]; break;
      case kOpMin: for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? a[i] : b[i]; break;
      case kOpMax: for (int i = 0; i < 4; ++i) r[i] = a[i] > b[i] ? a[i] : b[i]; break;
      case kOpSlt: for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? 1.0f : 0.0f; break;
      case kOpSge: for (int i = 0; i < 4; ++i) r[i] = a[i] >= b[i] ? 1.0f : 0.0f; break;
      case kOpDp3: r[0] = r[1] = r[2] = r[3] = dot(a, b, 3); break;
      case kOpDp4: r[0] = r[1] = r[2] = r[3] = dot(a, b, 4); break;
      case kOpFrc: for (int i = 0; i < 4; ++i) r[i] = a[i] - std::floor(a[i]); break;
      case kOpRcp: r[0] = r[1] = r[2] = r[3] = a[3] == 1.0f ? 1.0f : 1.0f / a[3]; break;
      case kOpRsq: {
        const float x = std::fabs(a[3]);
        r[0] = r[1] = r[2] = r[3] = x == 1.0f ? 1.0f : 1.0f / std::sqrt(x);
        break;
      }
      case kOpExp: r[0] = r[1] = r[2] = r[3] = std::exp2(a[3]); break;
      case kOpLog: r[0] = r[1] = r[2] = r[3] = std::log2(std::fabs(a[3])); break;
      case kOpExpp:
        r[0] = std::exp2(std::floor(a[3]));
        r[1] = a[3] - std::floor(a[3]);
        r[2] = std::exp2(a[3]);
        r[3] = 1.0f;
        break;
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
      case kOpLit:
        r[0] = r[3] = 1.0f;
        if (a[0] > 0.0f) {
          r[1] = a[0];
          if (a[1] > 0.0f) r[2] = std::pow(a[1], std::fmax(-127.9961f, std::fmin(127.9961f, a[3])));
        }
        break;
      case kOpDst:
        r[0] = 1.0f;
        r[1] = a[1] * b[1];
        r[2] = a[2];
        r[3] = b[3];
        break;
      default: {  // m4x4 .. m3x2
        const int size = ins.opcode == kOpM4x4 || ins.opcode == kOpM4x3 ? 4 : 3;
        const int rows = ins.opcode == kOpM4x4 || ins.opcode == kOpM3x4 ? 4 : (ins.opcode == kOpM3x2 ? 2 : 3);
        for (int n = 0; n < rows; ++n) {
          float row[4];
          read(ins.src[1], n, row);
          r[n] = dot(a, row, size);
        }
        mask &= (1u << rows) - 1u;
        break;
      }
    }
    if (float* d = dest(ins.dst)) writeMasked(d, r, mask);
  }

  static constexpr float kZero[4] = {0, 0, 0, 0};
  const Constants& constants_;
  VertexShaderRegisters& io_;
  int a0_ = 0;
  float temp_[kVertexShaderTempCount][4] = {};
};

// Same bits, or NaN on both sides (a NaN's payload is not part of the result).
bool sameFloat(float a, float b) {
  uint32_t x = 0, y = 0;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x == y || (std::isnan(a) && std::isnan(b));
}

void expectSameOutputs(const VertexShaderRegisters& got, const VertexShaderRegisters& want, const char* what) {
  const size_t outputFloats = (sizeof(VertexShaderRegisters) - sizeof(got.input)) / sizeof(float);
  const float* g = got.position;
  const float* w = want.position;
  for (size_t i = 0; i < outputFloats; ++i) {
    if (!sameFloat(g[i], w[i])) {
      ADD_FAILURE() << what << ": output float " << i << " is " << g[i] << ", want " << w[i];
      return;
    }
  }
}

// A small deterministic generator, so a failure names its program.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t next(uint32_t n) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % n;
  }
  float value(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next(1u << 16)) / 65536.0f; }

 private:
  uint32_t state_;
};

constexpr uint32_t kVertexOpcodes[] = {kOpNop, kOpMov, kOpAdd, kOpSub, kOpMad, kOpMul, kOpRcp, kOpRsq,
                                       kOpDp3, kOpDp4, kOpMin, kOpMax, kOpSlt, kOpSge, kOpExp, kOpLog,
                                       kOpLit, kOpDst, kOpFrc, kOpM4x4, kOpM4x3, kOpM3x4, kOpM3x3, kOpM3x2,
                                       kOpExpp, kOpLogp};
constexpr int kSourceCounts[] = {0, 1, 2, 2, 3, 2, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 2, 1, 2, 2, 2, 2, 2, 1, 1};

uint32_t randomSwizzle(Random& rnd) {
  switch (rnd.next(4)) {
    case 0: return kSrcSwizzleIdentity;
    case 1: {
      const uint32_t c = rnd.next(4);
      return swizzleBits(c, c, c, c);
    }
    default: return swizzleBits(rnd.next(4), rnd.next(4), rnd.next(4), rnd.next(4));
  }
}

uint32_t randomSource(Random& rnd, bool matrix) {
  const uint32_t modifier = rnd.next(3) == 0 ? rnd.next(kSrcModDw + 1) : kSrcModNone;
  const uint32_t swizzle = rnd.next(3) == 0 ? randomSwizzle(rnd) : kSrcSwizzleIdentity;
  const uint32_t extra = swizzle | (modifier << kSrcModShift);
  // Matrices mostly in constants, but in temporaries and inputs too.
  const uint32_t kind = matrix && rnd.next(2) == 0 ? 2 : rnd.next(3);
  if (kind == 0) return paramRegister(kRegTemp, rnd.next(kVertexShaderTempCount)) | extra;
  if (kind == 1) return paramRegister(kRegInput, rnd.next(kVertexShaderInputCount)) | extra;
  // Constants near either end of the file, so rows and relative reads run past it.
  const uint32_t number = rnd.next(2) == 0 ? rnd.next(8) : kVertexShaderConstantCount - 1 - rnd.next(8);
  return paramRegister(kRegConst, number) | (rnd.next(3) == 0 ? kParamRelative : 0u) | extra;
}

uint32_t randomDest(Random& rnd) {
  const uint32_t mask = rnd.next(2) == 0 ? 0xFu : rnd.next(16);
  const uint32_t writeMask = mask << kDstWriteMaskShift;
  switch (rnd.next(5)) {
    case 0: return paramRegister(kRegRastOut, rnd.next(3)) | writeMask;
    case 1: return paramRegister(kRegAttrOut, rnd.next(2)) | writeMask;
    case 2: return paramRegister(kRegTexCrdOut, rnd.next(8)) | writeMask;
    default: return paramRegister(kRegTemp, rnd.next(kVertexShaderTempCount)) | writeMask;
  }
}

std::vector<uint32_t> randomProgram(Random& rnd, int length) {
  std::vector<uint32_t> tokens = {shaderVersionToken(false, 1, 1)};
  for (int i = 0; i < length; ++i) {
    if (rnd.next(6) == 0) {  // mov a0.x, source
      tokens.insert(tokens.end(), {instrToken(kOpMov, 2), paramRegister(kRegAddr, 0) | (1u << kDstWriteMaskShift),
                                   randomSource(rnd, false)});
      continue;
    }
    const uint32_t pick = rnd.next(sizeof(kVertexOpcodes) / sizeof(kVertexOpcodes[0]));
    const uint32_t opcode = kVertexOpcodes[pick];
    const int sources = kSourceCounts[pick];
    const bool matrix = opcode >= kOpM4x4 && opcode <= kOpM3x2;
    tokens.push_back(instrToken(opcode, opcode == kOpNop ? 0 : static_cast<uint32_t>(sources + 1)));
    if (opcode == kOpNop) continue;
    tokens.push_back(randomDest(rnd));
    for (int s = 0; s < sources; ++s) tokens.push_back(randomSource(rnd, matrix && s == 1));
  }
  tokens.push_back(kShaderEndToken);
  return tokens;
}

void randomConstants(Random& rnd, Constants& constants) {
  for (auto& c : constants)
    for (float& x : c) x = rnd.value(-3.0f, 3.0f);
}

// Random inputs, mostly small with an occasional large one; the outputs start
// as garbage, which the machine clears.
void randomVertex(Random& rnd, VertexShaderRegisters& v) {
  for (auto& in : v.input)
    for (float& x : in) x = rnd.next(8) == 0 ? rnd.value(-300.0f, 300.0f) : rnd.value(-2.0f, 2.0f);
  float* const out = v.position;
  for (size_t i = 0; i < (sizeof(v) - sizeof(v.input)) / sizeof(float); ++i) out[i] = 7.0f;
}

TEST(VertexMachine, RandomProgramsMatchTheComponentReference) {
  Random rnd(0x5eed1234u);
  Constants constants = {};
  randomConstants(rnd, constants);
  for (int program = 0; program < 300; ++program) {
    ShaderProgram p;
    const std::vector<uint32_t> tokens = randomProgram(rnd, 4 + static_cast<int>(rnd.next(28)));
    ASSERT_TRUE(decodeShader(tokens.data(), tokens.size(), p)) << "program " << program;
    for (int vertex = 0; vertex < 4; ++vertex) {
      VertexShaderRegisters got;
      randomVertex(rnd, got);
      VertexShaderRegisters want = got;
      runVertexShader(p, constants, got);
      ScalarMachine(constants, want).run(p);
      const std::string what = "program " + std::to_string(program) + " vertex " + std::to_string(vertex);
      expectSameOutputs(got, want, what.c_str());
      if (HasFailure()) return;
    }
  }
}

// The lane widths the block machine runs here: four, and eight where the
// processor has AVX2.
std::vector<int> laneWidths() {
  std::vector<int> widths = {4};
  if (vertexShaderLaneWidth() == 8) widths.push_back(8);
  return widths;
}

// Blocks of 1 to 17 vertices (full blocks, a last partial one, a last lone
// vertex) through the block machine at each lane width: every output is the
// one-vertex machine's, bit for bit, and the reference's. The vertices of a
// block differ, so lanes take different branches of lit, logp and the
// relative reads (a0 loaded from per-vertex inputs, in and out of the file).
TEST(VertexMachine, RandomProgramsMatchInBlocks) {
  Random rnd(0x0b10c5edu);
  Constants constants = {};
  randomConstants(rnd, constants);
  for (int program = 0; program < 300; ++program) {
    ShaderProgram p;
    const std::vector<uint32_t> tokens = randomProgram(rnd, 4 + static_cast<int>(rnd.next(28)));
    ASSERT_TRUE(decodeShader(tokens.data(), tokens.size(), p)) << "program " << program;
    const size_t count = 1 + static_cast<size_t>(program % 17);
    std::vector<VertexShaderRegisters> start(count);
    for (VertexShaderRegisters& v : start) randomVertex(rnd, v);
    std::vector<VertexShaderRegisters> single = start;
    for (VertexShaderRegisters& v : single) runVertexShader(p, constants, v);
    for (const int lanes : laneWidths()) {
      std::vector<VertexShaderRegisters> block = start;
      runVertexShaderBlock(p, constants, block.data(), count, lanes);
      for (size_t v = 0; v < count; ++v) {
        const std::string what = "program " + std::to_string(program) + " lanes " + std::to_string(lanes) +
                                 " vertex " + std::to_string(v) + " of " + std::to_string(count);
        VertexShaderRegisters want = start[v];
        ScalarMachine(constants, want).run(p);
        expectSameOutputs(block[v], want, what.c_str());
        EXPECT_EQ(std::memcmp(&block[v], &single[v], sizeof(VertexShaderRegisters)), 0) << what;
        if (HasFailure()) return;
      }
    }
  }
}

// mov a0.x, v0.x then mov oD0, c[a0.x + 2].
ShaderProgram relativeReadProgram() {
  const std::vector<uint32_t> tokens = {
      shaderVersionToken(false, 1, 1),
      instrToken(kOpMov, 2), paramRegister(kRegAddr, 0) | (1u << kDstWriteMaskShift),
      paramRegister(kRegInput, 0) | kSrcSwizzleIdentity,
      instrToken(kOpMov, 2), paramRegister(kRegAttrOut, 0) | kDstWriteAll,
      paramRegister(kRegConst, 2) | kParamRelative | kSrcSwizzleIdentity,
      kShaderEndToken,
  };
  ShaderProgram p;
  EXPECT_TRUE(decodeShader(tokens.data(), tokens.size(), p));
  return p;
}

// a0 rounds down, and reads outside the constant file give zero.
struct RelativeReadCase {
  float a0;
  float want;  // oD0.x and .w from c[r].x = c[r].w = r; -1: zero from outside the file
};
constexpr RelativeReadCase kRelativeReadCases[] = {{-3.0f, -1}, {-2.5f, -1}, {-2.0f, 0},     {0.5f, 2},  {-0.5f, 1},
                                                   {253.9f, 255}, {254.0f, -1}, {5000.0f, -1}, {NAN, -1}};

void rampConstants(Constants& constants) {
  for (int r = 0; r < kVertexShaderConstantCount; ++r) constants[r][0] = constants[r][3] = static_cast<float>(r);
}

TEST(VertexMachine, RelativeReadsRoundDownAndGiveZeroOutsideTheConstants) {
  const ShaderProgram p = relativeReadProgram();
  Constants constants = {};
  rampConstants(constants);
  for (const RelativeReadCase& c : kRelativeReadCases) {
    VertexShaderRegisters io{};
    io.input[0][0] = c.a0;
    runVertexShader(p, constants, io);
    const float want = c.want < 0 ? 0.0f : c.want;
    EXPECT_EQ(io.color[0][0], want) << "a0 from " << c.a0;
    EXPECT_EQ(io.color[0][3], want) << "a0 from " << c.a0;
  }
}

// The same cases side by side in one block: each lane rounds its own a0 and
// reads its own constant, or zero.
TEST(VertexMachine, RelativeReadsTakeEachLanesOwnAddress) {
  const ShaderProgram p = relativeReadProgram();
  Constants constants = {};
  rampConstants(constants);
  constexpr size_t kCount = sizeof(kRelativeReadCases) / sizeof(kRelativeReadCases[0]);
  for (const int lanes : laneWidths()) {
    VertexShaderRegisters block[kCount] = {};
    for (size_t v = 0; v < kCount; ++v) block[v].input[0][0] = kRelativeReadCases[v].a0;
    runVertexShaderBlock(p, constants, block, kCount, lanes);
    for (size_t v = 0; v < kCount; ++v) {
      const RelativeReadCase& c = kRelativeReadCases[v];
      const float want = c.want < 0 ? 0.0f : c.want;
      EXPECT_EQ(block[v].color[0][0], want) << "lanes " << lanes << ", a0 from " << c.a0;
      EXPECT_EQ(block[v].color[0][3], want) << "lanes " << lanes << ", a0 from " << c.a0;
    }
  }
}

// m4x4 and m3x2 rows past c255 read zero; components past a matrix's rows
// keep what the register held.
TEST(VertexMachine, MatrixRowsPastTheLastConstantReadZero) {
  const std::vector<uint32_t> tokens = {
      shaderVersionToken(false, 1, 1),
      instrToken(kOpMov, 2), paramRegister(kRegTemp, 0) | kDstWriteAll, paramRegister(kRegInput, 1) | kSrcSwizzleIdentity,
      instrToken(kOpM4x4, 3), paramRegister(kRegRastOut, kRastOutPosition) | kDstWriteAll,
      paramRegister(kRegInput, 0) | kSrcSwizzleIdentity, paramRegister(kRegConst, 254) | kSrcSwizzleIdentity,
      instrToken(kOpM3x2, 3), paramRegister(kRegTemp, 0) | kDstWriteAll,
      paramRegister(kRegInput, 0) | kSrcSwizzleIdentity, paramRegister(kRegConst, 255) | kSrcSwizzleIdentity,
      instrToken(kOpMov, 2), paramRegister(kRegAttrOut, 1) | kDstWriteAll, paramRegister(kRegTemp, 0) | kSrcSwizzleIdentity,
      kShaderEndToken,
  };
  ShaderProgram p;
  ASSERT_TRUE(decodeShader(tokens.data(), tokens.size(), p));
  Constants constants = {};
  const float row254[4] = {1, 2, 3, 4}, row255[4] = {0.5f, 0.25f, 2, 1};
  std::memcpy(constants[254], row254, 16);
  std::memcpy(constants[255], row255, 16);
  VertexShaderRegisters io{};
  const float v0[4] = {1, 1, 1, 1}, v1[4] = {9, 8, 7, 6};
  std::memcpy(io.input[0], v0, 16);
  std::memcpy(io.input[1], v1, 16);
  runVertexShader(p, constants, io);
  const float position[4] = {10, 3.75f, 0, 0};
  const float color[4] = {2.75f, 0, 7, 6};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(io.position[i], position[i]) << i;
    EXPECT_EQ(io.color[1][i], color[i]) << i;
  }
}

// A matrix in temporaries or inputs takes its rows from the registers after
// the named one, as constants do; rows past r11 or v15 read zero.
TEST(VertexMachine, MatrixRowsStepThroughTemporariesAndInputs) {
  const std::vector<uint32_t> tokens = {
      shaderVersionToken(false, 1, 1),
      instrToken(kOpMov, 2), paramRegister(kRegTemp, 10) | kDstWriteAll, paramRegister(kRegInput, 1) | kSrcSwizzleIdentity,
      instrToken(kOpMov, 2), paramRegister(kRegTemp, 11) | kDstWriteAll, paramRegister(kRegInput, 2) | kSrcSwizzleIdentity,
      instrToken(kOpM4x4, 3), paramRegister(kRegRastOut, kRastOutPosition) | kDstWriteAll,
      paramRegister(kRegInput, 0) | kSrcSwizzleIdentity, paramRegister(kRegTemp, 10) | kSrcSwizzleIdentity,
      instrToken(kOpM3x2, 3), paramRegister(kRegAttrOut, 0) | kDstWriteAll,
      paramRegister(kRegInput, 0) | kSrcSwizzleIdentity, paramRegister(kRegInput, 14) | kSrcSwizzleIdentity,
      kShaderEndToken,
  };
  ShaderProgram p;
  ASSERT_TRUE(decodeShader(tokens.data(), tokens.size(), p));
  Constants constants = {};
  VertexShaderRegisters io{};
  const float v0[4] = {1, 2, 3, 4}, v1[4] = {1, 0, 0, 0}, v2[4] = {0, 1, 0, 0};
  const float v14[4] = {1, 1, 1, 0}, v15[4] = {0, 0, 1, 1};
  std::memcpy(io.input[0], v0, 16);
  std::memcpy(io.input[1], v1, 16);
  std::memcpy(io.input[2], v2, 16);
  std::memcpy(io.input[14], v14, 16);
  std::memcpy(io.input[15], v15, 16);
  runVertexShader(p, constants, io);
  // m4x4 from r10: rows r10 = v1, r11 = v2, then two past the file.
  const float position[4] = {1, 2, 0, 0};
  // m3x2 from v14: rows v14 and v15 (x, y, z only); w keeps oD0's zero.
  const float color[4] = {6, 3, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(io.position[i], position[i]) << i;
    EXPECT_EQ(io.color[0][i], color[i]) << i;
  }
}

}  // namespace
}  // namespace kro
