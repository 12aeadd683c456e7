/*
 * Runs whole effect descriptions through translateText and checks the text that comes back, in
 * full or by searching it for telling lines. The flag word passed with a description picks the
 * target, the form of the vertex inputs and the techniques that may be used. Declared constants
 * take registers in order from c0, a matrix taking four, so many expectations tell from a register
 * number which name was read. The last test drives a ShaderTranslator directly, since it checks
 * table counts that the text does not show.
 */
#include <gtest/gtest.h>

#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

// The matrix fills c0 to c3, so Light lands on c4 and the description's own constant on c5; the
// five constants for the trigonometric functions follow on c6 to c10. The text is compared for
// equality, so even the lines that hold nothing but spaces must stay as they are.
const char* const kOnePassText =
    "TEXTURE Tex;\n"
    "MATRIX WORLDVIEWPROJ;\n"
    "VECTOR Light;\n"
    "\n"
    "TECHNIQUE T0\n"
    "{\n"
    "  \n"
    "  PASS P0\n"
    "  {\n"
    "    Texture[0] = <Tex>;\n"
    "    CullMode = None;\n"
    "    \n"
    "    \n"
    "    VertexShaderConstant4[0] = <WORLDVIEWPROJ>;\n"
    "    VertexShaderConstant1[4] = <Light>;\n"
    "    VertexShaderConstant1[5] = { 0.5000f,0.5000f,0.0000f,0.0000f };\n"
    "    VertexShaderConstant1[6] = { 3.1416f,0.1592f,6.2832f,4.7124f };\n"
    "    VertexShaderConstant1[7] = { 0.0000f,1.5708f,1.0000f,3.1416f };\n"
    "    VertexShaderConstant1[8] = { 0.1667f,0.0083f,0.0002f,0.5000f };\n"
    "    VertexShaderConstant1[9] = { 0.3333f,0.1333f,0.0540f,0.1000f };\n"
    "    VertexShaderConstant1[10] = { -0.3333f,0.2000f,-0.1429f,0.2500f };\n"
    "    \n"
    "    VertexShader =\n"
    "    decl\n"
    "    {\n"
    "      float v0[3];\n"
    "      float v3[3];\n"
    "      float v7[2];\n"
    "    }\n"
    "    asm\n"
    "    {\n"
    "      vs.1.1\n"
    "      m4x4 oPos,v0,c0\n"
    "      dp3 r1,v3,c4\n"
    "      mul r0,r1,c5\n"
    "      add oD0,r0,c5\n"
    "      mov oT0,v7\n"
    "    };\n"
    "    \n"
    "    PixelShader =\n"
    "    asm\n"
    "    {\n"
    "      ps.1.4\n"
    "      \n"
    "      def  c0, 1.0000,0.5000,0.2500,1.0000\n"
    "      \n"
    "      texld r0,t0\n"
    "      mul r0,r0,v0\n"
    "      mul r0,r0,c0\n"
    "    };\n"
    "    \n"
    "  }\n"
    "}\n"
    "\n";

TEST(Translate, OnePassDescription) {
  bool result = false;
  // The result starts out false, so the check after this one passes only if the call itself set
  // it.
  EXPECT_EQ(translateText(kOnePass, kTranslateEffect, &result), kOnePassText);
  EXPECT_TRUE(result);
}

TEST(Translate, DclFormDeclaresInputsInTheAssembly) {
  // Bit 0x10000 moves the inputs into the assembly: the decl block stays but is empty, and the dcl
  // lines come right after the version line.
  const std::string text = translateText(kOnePass, 0x10002);
  EXPECT_NE(text.find("    decl\n    {\n    }\n    asm\n    {\n      vs.1.1\n"
                      "      dcl_position v0\n      dcl_normal v3\n      dcl_texcoord0 v7\n"
                      "      m4x4 oPos,v0,c0\n"),
            std::string::npos);
}

// A, B and C take c0, c4 and c8, so the register in the m4x4 line shows which technique was
// translated. Their declarations stand after the techniques, which still resolve them.
TEST(Translate, TechniqueChosenByCapabilities) {
  const char* const description =
      "[TECHNIQUE] Shaders\n[POSITION] oPos=iPos*4A;\n"
      "[TECHNIQUE] Dot3\n[POSITION] oPos=iPos*4B;\n"
      "[TECHNIQUE] All cards\n[POSITION] oPos=iPos*4C;\n"
      "[DEFINES] MATRIX A; MATRIX B; MATRIX C;\n";
  struct Case {
    uint32_t flags;
    const char* line;
  };
  // Without extra bits only the last technique fits. 0x1000 admits Dot3 and 0x2000 admits Shaders;
  // with both set, as in 0x13002, Shaders wins, which also stands first.
  const Case kCases[] = {
      {0x10002, "m4x4 oPos,v0,c8"},
      {0x11002, "m4x4 oPos,v0,c4"},
      {0x13002, "m4x4 oPos,v0,c0"},
      {0x12002, "m4x4 oPos,v0,c0"},
  };
  for (const Case& c : kCases) {
    const std::string text = translateText(description, c.flags);
    EXPECT_NE(text.find(c.line), std::string::npos) << std::hex << c.flags;
    EXPECT_NE(text.find("TECHNIQUE T0\n"), std::string::npos);
    // The second search starts one character past the first match, so it fails only when a single
    // technique was written out.
    EXPECT_EQ(text.find("m4x4", text.find("m4x4") + 1), std::string::npos);
  }
  // "MULTITEXTURE" needs 0x800.
  const char* const multi = "[TECHNIQUE] MultiTexture\n[POSITION] oPos=iPos;\n";
  // When the sole technique does not fit the flags, no technique block is written at all.
  EXPECT_EQ(translateText(multi, 0x10002).find("TECHNIQUE"), std::string::npos);
  EXPECT_NE(translateText(multi, 0x10802).find("TECHNIQUE"), std::string::npos);
}

// PASS1 gives only a diffuse section and a cull state. Its position and texture mapping come from
// PASS0, while its own diffuse replaces the inherited one, so oD0 is read from v0 rather than v7.
TEST(Translate, LaterPassesInheritVertexSections) {
  const char* const description =
      "[VERTEXFORMAT] XYZ TEX0\n"
      "[TECHNIQUE]\n"
      "[PASS0]\n[POSITION] oPos=iPos;\n[DIFFUSE] oDiffuse=iTexture0;\n"
      "[MAPPING0] oTexture0=iTexture0;\n[SHADER] Out=Tex0;\n[RENDER_STATE] Cull CW\n"
      "[PASS1]\n[DIFFUSE] oDiffuse=iPos;\n[RENDER_STATE] Cull CCW\n"
      "[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos;\n";
  const std::string text = translateText(description, kTranslateEffect);
  const size_t pass1 = text.find("PASS P1");
  ASSERT_NE(pass1, std::string::npos);
  // Cutting the text at the second pass keeps a match in the first from satisfying the checks
  // below.
  const std::string second = text.substr(pass1);
  EXPECT_NE(second.find("CullMode = Ccw;"), std::string::npos);
  EXPECT_NE(second.find("      mov oPos,v0\n      mov oD0,v0\n      mov oT0,v7\n    };\n"),
            std::string::npos);
  // The pixel section is not inherited.
  EXPECT_EQ(second.find("PixelShader"), std::string::npos);
  EXPECT_NE(text.substr(0, pass1).find("PixelShader"), std::string::npos);
  // The second technique's pass must not be added behind the two passes of the first.
  EXPECT_EQ(text.find("PASS P2"), std::string::npos);
}

// Dot3 is passed over under these flags, and the technique after it has one pass. A P1 in the
// output would mean that the skipped technique's second pass had leaked into the chosen one.
TEST(Translate, OnePassTechniqueAfterATwoPassOne) {
  const char* const description =
      "[TECHNIQUE] Dot3\n[PASS0]\n[POSITION] oPos=iPos;\n[PASS1]\n[POSITION] oPos=iPos;\n"
      "[TECHNIQUE]\n[POSITION] oPos=iPos;\n";
  const std::string text = translateText(description, kTranslateEffect);
  EXPECT_NE(text.find("PASS P0"), std::string::npos);
  EXPECT_EQ(text.find("PASS P1"), std::string::npos);
}

TEST(Translate, ConstantValueTexts) {
  struct Case {
    const char* declaration;
    const char* binding;
  };
  // Components that are not given become zero, and spaces around the equals sign and commas do not
  // matter. Values are held as floats and printed with four decimals: -12345.678 has no exact
  // float and prints as -12345.6777, and -0.00004 rounds to zero but keeps its sign.
  const Case kCases[] = {
      {"CONST PI2=1.57;", "= { 1.5700f,0.0000f,0.0000f,0.0000f };"},
      {"CONST zero;", "= { 0.0000f,0.0000f,0.0000f,0.0000f };"},
      {"CONST half = 0.5 , 0.5 ;", "= { 0.5000f,0.5000f,0.0000f,0.0000f };"},
      {"CONST big=-12345.678,1e6,-0.00004,3;",
       "= { -12345.6777f,1000000.0000f,-0.0000f,3.0000f };"},
  };
  for (const Case& c : kCases) {
    std::string description = "[DEFINES]\n";
    description += c.declaration;
    description += "\n[TECHNIQUE]\n[POSITION]\noPos=iPos;\n";
    const std::string text = translateText(description.c_str(), kTranslateEffect);
    EXPECT_NE(text.find(std::string("VertexShaderConstant1[0] ") + c.binding), std::string::npos)
        << c.declaration;
  }
}

// Element i is named PALETTE followed by i and starts at register 4 * i. Ten elements fill
// registers 0 to 39, so the first trigonometric constant is bound at 40.
TEST(Translate, MatrixArrayDeclaresOneNamePerElement) {
  const std::string text =
      translateText("[DEFINES] MATRIX PALETTE[10];\n[TECHNIQUE]\n[POSITION] oPos=iPos;",
                    kTranslateEffect);
  std::string declarations;
  std::string bindings;
  for (int i = 0; i < 10; ++i) {
    declarations += "MATRIX PALETTE" + std::to_string(i) + ";\n";
    bindings += "    VertexShaderConstant4[" + std::to_string(4 * i) + "] = <PALETTE" +
                std::to_string(i) + ">;\n";
  }
  EXPECT_EQ(text.substr(0, declarations.size()), declarations);
  // Searching for the joined bindings also proves that they are contiguous, in order and directly
  // followed by register 40.
  EXPECT_NE(text.find(bindings + "    VertexShaderConstant1[40] = { 3.1416f"), std::string::npos);
}

TEST(Translate, ArbIndicesPastTheirArrayNameNoConstant) {
  // Each index once overflowed 32 bits in the register arithmetic (element
  // times rows, first row plus row). Now the operand is an unknown name, so no
  // instruction refers to the array; an index inside it still reads its rows.
  struct Case {
    const char* code;
    const char* rows;  // the array references written, in order
  };
  // 536870912 times four rows is 2147483648, one more than a signed 32-bit integer holds. For a
  // valid index, element 1 of P starts at row 4; the product reads four rows and
  // normal_interpolation three.
  const Case kCases[] = {
      {"oPos=P[536870912];", ""},
      {"oPos=P[99999999999];", ""},
      {"oPos=iPos*4L[2147483647];", ""},
      {"oPos=normal_interpolation(iPos,iNorm,iPos,iNorm,P[2147483647]);", ""},
      {"oPos=normal_interpolation(iPos,iNorm,iPos,iNorm,L[2147483647]);", ""},
      {"oPos=iPos*4P[1];", "P[4] P[5] P[6] P[7] "},
      {"oPos=normal_interpolation(iPos,iNorm,iPos,iNorm,P[1]);", "P[4] P[5] P[6] "},
  };
  for (const Case& c : kCases) {
    const std::string description =
        std::string("[DEFINES] MATRIX P[2]; VECTOR L[2];\n[TECHNIQUE]\n[POSITION] ") + c.code;
    const std::string text = translateText(description.c_str(), kTranslateArb);
    // Searching from here on skips the declarations, which name the arrays too.
    const size_t code = text.find("ADDRESS A0;");
    ASSERT_NE(code, std::string::npos) << c.code;
    std::string rows;
    // The letters P and L also turn up in other words, so a hit counts only when a bracket follows
    // it.
    for (size_t at = text.find_first_of("PL", code); at != std::string::npos;
         at = text.find_first_of("PL", at + 1)) {
      if (text[at + 1] == '[') rows += text.substr(at, text.find(']', at) - at + 1) + " ";
    }
    EXPECT_EQ(rows, c.rows) << c.code;
  }
}

// The 24 matrices take registers 0 to 95, the last one starting at 92. The vector after them is
// still declared by name but gets no binding.
TEST(Translate, OnlyTheFirstNinetySixRegistersAreBound) {
  const std::string text = translateText(
      "[DEFINES] MATRIX P[24]; VECTOR late;\n[TECHNIQUE]\n[POSITION] oPos=iPos;", kTranslateEffect);
  EXPECT_NE(text.find("VECTOR late;"), std::string::npos);
  EXPECT_NE(text.find("VertexShaderConstant4[92] = <P23>;"), std::string::npos);
  EXPECT_EQ(text.find("<late>"), std::string::npos);
  EXPECT_EQ(text.find("trigo"), std::string::npos);
}

// The two descriptions differ in letter case, spacing, line breaks and the closing [END], and must
// give identical text. A later vertex format replaces an earlier one instead of adding to it.
TEST(Translate, SpellingOfSectionsAndWords) {
  const char* const upper =
      "[VERTEXFORMAT] XYZ\n[TECHNIQUE]\n[POSITION] tmp = iPos *4 W;\noPos=tmp;\n"
      "[DEFINES] MATRIX W;\n[END]\n";
  const char* const lower =
      "[vertexformat] NORMAL\n[VertexFormat] xyz\n[technique]\n[position]\ntmp=iPos*4W;\noPos=tmp;\n"
      "[defines] matrix W;";
  const std::string a = translateText(upper, kTranslateEffect);
  EXPECT_EQ(a, translateText(lower, kTranslateEffect));
  EXPECT_NE(a.find("      float v0[3];\n    }"), std::string::npos);  // only the second format
  EXPECT_NE(a.find("m4x4 r0,v0,c0\n      mov oPos,r0\n"), std::string::npos);
}

// Sections without a technique produce no code. The texture is written before the vector although
// it was declared after it.
TEST(Translate, WithoutTechniqueOnlyDeclarations) {
  EXPECT_EQ(translateText("[DEFINES] VECTOR v; TEXTURE T;\n[POSITION] oPos=iPos;", kTranslateEffect),
            "TEXTURE T;\nVECTOR v;\n\n");
}

// Refused entries must leave the counts at their limits. The built-in trigonometric constants go
// through the same register table, so a full one has no room for trigo_mod either.
TEST(Translate, TablesThatAreFullRefuseFurtherEntries) {
  const std::string description = fullTables();
  ShaderTranslator translator;
  translator.reset();
  translator.translate(description.c_str(), kTranslateEffect);
  EXPECT_EQ(translator.textureCount, 16);
  EXPECT_EQ(translator.psConstCount, 8);
  EXPECT_EQ(translator.nextConstRegister, 128);  // 32 matrices; the rest refused
  EXPECT_EQ(translator.findDeclaration("after"), nullptr);
  EXPECT_EQ(translator.findDeclaration("trigo_mod"), nullptr);
}

}  // namespace
}  // namespace kro
