/*
 * Exercises vertex programs that run on the CPU, from operand text to computed registers. An
 * operand text is parsed into a register class, index and component mask. Appending an instruction
 * turns these into pointers into the registers of the owning ShaderCpuProgram and picks an
 * evaluator, and running it means calling that evaluator on the instruction. Most tests fill
 * source registers, run instructions by hand and read the destination back; the last one lets
 * ShaderTranslator build the programs. Since instructions point into their program, registers may
 * be filled before or after appending, but the program has to outlive its instructions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "shader/cpu_program.h"
#include "shader_test_support.h"

namespace kro {
namespace {

void setRegister(float* r, float x, float y, float z, float w) {
  r[0] = x;
  r[1] = y;
  r[2] = z;
  r[3] = w;
}

// The evaluator receives its own instruction because operand pointers, matrix and mask are stored
// there; the program itself is not passed.
void run(CpuInstruction& in) { in.evaluator(in); }

TEST(CpuProgram, OperandParser) {
  struct Case {
    const char* text;
    int registerClass;
    int index;
    uint32_t mask;
  };
  // The mask has bit 0 for x up to bit 3 for w, so ".xw" gives 1 + 8 = 9, ".Z" gives 4 in either
  // letter case, and no suffix gives 15. Class 0 with index 0 is the answer for names outside the
  // register set, such as r12 and t0. A sign gives class -1 but keeps index and mask, and an
  // indexed constant reports index 0, not its base.
  const Case kCases[] = {
      {"r3", 1, 3, 15},   {"r11.xw", 1, 11, 9}, {"r12", 0, 0, 15},  {"c127", 2, 127, 15},
      {"c[5+a0.x].y", 2, 0, 2}, {"v0", 3, 0, 15}, {"v3", 4, 3, 15}, {"v7.Z", 7, 7, 4},
      {"v1", 17, 1, 15},  {"v2", 18, 2, 15},    {"v4", 20, 4, 15},  {"oPos", 10, 0, 15},
      {"oD1", 13, 1, 15}, {"oT2.xy", 16, 2, 3}, {"a0.x", 19, 0, 1}, {"-r2", -1, 2, 15},
      {"t0", 0, 0, 15},
  };
  for (const Case& c : kCases) {
    const CpuOperand operand = parseCpuOperand(c.text);
    EXPECT_EQ(operand.registerClass, c.registerClass) << c.text;
    EXPECT_EQ(operand.index, c.index) << c.text;
    EXPECT_EQ(operand.mask, c.mask) << c.text;
  }
}

TEST(CpuProgram, AppendBindsStorageAndEvaluators) {
  auto program = std::make_unique<ShaderCpuProgram>();
  // The flag has to be set before appending: a c operand gets a source pointer when its register
  // is marked as holding a value, and c0 further down, left unmarked, gets none.
  program->constValid[4] = 1;
  ASSERT_TRUE(appendCpuInstruction(*program, kCpuAdd, "r0", "v0", "c4"));
  const CpuInstruction& add = program->instructions[0];
  EXPECT_EQ(add.dest, program->temporaries[0]);
  EXPECT_EQ(add.src1, program->inputs[0]);
  EXPECT_EQ(add.src2, program->constants[4]);
  EXPECT_EQ(add.destMask, 15u);
  // The second argument of cpuEvaluator tells whether the destination mask is full: true here for
  // mask 15, false below for "r0.x".
  EXPECT_EQ(add.evaluator, cpuEvaluator(kCpuAdd, true));

  ASSERT_TRUE(appendCpuInstruction(*program, kCpuAdd, "r0.x", "v0", "c4"));
  EXPECT_EQ(program->instructions[1].evaluator, cpuEvaluator(kCpuAdd, false));
  // The nines show which components get written: with mask x the sum 1 + 10 replaces the first,
  // while y keeps its 9.
  setRegister(program->temporaries[0], 9, 9, 9, 9);
  setRegister(program->inputs[0], 1, 2, 3, 4);
  setRegister(program->constants[4], 10, 20, 30, 40);
  run(program->instructions[1]);
  EXPECT_EQ(program->temporaries[0][0], 11.0f);
  EXPECT_EQ(program->temporaries[0][1], 9.0f);

  // A MATRIX declaration has no constant value: the matrix is reached instead.
  ASSERT_TRUE(appendCpuInstruction(*program, kCpuM4x4, "oPos", "r0", "c0"));
  EXPECT_EQ(program->instructions[2].src2, nullptr);
  EXPECT_EQ(program->instructions[2].matrix, &program->matrices[0]);

  // An indexed source: base 1 is one 256-byte step (16 registers) further.
  program->constValid[16] = 1;
  ASSERT_TRUE(appendCpuInstruction(*program, kCpuMov, "r1", "c[1+a0.x]", nullptr));
  EXPECT_EQ(program->instructions[3].indexMode, 1);
  EXPECT_EQ(program->instructions[3].src1, program->constants[16]);
  // Base 9 would be register 9 * 16 = 144. The append still succeeds and takes a slot; the source
  // pointer is simply null.
  ASSERT_TRUE(appendCpuInstruction(*program, kCpuMov, "r1", "c[9+a0.x]", nullptr));
  EXPECT_EQ(program->instructions[4].src1, nullptr);  // beyond the constants
  EXPECT_EQ(program->instructionCount, 5);
}

TEST(CpuProgram, FullTableRefusesMore) {
  auto program = std::make_unique<ShaderCpuProgram>();
  for (int i = 0; i < kMaxCpuInstructions; ++i) {
    ASSERT_TRUE(appendCpuInstruction(*program, kCpuMov, "r0", "r1", nullptr));
  }
  // The loop fills the table to its last slot, so this call is the first one past the end. It must
  // report failure and leave the count as it was.
  EXPECT_FALSE(appendCpuInstruction(*program, kCpuMov, "r0", "r1", nullptr));
  EXPECT_EQ(program->instructionCount, kMaxCpuInstructions);
}

// Evaluates one instruction r0 = op(r1, r2) with the given source texts.
std::unique_ptr<ShaderCpuProgram> evaluate(uint32_t opcode, const char* dest, const char* s1,
                                           const char* s2, const float (&a)[4],
                                           const float (&b)[4]) {
  auto program = std::make_unique<ShaderCpuProgram>();
  setRegister(program->temporaries[1], a[0], a[1], a[2], a[3]);
  setRegister(program->temporaries[2], b[0], b[1], b[2], b[3]);
  // Sevens in the destination make components that the mask leaves alone recognisable in the
  // expected results.
  setRegister(program->temporaries[0], 7, 7, 7, 7);
  appendCpuInstruction(*program, opcode, dest, s1, s2);
  run(program->instructions[0]);
  // The caller reads the result from temporaries[0]. Handing over the unique_ptr does not move the
  // program, so the pointers inside its instruction stay valid.
  return program;
}

TEST(CpuProgram, Evaluators) {
  // a is loaded into r1 and b into r2. result is the whole of r0 afterwards, with 7 where nothing
  // was written.
  struct Case {
    uint32_t opcode;
    const char* dest;
    const char* s1;
    const char* s2;
    float a[4];
    float b[4];
    float result[4];
  };
  // The last LIT row passes 1000 as the exponent in w but expects 1.001 raised to this value,
  // which pins the clamping of the exponent.
  const float kLitLimit = 127.9961f;
  // Some rows pin results that the operand texts do not suggest. RCP of "r1.x" expects 1/4, the
  // reciprocal of w. LIT and ABS fill four components although the destination names x. RSQ and
  // LOG work on the magnitude, so -4 gives 0.5 and -8 gives 3. PLANE takes the w of its second
  // source as distance: 3 * 1 - 1 = 2. EQUATION copies the normal and sets w to the negated dot
  // product, here -6.
  const Case kCases[] = {
      {kCpuMov, "r0", "r1", nullptr, {1, 2, 3, 4}, {}, {1, 2, 3, 4}},
      // One named component of a source is replicated.
      {kCpuAdd, "r0", "r1.y", "r2", {1, 2, 3, 4}, {10, 20, 30, 40}, {12, 22, 32, 42}},
      {kCpuSub, "r0", "r1", "r2.w", {1, 2, 3, 4}, {10, 20, 30, 40}, {-39, -38, -37, -36}},
      {kCpuMul, "r0.xz", "r1", "r2", {1, 2, 3, 4}, {10, 20, 30, 40}, {10, 7, 90, 7}},
      {kCpuRcp, "r0", "r1.x", nullptr, {1, 2, 3, 4}, {}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {kCpuRsq, "r0", "r1", nullptr, {0, 0, 0, -4}, {}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {kCpuSge, "r0", "r1", "r2", {1, 2, 3, 4}, {1, 3, 2, 5}, {1, 0, 1, 0}},
      {kCpuSlt, "r0", "r1", "r2", {1, 2, 3, 4}, {1, 3, 2, 5}, {0, 1, 0, 1}},
      {kCpuCross, "r0", "r1", "r2", {1, 0, 0, 5}, {0, 1, 0, 5}, {0, 0, 1, 0}},
      {kCpuMax, "r0", "r1", "r2", {1, 5, 3, -4}, {2, 4, 3, -5}, {2, 5, 3, -4}},
      {kCpuMin, "r0", "r1", "r2", {1, 5, 3, -4}, {2, 4, 3, -5}, {1, 4, 3, -5}},
      {kCpuDp3, "r0", "r1", "r2", {1, 2, 3, 100}, {4, 5, 6, 100}, {32, 32, 32, 32}},
      // Scalar functions read the last component named; one result fills the mask.
      {kCpuSin, "r0.yw", "r1.xz", nullptr, {0, 0, 0, 0}, {}, {7, 0, 7, 0}},
      {kCpuCos, "r0", "r1", nullptr, {0, 9, 9, 9}, {}, {1, 1, 1, 1}},
      {kCpuExp, "r0", "r1", nullptr, {0, 0, 0, 3}, {}, {8, 8, 8, 8}},
      {kCpuLog, "r0", "r1", nullptr, {0, 0, 0, -8}, {}, {3, 3, 3, 3}},
      {kCpuLog, "r0", "r1", nullptr, {5, 5, 5, 0}, {}, {-1e9f, -1e9f, -1e9f, -1e9f}},
      {kCpuTgt, "r0", "r1", "r2", {1, 0, 0, 0}, {2, 3, 0, 9}, {0, 3, 0, 0}},
      // FLOOR rounds down, like the effect-text floor.
      {kCpuFloor, "r0", "r1", nullptr, {-1.5f, 1.5f, -0.25f, 2}, {}, {-2, 1, -1, 2}},
      {kCpuLit, "r0.x", "r1", nullptr, {0.5f, 2, 0, 3}, {}, {1, 0.5f, 8, 1}},
      {kCpuLit, "r0", "r1", nullptr, {-0.5f, 2, 0, 3}, {}, {1, 0, 0, 1}},
      {kCpuLit, "r0", "r1", nullptr, {1, 1.001f, 0, 1000}, {}, {1, 1, powf(1.001f, kLitLimit), 1}},
      {kCpuPlane, "r0", "r1", "r2", {1, 2, 3, 9}, {0, 0, 1, -1}, {2, 2, 2, 2}},
      {kCpuEquation, "r0", "r1", "r2", {0, 0, 1, 9}, {4, 5, 6, 9}, {0, 0, 1, -6}},
      {kCpuAbs, "r0.x", "r1", nullptr, {-1, -2, 3, -4}, {}, {1, 2, 3, 4}},
  };
  for (const Case& c : kCases) {
    const auto program = evaluate(c.opcode, c.dest, c.s1, c.s2, c.a, c.b);
    for (int i = 0; i < 4; ++i) {
      // The comparison allows a few units in the last place, which results of powf, sin and the
      // like need.
      EXPECT_FLOAT_EQ(program->temporaries[0][i], c.result[i])
          << "opcode " << c.opcode << " component " << i;
    }
  }
}

TEST(CpuProgram, MatrixProducts) {
  auto program = std::make_unique<ShaderCpuProgram>();
  program->matrices[2].set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  setRegister(program->temporaries[1], 1, 0, 2, 1);
  appendCpuInstruction(*program, kCpuM4x4, "r0", "r1", "c2");
  appendCpuInstruction(*program, kCpuM3x3, "r3", "r1", "c2");
  run(program->instructions[0]);
  run(program->instructions[1]);
  // The vector (1, 0, 2, 1) weights the rows of the matrix: x is 1 * 1 + 0 * 5 + 2 * 9 + 1 * 13 =
  // 32.
  const float m4[4] = {1 + 18 + 13, 2 + 20 + 14, 3 + 22 + 15, 4 + 24 + 16};
  // The 3x3 product leaves out the fourth row, so x is 1 + 18 = 19, and w is expected to be 0.
  const float m3[4] = {19, 22, 25, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(program->temporaries[0][i], m4[i]);
    EXPECT_EQ(program->temporaries[3][i], m3[i]);
  }
}

TEST(CpuProgram, OperandsWithoutStorageAreNotEvaluated) {
  auto program = std::make_unique<ShaderCpuProgram>();
  appendCpuInstruction(*program, kCpuAdd, "r0", "-r1", "r2");
  setRegister(program->temporaries[0], 7, 7, 7, 7);
  // The sign gives register class -1, which has no storage to point at. The evaluator must then
  // leave the destination alone, so the 7 survives.
  EXPECT_EQ(program->instructions[0].src1, nullptr);
  run(program->instructions[0]);
  EXPECT_EQ(program->temporaries[0][0], 7.0f);
}

TEST(CpuProgram, TranslationPreloadsConstantsPerPass) {
  ShaderTranslator translator;
  translator.reset();
  // Declarations take constant registers in order, a matrix taking four: WORLD fills c0 to c3,
  // Light is c4 and two is c5. The register numbers checked below follow from this.
  translator.translate(
      "[VERTEXFORMAT] XYZ\n[DEFINES] MATRIX WORLD; VECTOR Light; CONST two=2,2,2,2;\n"
      "[TECHNIQUE]\n[PASS0]\n[POSITION] t=iPos*4WORLD; oPos=t+two;\n[DIFFUSE] oDiffuse=Light;\n"
      "[PASS1]\n[MAPPING0] oTexture0=iPos;\n",
      kTranslateCpu);
  ASSERT_NE(translator.cpuPrograms[0], nullptr);
  ASSERT_NE(translator.cpuPrograms[1], nullptr);
  EXPECT_EQ(translator.cpuPrograms[2], nullptr);
  EXPECT_EQ(translator.cpuSectionMask[0], 0x14u);
  // Pass 1 writes just [MAPPING0], yet its mask is 0x14 plus 0x40: the sections of pass 0 that it
  // does not repeat stay in force.
  EXPECT_EQ(translator.cpuSectionMask[1], 0x54u);
  ShaderCpuProgram& program = *translator.cpuPrograms[0];
  EXPECT_EQ(program.constValid[0], 0);  // the matrix
  EXPECT_EQ(program.constValid[4], 1);  // Light: zero
  EXPECT_EQ(program.constants[4][0], 0.0f);
  EXPECT_EQ(program.constValid[5], 1);
  EXPECT_EQ(program.constants[5][3], 2.0f);
  EXPECT_EQ(program.constants[7][1], 3.14159265f / 2.0f);  // trigo_cst.y
  for (int i = 0; i < kCpuBufferCount; ++i) EXPECT_NE(program.buffers[i], nullptr);
  ASSERT_EQ(program.instructionCount, 3);
  EXPECT_EQ(program.instructions[0].opcode, kCpuM4x4);
  EXPECT_EQ(program.instructions[0].matrix, &program.matrices[0]);
  EXPECT_EQ(program.instructions[1].opcode, kCpuAdd);
  EXPECT_EQ(program.instructions[2].opcode, kCpuMov);

  // Running the first pass over one vertex.
  program.matrices[0].setIdentity();
  program.matrices[0].translate(1, 0, 0);
  setRegister(program.inputs[0], 1, 2, 3, 1);
  // Order matters, since the addition reads the temporary written by the matrix product. For x
  // this gives 1 + 1 from the translation + 2 from the constant = 4, and for w 1 + 2 = 3.
  for (int i = 0; i < program.instructionCount; ++i) run(program.instructions[i]);
  EXPECT_EQ(program.outputs[0][0], 4.0f);
  EXPECT_EQ(program.outputs[0][1], 4.0f);
  EXPECT_EQ(program.outputs[0][3], 3.0f);
}

}  // namespace
}  // namespace kro
