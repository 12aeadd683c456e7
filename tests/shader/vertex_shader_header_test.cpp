/*
 * Checks what is written ahead of the vertex code: constant bindings and input declarations for
 * the effect target, and attribute, output and address declarations for the ARB target. The format
 * bits decide which inputs appear, and a second mask decides which outputs the ARB header names.
 * The effect header goes to outputLines, the ARB one to the code of the pass whose number is
 * given.
 */
#include <gtest/gtest.h>

#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

std::string effectHeader(const char* defines, uint32_t format) {
  CodeFixture fixture(defines);
  // Lines already collected are dropped, so the returned text holds the header alone.
  fixture.translator.outputLines.clear();
  // A value other than zero proves that writing the header resets the mark.
  fixture.translator.tempHighWater = 5;
  fixture.translator.emitVertexShaderHeader(0, format | 2, 0x4);
  EXPECT_EQ(fixture.translator.tempHighWater, 0);
  return joinLines(fixture.translator.outputLines);
}

// The register is left open because it depends on how many registers the description's own
// constants take.
const char* const kTrigoBindings =
    "VertexShaderConstant1[%d] = { 3.1416f,0.1592f,6.2832f,4.7124f };\n";

TEST(VertexShaderHeader, StreamAndDclForms) {
  // Inputs come out in register order, whatever the order of the bits. Cutting at "VertexShader ="
  // leaves out the bindings, whose lines have no space after the word VertexShader.
  const std::string stream = effectHeader("", 0x8 | 0x4 | 0x40);
  EXPECT_EQ(stream.substr(stream.find("VertexShader =")),
            "VertexShader =\ndecl\n{\nfloat v0[3];\nfloat v3[3];\nfloat v7[2];\n}\nasm\n{\n"
            "vs.1.1\n");
  const std::string dcl = effectHeader("", 0x4 | 0x8 | 0x40 | 0x10000);
  EXPECT_EQ(dcl.substr(dcl.find("VertexShader =")),
            "VertexShader =\ndecl\n{\n}\nasm\n{\nvs.1.1\ndcl_position v0\ndcl_normal v3\n"
            "dcl_texcoord0 v7\n");
  // Bit 0x8000 brings in two inputs, the weights in v1 and the indices in v2.
  const std::string all = effectHeader("", 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x8000);
  EXPECT_NE(all.find("{\nfloat v0[3];\nfloat v1[4];\nubyte v2[4];\nfloat v3[3];\n"
                     "d3dcolor v5[1];\nd3dcolor v6[1];\nfloat v7[2];\nfloat v8[2];\nfloat v9[2];\n}"),
            std::string::npos);
  const std::string allDcl =
      effectHeader("", 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x8000 | 0x10000);
  EXPECT_NE(allDcl.find("vs.1.1\ndcl_position v0\ndcl_blendweight v1\ndcl_blendindices v2\n"
                        "dcl_normal v3\ndcl_color0 v5\ndcl_color1 v6\ndcl_texcoord0 v7\n"
                        "dcl_texcoord1 v8\ndcl_texcoord2 v9\n"),
            std::string::npos);
}

TEST(VertexShaderHeader, MorphInputs) {
  // Bit 0x20000 replaces the usual inputs with a fixed set of pairs, so the colour bit 0x10 adds
  // nothing here. In the stream form the second position, normal and texture coordinate come from
  // stream 1.
  const std::string stream = effectHeader("", 0x20000 | 0x4 | 0x10);
  EXPECT_NE(stream.find("{\nstream 0;\nfloat v0[3];\nfloat v3[3];\nfloat v7[2];\nstream 1;\n"
                        "float v1[3];\nfloat v4[3];\nfloat v8[2];\n}"),
            std::string::npos);
  const std::string dcl = effectHeader("", 0x20000 | 0x10000);
  EXPECT_NE(dcl.find("vs.1.1\ndcl_position0 v0\ndcl_position1 v1\ndcl_normal0 v3\n"
                     "dcl_normal1 v4\ndcl_texcoord v7\n"),
            std::string::npos);
}

TEST(VertexShaderHeader, ConstantBindings) {
  const std::string text = effectHeader("MATRIX WORLD; VECTOR Light; CONST one=1.0,1.0,1.0,1.0;", 0);
  char trigo[128];
  // WORLD takes registers 0 to 3, Light 4 and one 5, so the built-in constants run from 6 to 10.
  snprintf(trigo, sizeof(trigo), kTrigoBindings, 6);
  EXPECT_EQ(text.substr(0, text.find("VertexShaderConstant1[7]")),
            std::string("\nVertexShaderConstant4[0] = <WORLD>;\nVertexShaderConstant1[4] = <Light>;\n"
                        "VertexShaderConstant1[5] = { 1.0000f,1.0000f,1.0000f,1.0000f };\n") +
                trigo);
  EXPECT_NE(text.find("VertexShaderConstant1[10] = { -0.3333f,0.2000f,-0.1429f,0.2500f };\n\n"
                      "VertexShader =\n"),
            std::string::npos);
}

TEST(VertexShaderHeader, ArbDeclarations) {
  CodeFixture fixture("", kTranslateArb);
  // Attribute numbers do not follow the order of the lines: the indices use 6 and the normal 2.
  // The statements carry no semicolons at this stage.
  fixture.translator.emitVertexShaderHeader(1, 0x4 | 0x8 | 0x8000 | 1, 0x4 | 0x10 | 0x80);
  EXPECT_EQ(joinLines(fixture.translator.arbPassCode[1]),
            "ATTRIB iPos = vertex.attrib[0]\nATTRIB iWeights = vertex.attrib[1]\n"
            "ATTRIB iWIndices = vertex.attrib[6]\nATTRIB iNorm = vertex.attrib[2]\n\n"
            "OUTPUT oPos = result.position\nOUTPUT oDiffuse = result.color\n"
            "OUTPUT oTexture1 = result.texcoord[1]\n\nADDRESS A0\n\n");
  // Without bit 0x4 in the output mask there is no oPos line. With both colours asked for, the
  // diffuse one is bound to the primary colour by name.
  fixture.translator.emitVertexShaderHeader(2, 0x20000 | 1, 0x10 | 0x20);
  EXPECT_EQ(joinLines(fixture.translator.arbPassCode[2]),
            "ATTRIB iPos = vertex.attrib[0]\nATTRIB iPos2 = vertex.attrib[1]\n"
            "ATTRIB iNorm = vertex.attrib[2]\nATTRIB iNorm2 = vertex.attrib[3]\n"
            "ATTRIB iTexture0 = vertex.attrib[8]\n\n"
            "OUTPUT oDiffuse = result.color.primary\nOUTPUT oSpecular = result.color.secondary\n"
            "\nADDRESS A0\n\n");
}

}  // namespace
}  // namespace kro
