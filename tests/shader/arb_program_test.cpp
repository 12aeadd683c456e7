/*
 * Translates small shader descriptions into ARB program text and compares the result word for
 * word. One description serves two tests: the first checks the complete vertex program, the second
 * the pixel constants and pixel code, which the translator collects in lists of its own. Tests
 * that read those lists keep a translator and call reset before translate. In effect mode the
 * translator must add no ARB output.
 */
#include <gtest/gtest.h>

#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

const char* const kDescription =
    "[VERTEXFORMAT] XYZ NORMAL\n"
    "[DEFINES] MATRIX WORLD; MATRIX PALETTE[2]; VECTOR Light; CONST one=1,1,1,1;\n"
    "PSCONST tint=0.5;\n"
    "[TECHNIQUE]\n"
    "[POSITION] t = iPos*4WORLD; oPos = t;\n"
    "[DIFFUSE] oDiffuse = iNorm|Light;\n"
    "[SHADER] c = Tex0; Out = c*Diffuse;\n";

// PALETTE[2] takes 2 * 4 = 8 rows, env[0..7], so Light follows at env[8]; WORLD is bound to a
// state matrix and uses up none. The product with a 4x4 matrix becomes one DP4 for each row.
TEST(ArbProgram, OneProgramPerPass) {
  EXPECT_EQ(translateText(kDescription, kTranslateArb),
            "!!ARBvp1.0\n"
            "PARAM WORLD[4] = { state.matrix.program[0] };\n"
            "PARAM PALETTE[8] = { program.env[0..7] };\n"
            "PARAM Light = program.env[8];\n"
            "PARAM one = { 1.0000,1.0000,1.0000,1.0000 };\n"
            "PARAM trigo_mod = { 3.1416,0.1592,6.2832,4.7124 };\n"
            "PARAM trigo_cst = { 0.0000,1.5708,1.0000,3.1416 };\n"
            "PARAM trigo_cst2 = { 0.1667,0.0083,0.0002,0.5000 };\n"
            "PARAM trigo_cst3 = { 0.3333,0.1333,0.0540,0.1000 };\n"
            "PARAM trigo_cst4 = { -0.3333,0.2000,-0.1429,0.2500 };\n"
            "\n"
            "TEMP r0;\n"
            "\n"
            "ATTRIB iPos = vertex.attrib[0];\n"
            "ATTRIB iNorm = vertex.attrib[2];\n"
            "\n"
            "OUTPUT oPos = result.position;\n"
            "OUTPUT oDiffuse = result.color;\n"
            "\n"
            "ADDRESS A0;\n"
            "\n"
            "DP4 r0.x,iPos,WORLD[0];\n"
            "DP4 r0.y,iPos,WORLD[1];\n"
            "DP4 r0.z,iPos,WORLD[2];\n"
            "DP4 r0.w,iPos,WORLD[3];\n"
            "MOV oPos,r0;\n"
            "DP3 oDiffuse,iNorm,Light;\n"
            "END\n");
}

TEST(ArbProgram, PixelCodeAndConstantsAreKeptApart) {
  ShaderTranslator translator;
  translator.reset();
  translator.translate(kDescription, kTranslateArb);
  // The missing components of a constant are filled with zeros, so tint=0.5 is padded to four
  // values.
  EXPECT_EQ(joinLines(translator.arbPixelConstDecls),
            "PARAM tint = { 0.5000,0.0000,0.0000,0.0000 };\n");
  // Named temporaries of the pixel part go in front, the highest first; the
  // last statement writes the result colour.
  EXPECT_EQ(joinLines(translator.arbPassPixelCode[0]),
            "TEMP r2\nTEMP r1\nMOV r1,fragment.texcoord[0]\n"
            "MUL result.color,r1,fragment.color\n");
}

TEST(ArbProgram, EffectModeBuildsTheEffectText) {
  ShaderTranslator translator;
  translator.reset();
  translator.translate("[TECHNIQUE]\n[POSITION] oPos=iPos;", kTranslateEffect);
  const int count = translator.outputLines.count;
  translator.emitArbProgram(0);
  // Comparing the count before and after is enough: the effect text is already in outputLines, and
  // the call must not append to it.
  EXPECT_EQ(translator.outputLines.count, count);
}

}  // namespace
}  // namespace kro
