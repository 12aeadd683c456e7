/*
 * Assembles shader text and checks the outcome through the decoder, so operands, modifiers and
 * masks are compared as decoded fields rather than as raw token bits. One test goes through the
 * public D3DX entry point with a shader the renderer uses, and two cover the vertex and pixel
 * syntax through the assembles() helper. The last one runs a table of faulty shaders and compares
 * the line named in each message.
 */
#include "platform/d3dx9/shader_assembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/program.h"
#include "tests/platform/raster/screen_quad_draws.h"

namespace kro {
namespace {

// The renderer's four-texture combine shader.
constexpr const char (&kCombine)[sizeof screenquads::kCombineText] = screenquads::kCombineText;

// Returns false when the assembler refuses the text, leaving the reason in error. A decoding
// failure is recorded as a test failure but still returns true, so callers go on to inspect the
// program.
bool assembles(const std::string& text, ShaderProgram& program, std::string& error) {
  std::vector<uint32_t> tokens;
  if (!assembleShader(text.c_str(), text.size(), 1, {}, tokens, error)) return false;
  EXPECT_TRUE(decodeShader(tokens.data(), tokens.size(), program)) << text;
  return true;
}

TEST(ShaderAssembler, CombineShaderAssemblesThroughD3dx) {
  // The array size counts the terminating zero, which is not part of the text; the call below
  // passes the same 170.
  ASSERT_EQ(sizeof kCombine - 1, 170u);
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  ASSERT_EQ(D3DXAssembleShader(kCombine, 170, nullptr, nullptr, 0, &code, &errors), D3D_OK);
  EXPECT_EQ(errors, nullptr);
  const uint32_t* tokens = static_cast<const uint32_t*>(code->GetBufferPointer());
  // The buffer size is in bytes and a token takes four, so the last token is at count - 1.
  const size_t count = code->GetBufferSize() / 4;
  EXPECT_EQ(tokens[0], 0xFFFF0104u);
  EXPECT_EQ(tokens[count - 1], kShaderEndToken);
  ShaderProgram program;
  ASSERT_TRUE(decodeShader(tokens, count, program));
  ASSERT_EQ(program.definitions.size(), 1u);
  EXPECT_EQ(program.definitions[0].value[0], 1.0f);
  ASSERT_EQ(program.instructions.size(), 9u);
  EXPECT_EQ(program.instructions[0].opcode, kOpTex);
  EXPECT_EQ(program.instructions[0].src[0].type, kRegTexture);
  const ProgramInstruction& mul = program.instructions[4];
  EXPECT_EQ(mul.opcode, kOpMul);
  // Mask bits run from x in bit 0 to w in bit 3: 0x7 writes rgb, and 0x8 further down writes alpha
  // alone.
  EXPECT_EQ(mul.dst.writeMask, 0x7);
  EXPECT_EQ(mul.src[1].type, kRegInput);
  const ProgramInstruction& mov = program.instructions[8];
  EXPECT_EQ(mov.dst.writeMask, 0x8);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mov.src[0].swizzle[i], 0);  // .r replicated
  EXPECT_EQ(code->Release(), 0u);
}

TEST(ShaderAssembler, VertexShaderForms) {
  const std::string text =
      "vs.1.1\n"
      "dcl_position v0\n"
      "dcl_blendindices v2\n"
      "dcl_color0 v5\n"
      "dcl_texcoord0 v7\n"
      "mov a0.x,v2.x\n"
      "m4x4 oPos, v0, c0\n"
      "dp4 r11.x, v0, c[a0.x + 4]\n"
      "mad r1, -r11.xxyy, c[12+a0.x], c95\n"
      "rsq r2.w, r1.w\n"
      "expp r3, r2.y\n"
      "logp r3, r2.y\n"
      "lit r4, r3\n"
      "dst r5, r4, r3\n"
      "frc r6, r5\n"
      "m3x2 r7.xy, v0, c4\n"
      "sge r8, r7, c1 // a comment\n"
      "mov oD0, v5\n"
      "mov oD1, r8\n"
      "mov oT7, v7\n"
      "mov oFog, r8.x\n"
      "mov oPts, r8.x\n";
  ShaderProgram program;
  std::string error;
  ASSERT_TRUE(assembles(text, program, error)) << error;
  ASSERT_EQ(program.inputs.size(), 4u);
  EXPECT_EQ(program.inputs[1].usage, D3DDECLUSAGE_BLENDINDICES);
  EXPECT_EQ(program.inputs[2].usage, D3DDECLUSAGE_COLOR);
  // The fourth declaration is for v7, so the register number has to be read from the entry and not
  // from its position.
  EXPECT_EQ(program.inputs[3].reg, 7);
  // Declarations take no slot in the instruction list, which makes mov index 0, m4x4 index 1 and
  // this dp4 index 2.
  const ProgramInstruction& relative = program.instructions[2];
  EXPECT_TRUE(relative.src[1].relative);
  // The offset must be found on either side of the address register: c[a0.x + 4] gives 4, and
  // c[12+a0.x] in the next instruction gives 12.
  EXPECT_EQ(relative.src[1].number, 4);
  EXPECT_EQ(program.instructions[3].src[1].number, 12);
  EXPECT_EQ(program.instructions[3].src[0].modifier, kSrcModNeg);
  EXPECT_EQ(program.instructions[1].dst.type, kRegRastOut);
}

TEST(ShaderAssembler, PixelShaderForms) {
  const std::string text =
      "ps.1.4\n"
      "def  c0, 0.5f,0.25,1,0\n"
      "texld r0, t0\n"
      "texcrd r1.rgb, t1.xyz\n"
      "texcrd r2.rgb, t2.xyw\n"
      "bem r3.rg, r1, r2\n"
      "texkill t3\n"
      "phase\n"
      "texld r4, r3_dz\n"
      "texld r5, r2\n"
      "dp3_x2 r0, r1_bias, -r2_bias\n"
      "mul_sat r0.rgb, r0, 1 - r3\n"
      "mad_d2 r1, r1_bx2, -r2_x2, 1-r0.a\n"
      "lrp r0, v0.a, r0, v1\n"
      "cnd r1, r0.a, c0, c1\n"
      "cmp r2, -r0, c2, c7\n"
      "+mov r0.a, c0.b\n"
      "nop\n";
  ShaderProgram program;
  std::string error;
  ASSERT_TRUE(assembles(text, program, error)) << error;
  // Neither def nor phase is counted as an instruction. Five come before the phase marker, so the
  // second phase starts at index 5 with the texld from r3_dz.
  EXPECT_EQ(program.phaseStart, 5);
  const ProgramInstruction& dp3 = program.instructions[7];
  // The result scale is stored as a power of two: _x2 gives 1, and _d2 on the mad below gives -1.
  EXPECT_EQ(dp3.dst.shift, 1);
  EXPECT_EQ(dp3.src[0].modifier, kSrcModBias);
  // A minus sign and a suffix fold into one combined modifier, as -r2_bias does here and -r2_x2
  // does in the mad.
  EXPECT_EQ(dp3.src[1].modifier, kSrcModBiasNeg);
  EXPECT_TRUE(program.instructions[8].dst.saturate);
  // The complement is recognised with spaces around the minus, as in this "1 - r3", where the mad
  // writes "1-r0.a" without them.
  EXPECT_EQ(program.instructions[8].src[1].modifier, kSrcModComp);
  EXPECT_EQ(program.instructions[9].dst.shift, -1);
  EXPECT_EQ(program.instructions[9].src[1].modifier, kSrcModX2Neg);
  EXPECT_EQ(program.instructions[5].src[0].modifier, kSrcModDz);
  // The leading plus becomes a flag on the mov itself, which keeps its own place in the list.
  EXPECT_TRUE(program.instructions[13].coissue);
}

TEST(ShaderAssembler, RejectTableNamesTheLine) {
  const struct {
    const char* text;
    int line;
  } kCases[] = {
      {"vs.1.1\nmov r0, v0\nfoo r0, v0\n", 3},                    // unknown instruction
      {"vs.1.1\nmov r0, q0\n", 2},                                // unknown register
      {"vs.1.1\nmov r12, v0\n", 2},                               // temporaries end at r11
      {"vs.1.1\nmov r0, c96\n", 2},                               // constants end at c95
      {"vs.1.1\nmov r0, v16\n", 2},                               // inputs end at v15
      {"vs.1.1\nmov oT8, v0\n", 2},
      {"ps.1.4\nmov r0, c8\n", 2},                                // c8 in ps.1.4
      {"ps.1.4\nmov r6, c0\n", 2},
      {"ps.1.4\nm4x4 r0, r1, c0\n", 2},                           // instruction ps.1.4 lacks
      {"vs.1.1\nlrp r0, r1, r2, r3\n", 2},                        // instruction vs.1.1 lacks
      {"vs.1.1\nmul_sat r0, v0, c0\n", 2},                        // modifier vs.1.1 lacks
      {"ps.1.4\nmul_x16 r0, r1, r2\n", 2},
      {"vs.1.1\nmov r0, v0_bias\n", 2},
      {"ps.1.4\ntexld r0, t0\nphase\ntexld r1, r0\nphase\n", 5},  // a third phase
      {"ps.1.4\nmov r0, v0\nphase\nmov r0, r1\n", 2},             // v0 in the first phase
      {"ps.1.4\ntexld r0, r1\nphase\nmov r0, r1\n", 2},           // first-phase texld from r
      {"ps.1.4\nmov r0, t0\n", 2},
      {"vs.2.0\nmov r0, v0\n", 1},                                // other versions
      {"mov r0, v0\n", 1},                                        // no version
      {"vs.1.1\nmov r0\n", 2},                                    // operand count
      {"vs.1.1\nadd oPos, v0, oPos\n", 2},
      {"vs.1.1\ndcl_bogus v0\n", 2},
      {"ps.1.4\ndef c0, 1, x, 0, 0\n", 2},
      {"vs.1.1\nmov r0.yx, v0\n", 2},
  };
  for (const auto& c : kCases) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(c.text, static_cast<UINT>(std::strlen(c.text)), nullptr, nullptr, 0, &code, &errors),
              D3DXERR_INVALIDDATA)
        << c.text;
    // A refused shader yields no code, just the message buffer, which the caller then has to
    // release.
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr) << c.text;
    const std::string message = static_cast<const char*>(errors->GetBufferPointer());
    EXPECT_EQ(message.find("(" + std::to_string(c.line) + "): error"), 0u) << c.text << " -> " << message;
    errors->Release();
  }
}

}  // namespace
}  // namespace kro
