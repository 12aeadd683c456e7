/*
 * Compiles one statement at a time and compares the instructions for floor and the trigonometric
 * functions with the expected text. The helper builds a new fixture for each statement, so
 * registers and temporaries start from the same state and the expected text does not depend on
 * earlier statements. Where only part of a sequence matters, a test searches for its telling
 * lines. The last test sets the CPU target, where the statement goes into a program object instead
 * of text.
 */
#include <gtest/gtest.h>

#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

// Without declarations the constants are trigo_mod c0, trigo_cst c1,
// trigo_cst2 c2, trigo_cst3 c3 and trigo_cst4 c4; the scratch temporaries
// start at r0.
std::string compile(const char* statement) {
  CodeFixture fixture;
  return fixture.compile(statement);
}

// The y result of expp is the fraction of its source, and subtracting that from the source leaves
// the floor. Each component needs its own pair; a single source component is computed once and
// then spread.
TEST(FloorFunction, FourForms) {
  EXPECT_EQ(compile("r2=floor(r5)"),
            "expp r0.y,r5.x\nadd r2.x,-r0.y,r5.x\n"
            "expp r0.y,r5.y\nadd r2.y,-r0.y,r5.y\n"
            "expp r0.y,r5.z\nadd r2.z,-r0.y,r5.z\n"
            "expp r0.y,r5.w\nadd r2.w,-r0.y,r5.w\n");
  EXPECT_EQ(compile("r2.x=floor(r5.y)"), "expp r0.y,r5.y\nadd r2.x,-r0.y,r5.y.x\n");
  EXPECT_EQ(compile("r2=floor(r5.y)"),
            "expp r0.y,r5.y\nadd r2.x,-r0.y,r5.y.x\nmov r2.yzw,r2.x\n");
  // An unswizzled argument into a masked destination writes the floor of its x.
  EXPECT_EQ(compile("r2.z=floor(r5)"), "expp r0.y,r5.x\nadd r2.z,-r0.y,r5.x\n");
}

TEST(TrigFunctions, AtanSeries) {
  // With x in r0.x, these lines build its square, cube, fifth and seventh powers. The square's
  // place is reused for the seventh power, so it has to be written last.
  const char* const series =
      "mul r0.y,r0.x,r0.x\nmul r0.z,r0.y,r0.x\nmul r0.w,r0.z,r0.y\nmul r0.y,r0.w,r0.y\n"
      "mad r0.x,c4.x,r0.z,r0.x\nmad r0.x,c4.y,r0.w,r0.x\n";
  EXPECT_EQ(compile("r1=atan(r5)"),
            std::string("mov r0.x,r5.x\n") + series + "mad r1.x,c4.z,r0.y,r0.x\nmov r1.yzw,r1.x\n");
  EXPECT_EQ(compile("r1.x=atan(r5.z)"),
            std::string("mov r0.x,r5.z\n") + series + "mad r1.x,c4.z,r0.y,r0.x\n");
}

TEST(TrigFunctions, AsinAcosAndTanUseTheirConstants) {
  const std::string asin = compile("r1=asin(r5)");
  EXPECT_NE(asin.find("mad r0.x,c2.x,r0.z,r0.x\n"), std::string::npos);
  EXPECT_NE(asin.find("mad r1.x,c2.z,r0.y,r0.x\nmov r1.yzw,r1.x\n"), std::string::npos);
  // acos: pi/2 minus the asin series.
  const std::string acos = compile("r1=acos(r5)");
  EXPECT_NE(acos.find("mad r0.x,c2.z,r0.y,r0.x\nadd r1.x,c1.y,-r0.x\nmov r1.yzw,r1.x\n"),
            std::string::npos);
  const std::string maskedAcos = compile("r1.y=acos(r5.x)");
  // The last 44 characters are exactly these two lines, which shows that no spreading mov follows
  // a masked destination.
  EXPECT_EQ(maskedAcos.substr(maskedAcos.size() - 44),
            "mad r0.x,c2.z,r0.y,r0.x\nadd r1.y,c1.y,-r0.x\n");
  // tan wraps the angle into [-pi, pi) first.
  const std::string tan = compile("r1=tan(r5)");
  // Adding pi and dividing by a full turn leaves the position within the turn as the fraction;
  // scaling that by two pi and subtracting pi gives the wrapped angle.
  EXPECT_EQ(tan.substr(0, tan.find("mul r0.y,r0.x,r0.x")),
            "add r0.x,r5.x,c0.x\nmul r0.x,r0.x,c0.y\nexpp r0.y,r0.x\nmad r0.x,r0.y,c0.z,-c0.x\n");
  EXPECT_NE(tan.find("mad r1.x,c3.z,r0.y,r0.x\n"), std::string::npos);
}

// r1.w is the angle wrapped into [-pi, pi). Its absolute value is folded at pi/2, and r1.x keeps
// the sign: 2.5 becomes 3.1416 - 2.5 = 0.6416 with sign 1. The series up to the fifth power then
// runs on the folded angle.
const char* const kSinBody =
    "mul r1.x,r1.x,c0.y\nexpp r0.y,r1.x\nmad r1.w,r0.y,c0.z,-c0.x\nsge r1.x,r1.w,c1.x\n"
    "add r0.y,c1.z,-r1.x\nmul r0.x,r1.w,r1.x\nmad r0.x,-r1.w,r0.y,r0.x\nsge r0.y,r0.x,c1.y\n"
    "add r0.z,c1.w,-r0.x\nadd r0.w,c1.z,-r0.y\nmul r1.y,r0.x,r0.w\nmad r1.y,r0.z,r0.y,r1.y\n"
    "slt r1.z,r1.w,c1.x\nadd r1.x,r1.x,-r1.z\nmul r0.x,r1.y,r1.y\nmul r0.y,r0.x,r1.y\n"
    "mul r0.z,r0.x,r0.y\nmad r0.x,-r0.y,c2.x,r1.y\nmad r0.x,r0.z,c2.y,r0.x\n";

// The cosine is the sine a quarter turn ahead, so it adds 4.7124, pi plus pi/2, where the sine
// adds pi.
TEST(TrigFunctions, SinAndCosDifferInTheirFirstLine) {
  EXPECT_EQ(compile("r6=sin(r5)"), std::string("add r1.x,r5.x,c0.x\n") + kSinBody +
                                       "mul r6.x,r1.x,r0.x\nmov r6.yzw,r6.x\n");
  EXPECT_EQ(compile("r6.y=cos(r5.z)"),
            std::string("add r1.x,r5.z,c0.w\n") + kSinBody + "mul r6.y,r1.x,r0.x\n");
}

TEST(TrigFunctions, CpuModeAppendsOneInstruction) {
  for (const char* statement : {"r1=floor(r2)", "r1=sin(r2)", "r1=cos(r2)", "r1=tan(r2)",
                                "r1=asin(r2)", "r1=acos(r2)", "r1=atan(r2)"}) {
    CodeFixture fixture("", kTranslateCpu);
    ShaderCpuProgram program;
    // The program has to be attached before compiling, as the instruction is appended to it.
    fixture.translator.currentCpuProgram = &program;
    EXPECT_EQ(fixture.compile(statement), "") << statement;
    EXPECT_EQ(program.instructionCount, 1) << statement;
    EXPECT_EQ(fixture.translator.tempHighWater, 0) << statement;
  }
}

}  // namespace
}  // namespace kro
