#include <gtest/gtest.h>

#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

std::string resolve(CodeFixture& fixture, const char* operand) {
  resetScratchTexts();
  return fixture.translator.resolveOperand(operand);
}

TEST(OperandResolution, NamesInEffectText) {
  // WORLD c0..c3, PALETTE0..9 c4..c43, Light c44, then trigo_mod c45, trigo_cst c46.
  CodeFixture fixture("MATRIX WORLD; MATRIX PALETTE[10]; VECTOR Light;");
  struct Case {
    const char* operand;
    const char* result;
  };
  const Case kCases[] = {
      {"WORLD", "c0"},
      {"-WORLD", "-c0"},
      {"1-WORLD", "1-c0"},
      {"WORLD.xyz", "c0.xyz"},
      {"PALETTE[2]", "c12"},
      {"PALETTE[2].x", "c12.x"},
      {"SCALAR_ONE", "c46.z"},
      {"-SCALAR_PI", "-c46.w"},
      {"iPos", "v0"},
      {"iWIndices.x", "v2.x"},
      {"oPos.xyz", "oPos.xyz"},
      {"oDiffuse", "oD0"},
      {"Address", "a0.x"},
      {"r10.x", "r10.x"},
      {"r11", "r11"},
      {"r1", "r1"},
      {"1-r3", "1 - r3"},
      {"-r2.w", "-r2.w"},
      // New variables are numbered in order of first use; a repeat gets the same.
      {"first", "r0"},
      {"second.y", "r1.y"},
      {"first", "r0"},
      {"ifelse.x", "r11.x"},
  };
  for (const Case& c : kCases) EXPECT_EQ(resolve(fixture, c.operand), c.result) << c.operand;
  EXPECT_EQ(fixture.translator.namedTempCount, 2);
  EXPECT_EQ(fixture.translator.tempHighWater, 12);
}

TEST(OperandResolution, RelativeIndexLoadsTheAddressRegister) {
  CodeFixture fixture("VECTOR Light; MATRIX PALETTE[10];");
  fixture.translator.targetLines = &fixture.lines;
  EXPECT_EQ(resolve(fixture, "PALETTE[iWIndices.x]"), "c[1+a0.x]");
  EXPECT_EQ(joinLines(fixture.lines), "mov a0.x,v2.x\n");
  // An index that must be computed goes through a scratch temporary.
  fixture.lines.clear();
  fixture.translator.tempCounter = 3;
  EXPECT_EQ(resolve(fixture, "PALETTE[iWIndices.x+Light.x].y"), "c[1+a0.x].y");
  EXPECT_EQ(joinLines(fixture.lines), "add r3,v2.x,c0.x\nmov a0.x,r3\n");
}

TEST(OperandResolution, ArbNamesAndIndices) {
  CodeFixture fixture("MATRIX WORLD; MATRIX PALETTE[10];", kTranslateArb);
  fixture.translator.targetLines = &fixture.lines;
  EXPECT_EQ(resolve(fixture, "iPos"), "iPos");
  EXPECT_EQ(resolve(fixture, "WORLD"), "WORLD");
  EXPECT_EQ(resolve(fixture, "oDiffuse"), "oDiffuse");
  EXPECT_EQ(resolve(fixture, "PALETTE[2]"), "PALETTE[8]");
  EXPECT_EQ(resolve(fixture, "PALETTE[iWIndices.x].x"), "PALETTE[A0.x].x");
  EXPECT_EQ(joinLines(fixture.lines), "ARL A0.x,iWIndices.x\n");
}

TEST(OperandResolution, IndicesPastTheirArrayAreUnknownNames) {
  struct Case {
    const char* operand;
    const char* result;
  };
  // Effect text finds elements by name: P0 is c0, P1 c4. An index past the
  // array, or one of more than 32 bits, names no element (it once wrapped, so
  // P[4294967296] was P0) and becomes a new variable.
  CodeFixture effect("MATRIX P[2];");
  const Case kEffectCases[] = {
      {"P[1]", "c4"},
      {"P[000000000000000000000000001].x", "c4.x"},
      {"P[2]", "r0"},
      {"P[4294967296]", "r1"},
      {"P[99999999999]", "r2"},
      {"P[99999999999].y", "r2.y"},
      {"P[1215752191]", "r3"},
      {"P[99999999999999999999999]", "r4"},
  };
  for (const Case& c : kEffectCases) EXPECT_EQ(resolve(effect, c.operand), c.result) << c.operand;
  // ARB text keeps an array whole and multiplies the index by the element's
  // registers, after checking it against the array's length.
  CodeFixture arb("MATRIX P[2]; VECTOR L[2];", kTranslateArb);
  const Case kArbCases[] = {
      {"P[1]", "P[4]"},
      {"P[1].x", "P[4].x"},
      {"L[1].y", "L[1].y"},
      {"P[2]", "r0"},
      {"P[536870912]", "r1"},
      {"P[99999999999].x", "r2.x"},
      {"L[2147483647]", "r3"},
  };
  for (const Case& c : kArbCases) EXPECT_EQ(resolve(arb, c.operand), c.result) << c.operand;
}

TEST(OperandResolution, PixelCodeSeesOnlyPixelConstants) {
  CodeFixture fixture("VECTOR vs; PSCONST first=1; PSCONST second=0,1;");
  fixture.compilePixel("");
  EXPECT_EQ(resolve(fixture, "Out"), "r0");
  EXPECT_EQ(resolve(fixture, "Tex0"), "t0");
  EXPECT_EQ(resolve(fixture, "Tex4"), "t4");
  EXPECT_EQ(resolve(fixture, "Diffuse"), "v0");
  EXPECT_EQ(resolve(fixture, "Specular"), "v1");
  EXPECT_EQ(resolve(fixture, "second"), "c1");
  // A vertex constant in pixel code is only a new variable.
  EXPECT_EQ(resolve(fixture, "vs"), "r1");
  EXPECT_EQ(resolve(fixture, "SCALAR_ONE"), "r2.z");
}

TEST(OperandResolution, LocalsOfFunctionBodiesKeepTheirRegisters) {
  CodeFixture fixture("VECTOR Light;");
  fixture.translator.inFunctionCall = 1;
  fixture.translator.tempCounter = 4;
  EXPECT_EQ(resolve(fixture, "local"), "r4");
  EXPECT_EQ(resolve(fixture, "Light"), "c0");
  fixture.translator.inFunctionCall = 0;
  fixture.translator.operandCache.clear();
  fixture.translator.inFunctionCall = 1;
  EXPECT_EQ(resolve(fixture, "local"), "r4");
  EXPECT_EQ(fixture.translator.callOperandCache.count(), 1);
  EXPECT_EQ(fixture.translator.namedTempCount, 0);
}

}  // namespace
}  // namespace kro
