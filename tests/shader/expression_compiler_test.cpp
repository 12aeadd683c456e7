#include <gtest/gtest.h>

#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

// a, b, c, d are the constant registers c0..c3 and M the matrix at c4, so
// every operand resolves to a fixed text; trigo_cst lands at c9.
constexpr const char* kExpressionCompilerDefines = "VECTOR a; VECTOR b; VECTOR c; VECTOR d; MATRIX M;";

struct ExpressionCase {
  const char* expression;
  const char* destination;
  bool destIsOutput;
  const char* lines;
  const char* result;
};

class ExpressionTest : public ::testing::Test {
 protected:
  std::string compile(const ExpressionCase& c, std::string* result) {
    resetScratchTexts();
    fixture.translator.namedTempCount = 5;
    fixture.translator.tempCounter = 2;
    fixture.translator.destIsOutput = c.destIsOutput ? 1 : 0;
    fixture.lines.clear();
    *result = fixture.translator.compileExpression(c.expression, c.destination, fixture.lines);
    return joinLines(fixture.lines);
  }
  CodeFixture fixture{kExpressionCompilerDefines};
};

TEST_F(ExpressionTest, OperatorForms) {
  const ExpressionCase kCases[] = {
      // Additive with a simple right part; the left part's temporary takes the
      // scalar form when the destination has a mask.
      {"a*b+c", "oPos", true, "mul r2,c0,c1\nadd oPos,r2,c2\n", "oPos"},
      {"a*b+c", "r1.x", false, "mul r2.x,c0,c1\nadd r1.x,r2.x,c2\n", "r1.x"},
      // A chain: part temporary r2 (the product allocates r3, unread).
      {"a+b*c", "r0", false, "mov r0,c0\nmul r2,c1,c2\nadd r0,r0,r2\n", "r0"},
      {"a+b*c", "r0", true, "mov r3,c0\nmul r2,c1,c2\nadd r3,r3,r2\n", "r3"},
      // Left to right: (a - b) + c.
      {"a-b+c", "r0", false, "mov r0,c0\nsub r0,r0,c1\nadd r0,r0,c2\n", "r0"},
      // a / (b * c): the divisor is compiled first because the dividend is simple.
      {"a/b*c", "r0", false, "mul r2,c1,c2\nrcp r4,r2.w\nmul r0,c0,r4\n", "r0"},
      {"a*b*c", "r0", false, "mul r2,c1,c2\nmul r0,c0,r2\n", "r0"},
      // Both sides compiled: dividend, divisor and reciprocal in three temporaries.
      {"(a+b)/(c+d)", "r0", false, "add r2,c0,c1\nadd r3,c2,c3\nrcp r4,r3.w\nmul r0,r2,r4\n",
       "r0"},
      {"a|b", "r0", false, "dp3 r0,c0,c1\n", "r0"},
      {"a*b|c", "r0", false, "dp3 r2,c1,c2\nmul r0,c0,r2\n", "r0"},
      {"a^b", "r0", false, "mul r2,c0.yzxw,c1.zxyw\nmad r0,-c0.zxyw,c1.yzxw,r2\n", "r0"},
      // The cross product into one of its operands goes to a new temporary.
      {"a^b", "c0", false, "mul r3,c0.yzxw,c1.zxyw\nmad r2,-c0.zxyw,c1.yzxw,r3\n", "r2"},
      {"a*4M", "oPos", true, "m4x4 oPos,c0,c4\n", "oPos"},
      {"a*3M", "r0", false, "m3x3 r0,c0,c4\nmov r0.w,c9.x\n", "r0"},
      {"a*4M", "c0", false, "m4x4 r2,c0,c4\n", "r2"},
      // One enclosing pair is removed.
      {"(a*b)", "r0", false, "mul r0,c0,c1\n", "r0"},
      // A leading sign splits with an empty left part (a new variable here).
      {"-a", "r0", false, "sub r0,r5,c0\n", "r0"},
      {"", "r0", false, "", "null"},
  };
  for (const ExpressionCase& c : kCases) {
    std::string result;
    EXPECT_EQ(compile(c, &result), c.lines) << c.expression << " into " << c.destination;
    EXPECT_EQ(result, c.result) << c.expression << " into " << c.destination;
  }
}

TEST_F(ExpressionTest, DoubleParenthesesReachTheOperandUnsplit) {
  std::string result;
  EXPECT_EQ(compile({"((a*b))", "r0", false, "", ""}, &result), "");
  EXPECT_EQ(result, "r5");  // the whole text became a new variable
}

TEST(ExpressionCompiler, SignsInsideBracketsNeverSplit) {
  CodeFixture fixture("VECTOR a; VECTOR b; VECTOR c; MATRIX P[2];");
  // The '+' inside the index stays there: the index is computed into a
  // scratch temporary and the address register is loaded from it.
  EXPECT_EQ(fixture.compile("oPos=a*4P[b.x+c.x]"),
            "add r0,c1.x,c2.x\nmov a0.x,r0\nm4x4 oPos,c0,c[3+a0.x]\n");
}

TEST(ExpressionCompiler, MatrixProductNeedsTheDigitRightAfterTheStar) {
  CodeFixture fixture("MATRIX M;");
  // x*(4) is a multiplication; x*4M a matrix product.
  EXPECT_EQ(fixture.compile("r1=r2*4M\nr1=r2*(r3)\n"), "m4x4 r1,r2,c0\nmul r1,r2,r3\n");
}

TEST(ExpressionCompiler, ArbModeUsesRowReferences) {
  CodeFixture fixture("MATRIX WORLD; MATRIX PALETTE[3];", kTranslateArb);
  EXPECT_EQ(fixture.compile("oPos=iPos*4WORLD\nr1=iNorm*3PALETTE[2]\n"),
            "DP4 oPos.x,iPos,WORLD[0]\nDP4 oPos.y,iPos,WORLD[1]\nDP4 oPos.z,iPos,WORLD[2]\n"
            "DP4 oPos.w,iPos,WORLD[3]\n"
            "DP3 r1.x,iNorm,PALETTE[8]\nDP3 r1.y,iNorm,PALETTE[9]\nDP3 r1.z,iNorm,PALETTE[10]\n"
            "MOV r1.w,trigo_cst.x\n");
}

TEST(ExpressionCompiler, DeepNestingIsRefusedNotOverflowed) {
  CodeFixture fixture("VECTOR a;");
  // Each "-(" nests one compilation; 300 of them would exhaust the scratch ring.
  std::string statement = "r1=";
  for (int i = 0; i < 300; ++i) statement += "-(";
  statement += "a";
  for (int i = 0; i < 300; ++i) statement += ")";
  const std::string lines = fixture.compile(statement.c_str());
  EXPECT_NE(lines.find("sub"), std::string::npos);
  EXPECT_NE(lines.find("null"), std::string::npos);  // the innermost levels were refused
}

}  // namespace
}  // namespace kro
