#include <gtest/gtest.h>

#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

TEST(Statements, TheExpressionWritesIntoTheDestination) {
  CodeFixture fixture("MATRIX VIEWPROJ; VECTOR Light;");
  // No extra move: the matrix product goes straight to the output register.
  EXPECT_EQ(fixture.compile("tmp=iPos\noPos=tmp*4VIEWPROJ"), "mov r0,v0\nm4x4 oPos,r0,c0\n");
  // u is resolved first (r1) and handed to the compiler as the destination.
  EXPECT_EQ(fixture.compile("u=normalise(Light-tmp)"),
            "sub r2,c4,r0\ndp3 r3,r2,r2\nrsq r3,r3.w\nmul r1,r2,r3\n");
}

TEST(Statements, DestinationReadByTheExpression) {
  CodeFixture fixture;
  // Out is read by the expression: a chain keeps it out of the accumulator.
  EXPECT_EQ(fixture.compilePixel("Out=Out+Diffuse*Tex0"),
            "mov r2,r0\nmul r1,v0,t0\nadd r2,r2,r1\nmov r0,r2\n");
  EXPECT_EQ(fixture.translator.destIsOutput, 1);
  CodeFixture vertex;
  EXPECT_EQ(vertex.compile("oDiffuse=iDiffuse+iNorm*iPos"),
            "mov r1,v5\nmul r0,v3,v0\nadd r1,r1,r0\nmov oD0,r1\n");
}

TEST(Statements, PhaseMarker) {
  CodeFixture effect;
  EXPECT_EQ(effect.compilePixel("phase"), "phase\n");
  EXPECT_EQ(effect.translator.phaseEmitted, 1u);
  CodeFixture arb("", kTranslateArb);
  EXPECT_EQ(arb.compile("phase"), "");
  CodeFixture cpu("", kTranslateCpu);
  EXPECT_EQ(cpu.compile("phase"), "");
}

TEST(Statements, LastPixelStatementOfArbModeWritesTheResultColour) {
  CodeFixture arb("", kTranslateArb);
  arb.translator.pixelMode = 1;
  EXPECT_EQ(arb.compile("a=Tex0\nb=a"), "MOV r0,fragment.texcoord[0]\nMOV result.color,r0\n");
}

TEST(Statements, CpuModeMovesThroughTheProgram) {
  CodeFixture fixture("VECTOR v;", kTranslateCpu);
  ShaderCpuProgram program;
  fixture.translator.currentCpuProgram = &program;
  EXPECT_EQ(fixture.compile("oPos=iPos\noDiffuse=v*iNorm"), "");
  ASSERT_EQ(program.instructionCount, 2);
  EXPECT_EQ(program.instructions[0].opcode, kCpuMov);
  EXPECT_EQ(program.instructions[0].dest, program.outputs[0]);
  EXPECT_EQ(program.instructions[0].src1, program.inputs[0]);
  EXPECT_EQ(program.instructions[1].opcode, kCpuMul);
  EXPECT_EQ(program.instructions[1].dest, program.outputs[2]);
}

}  // namespace
}  // namespace kro
