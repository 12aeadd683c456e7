// Decoding vs.1.1 and ps.1.4 bytecode into the machines' form.
#include "platform/d3d9/shader/program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/shader/bytecode.h"

namespace kro {
namespace {

// Def tokens carry their floats as raw 32-bit words, so the value's bits are copied, not
// converted: 1.0f becomes 0x3F800000, not 1. Going through memcpy keeps the reinterpretation
// within the aliasing rules.
uint32_t floatBits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  return u;
}

// The comment's two payload words must be skipped by its declared length, or they would be taken
// for instructions. Declarations and definitions land in lists of their own, apart from the
// instructions.
TEST(ShaderProgram, DecodesVertexShaderWithDeclarationsDefinitionsAndComments) {
  const uint32_t tokens[] = {
      shaderVersionToken(false, 1, 1),
      commentToken(2), 0x12345678u, 0x9ABCDEF0u,
      instrToken(kOpDcl, 2), dclToken(D3DDECLUSAGE_POSITION, 0), paramRegister(kRegInput, 0) | kDstWriteAll,
      instrToken(kOpDcl, 2), dclToken(D3DDECLUSAGE_TEXCOORD, 1), paramRegister(kRegInput, 3) | kDstWriteAll,
      instrToken(kOpDef, 5), paramRegister(kRegConst, 9) | kDstWriteAll, floatBits(1.0f), floatBits(2.0f),
      floatBits(3.0f), floatBits(4.0f),
      instrToken(kOpM4x4, 3), paramRegister(kRegRastOut, kRastOutPosition) | kDstWriteAll,
      paramRegister(kRegInput, 0) | kSrcSwizzleIdentity, paramRegister(kRegConst, 0) | kSrcSwizzleIdentity,
      // mov oT1.xy, -c[a0.x + 4].yxzw
      instrToken(kOpMov, 2), paramRegister(kRegTexCrdOut, 1) | (3u << kDstWriteMaskShift),
      paramRegister(kRegConst, 4) | kParamRelative | swizzleBits(1, 0, 2, 3) | (kSrcModNeg << kSrcModShift),
      kShaderEndToken,
  };
  ShaderProgram p;
  // The length is counted in 32-bit tokens, not bytes. A failed decode ends the test here, before
  // the vectors are indexed.
  ASSERT_TRUE(decodeShader(tokens, sizeof(tokens) / 4, p));
  EXPECT_FALSE(p.pixel);
  ASSERT_EQ(p.inputs.size(), 2u);
  EXPECT_EQ(p.inputs[1].usage, D3DDECLUSAGE_TEXCOORD);
  // The second dcl gives its usage index (1) and its register (3) different values, so mixing up
  // the two fields would show.
  EXPECT_EQ(p.inputs[1].usageIndex, 1);
  EXPECT_EQ(p.inputs[1].reg, 3);
  ASSERT_EQ(p.definitions.size(), 1u);
  EXPECT_EQ(p.definitions[0].reg, 9);
  EXPECT_EQ(p.definitions[0].value[3], 4.0f);
  // Two dcl, one def, m4x4 and mov leave two instructions: the matrix multiply stays a single
  // entry and is not expanded into a dot product per row.
  ASSERT_EQ(p.instructions.size(), 2u);
  EXPECT_EQ(p.instructions[0].opcode, kOpM4x4);
  const ProgramInstruction& mov = p.instructions[1];
  EXPECT_EQ(mov.dst.type, kRegTexCrdOut);
  // Bit 0 is x and bit 1 is y, so .xy is 1 + 2 = 3.
  EXPECT_EQ(mov.dst.writeMask, 3);
  EXPECT_TRUE(mov.src[0].relative);
  EXPECT_EQ(mov.src[0].modifier, kSrcModNeg);
  // Entry i names the source component that feeds component i; for .yxzw, x takes component 1 and
  // y takes component 0.
  EXPECT_EQ(mov.src[0].swizzle[0], 1);
  EXPECT_EQ(mov.src[0].swizzle[1], 0);
}

TEST(ShaderProgram, DecodesPixelShaderPhasesAndModifiers) {
  const uint32_t tokens[] = {
      shaderVersionToken(true, 1, 4),
      instrToken(kOpTex, 2), paramRegister(kRegTemp, 1) | kDstWriteAll, paramRegister(kRegTexture, 0) | kSrcSwizzleIdentity,
      instrToken(kOpPhase, 0),
      // mul_x2_sat r0.rgb, r1_bx2, v0 + mov r0.a, c2
      instrToken(kOpMul, 3), paramRegister(kRegTemp, 0) | (7u << kDstWriteMaskShift) | (1u << kDstShiftShift) |
          (kDstModSaturate << kDstModShift),
      paramRegister(kRegTemp, 1) | kSrcSwizzleIdentity | (kSrcModSign << kSrcModShift),
      paramRegister(kRegInput, 0) | kSrcSwizzleIdentity,
      instrToken(kOpMov, 2, true), paramRegister(kRegTemp, 0) | (8u << kDstWriteMaskShift),
      paramRegister(kRegConst, 2) | kSrcSwizzleIdentity,
      kShaderEndToken,
  };
  ShaderProgram p;
  ASSERT_TRUE(decodeShader(tokens, sizeof(tokens) / 4, p));
  EXPECT_TRUE(p.pixel);
  // An index into the instructions, not the tokens. The phase marker is not stored, so texld is
  // entry 0 and the second phase begins at entry 1, the mul.
  EXPECT_EQ(p.phaseStart, 1);
  ASSERT_EQ(p.instructions.size(), 3u);
  EXPECT_EQ(p.instructions[1].dst.shift, 1);
  EXPECT_TRUE(p.instructions[1].dst.saturate);
  EXPECT_EQ(p.instructions[1].src[0].modifier, kSrcModSign);
  // The flag sits on the pair's second half, so code that runs a pair has to look one instruction
  // ahead before it writes the first half's result.
  EXPECT_TRUE(p.instructions[2].coissue);
}

// The shift is a four-bit two's complement exponent of two: 3 stays 3 (times 8), 15 - 16 = -1
// (halved), 13 - 16 = -3 (an eighth).
TEST(ShaderProgram, DstShiftDecodesSignedScales) {
  EXPECT_EQ(dstShift(3u << kDstShiftShift), 3);
  EXPECT_EQ(dstShift(15u << kDstShiftShift), -1);
  EXPECT_EQ(dstShift(13u << kDstShiftShift), -3);
}

TEST(ShaderProgram, RejectsWhatTheMachinesCannotRun) {
  const uint32_t vs = shaderVersionToken(false, 1, 1);
  const uint32_t ps = shaderVersionToken(true, 1, 4);
  // Operands in range for both shader versions, so a case that uses them is not rejected on their
  // account.
  const uint32_t r0 = paramRegister(kRegTemp, 0) | kDstWriteAll;
  const uint32_t c0 = paramRegister(kRegConst, 0) | kSrcSwizzleIdentity;
  struct Case {
    const char* what;
    std::vector<uint32_t> tokens;
  };
  const Case cases[] = {
      {"no end token", {vs, instrToken(kOpMov, 2), r0, c0}},
      {"truncated operands", {vs, instrToken(kOpMov, 2), r0}},
      {"unknown opcode", {vs, instrToken(200, 0), kShaderEndToken}},
      {"vs 2.0", {shaderVersionToken(false, 2, 0), kShaderEndToken}},
      {"ps 1.1", {shaderVersionToken(true, 1, 1), kShaderEndToken}},
      {"temp beyond r11", {vs, instrToken(kOpMov, 2), paramRegister(kRegTemp, 12) | kDstWriteAll, c0, kShaderEndToken}},
      {"constant beyond c7 in ps", {ps, instrToken(kOpMov, 2), r0, paramRegister(kRegConst, 8), kShaderEndToken}},
      {"lrp in vs", {vs, instrToken(kOpLrp, 4), r0, c0, c0, c0, kShaderEndToken}},
      {"m4x4 in ps", {ps, instrToken(kOpM4x4, 3), r0, c0, c0, kShaderEndToken}},
      {"comment past the end", {vs, commentToken(9), kShaderEndToken}},
      {"length disagrees", {vs, instrToken(kOpMov, 3), r0, c0, c0, kShaderEndToken}},
      {"two phases", {ps, instrToken(kOpPhase, 0), instrToken(kOpPhase, 0), kShaderEndToken}},
      {"texture register outside texld", {ps, instrToken(kOpMov, 2), r0, paramRegister(kRegTexture, 0), kShaderEndToken}},
      {"relative in ps", {ps, instrToken(kOpMov, 2), r0, c0 | kParamRelative, kShaderEndToken}},
      {"def beyond constants", {vs, instrToken(kOpDef, 5), paramRegister(kRegConst, 300), 0, 0, 0, 0, kShaderEndToken}},
  };
  for (const Case& c : cases) {
    ShaderProgram p;
    // Leftover entries from an earlier use: the emptiness check below then proves that a failed
    // decode clears its output instead of merely leaving it untouched.
    p.instructions.resize(3);
    EXPECT_FALSE(decodeShader(c.tokens.data(), c.tokens.size(), p)) << c.what;
    EXPECT_TRUE(p.instructions.empty()) << c.what;
  }
  ShaderProgram p;
  // With no tokens at all, the decoder must refuse before it reads even the version.
  EXPECT_FALSE(decodeShader(nullptr, 0, p));
}

}  // namespace
}  // namespace kro
