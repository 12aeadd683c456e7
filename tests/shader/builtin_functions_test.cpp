#include <gtest/gtest.h>

#include <string>

#include "shader_test_support.h"

namespace kro {
namespace {

struct StatementCase {
  const char* statements;
  const char* lines;
};

void expectLines(CodeFixture& fixture, const StatementCase& c) {
  EXPECT_EQ(fixture.compile(c.statements), c.lines) << c.statements;
}

// Vertex code: a, b, c, d are c0..c3; trigo_mod is c4 and trigo_cst c5.
constexpr const char* kBuiltinFunctionsDefines = "VECTOR a; VECTOR b; VECTOR c; VECTOR d;";

TEST(BuiltinFunctions, VectorFunctions) {
  const StatementCase kCases[] = {
      // normalise of a simple operand: three lines into the destination.
      {"r1=normalise(a)", "dp3 r0,c0,c0\nrsq r0,r0.w\nmul r1,c0,r0\n"},
      {"r1=norme(a)", "dp3 r0,c0,c0\nrsq r0,r0.w\nrcp r1,r0.w\n"},
      {"r1=inv(a)", "dp3 r0,c0,c0\nrsq r1,r0.w\n"},
      {"r1=rcp(a)", "rcp r1,c0.w\n"},
      // rsq yields its own temporary; the statement moves it.
      {"r1=rsq(a)", "rsq r0,c0.w\nmov r1,r0\n"},
      {"r1=rsq(a+b)", "add r1,c0,c1\nrsq r0,r1.w\nmov r1,r0\n"},
      {"r1=normalise(a-b)", "sub r0,c0,c1\ndp3 r1,r0,r0\nrsq r1,r1.w\nmul r1,r0,r1\n"},
      {"r1=lit(a)", "lit r1,c0\n"},
      {"r1=log2(a)", "log r1,c0\n"},
      {"r1=exp2(a)", "exp r1,c0\n"},
      {"r1=abs(a)", "max r1,c0,-c0\n"},
  };
  for (const StatementCase& c : kCases) {
    CodeFixture fixture(kBuiltinFunctionsDefines);
    expectLines(fixture, c);
  }
}

TEST(BuiltinFunctions, FunctionsWithAResultRegister) {
  const StatementCase kCases[] = {
      {"r1=max(a,b)", "max r1,c0,c1\n"},
      {"r1=min(a,b)", "min r1,c0,c1\n"},
      // The temporary of the compiled argument holds the result.
      {"r1=max(a+b,c)", "add r0,c0,c1\nmax r0,r0,c2\nmov r1,r0\n"},
      {"r1=max(a+b,c+d)", "add r0,c0,c1\nadd r1,c2,c3\nmax r0,r0,r1\nmov r1,r0\n"},
      {"r1=max(a,c+d)", "add r0,c2,c3\nmax r0,c0,r0\nmov r1,r0\n"},
      {"r1=tgt(a,b)", "dp3 r0,c0,c1\nmad r1,-r0,c1,c0\n"},
      {"r1=equation(a,b)", "dp3 r1,c0,-c1\nmov r1.xyz,c0\n"},
      {"r1=plane(a,b)", "mov r0,c0\nmov r0.w,c5.z\ndp4 r1,r0,c1\n"},
      {"r1=sge(a,b)", "sge r1,c0,c1\n"},
      {"r1=slt(a+b,c+d)", "add r1,c0,c1\nadd r0,c2,c3\nslt r1,r1,r0\n"},
      {"r1=sge(a,c+d)", "add r1,c2,c3\nsge r1,c0,r1\n"},
  };
  for (const StatementCase& c : kCases) {
    CodeFixture fixture(kBuiltinFunctionsDefines);
    expectLines(fixture, c);
  }
}

TEST(BuiltinFunctions, Interpolation) {
  CodeFixture fixture("VECTOR a; VECTOR b; VECTOR c; VECTOR d; MATRIX M;");
  EXPECT_EQ(fixture.compile("oPos=interpolation(a,b,c,d,M)"),
            "mul r0,c0,c2\nmad r0,c1,c3,r0\nm4x4 oPos,r0,c4\n");
  // trigo_cst follows M and the four trigo_mod registers: c9.
  EXPECT_EQ(fixture.compile("r1=normal_interpolation(a,b,c,d,M)"),
            "mul r0.xyz,c0,c2\nmad r0.xyz,c1,c3,r0\nm3x3 r1,r0,c4\nmov r1.w,c9.x\n");
}

TEST(BuiltinFunctions, PixelFunctions) {
  const StatementCase kCases[] = {
      // Out is r0: a sample into it needs no move.
      {"Out=sample(0,Tex0)", "texld r0,t0\n"},
      {"Out=sample(1,r2)", "phase\ntexld r1,r2\nmov r0,r1\n"},
      {"r1=sample(1,r2)\nr3=sample(2,r4)", "phase\ntexld r1,r2\ntexld r2,r4\nmov r3,r2\n"},
      // ps.1.4 has r0..r5 only: another sampler number is refused.
      {"Out=sample(6,Tex0)", ""},
      {"Out=mul_x2(Tex0,Diffuse)", "mul_x2 r0,t0,v0\n"},
      {"Out=mul_x4(Tex0,Diffuse)", "mul_x4 r0,t0,v0\n"},
      {"Out=mul_sat(Tex0,Diffuse)", "mul_sat r0,t0,v0\n"},
      {"Out=mul(Tex0,Diffuse)", "mul r0,t0,v0\n"},
      {"Out=dot_sat(Tex0,Diffuse)", "dp3_sat r0,t0,v0\n"},
      {"Out=dotbx2(Tex0,Diffuse)", "dp3_x2 r0,t0_bias,-v0_bias\n"},
      {"Out=dotofbx2(Tex0,Diffuse)", "dp3_x2 r0,t0_bias,v0_bias\n"},
      {"Out=dot(Tex0,Diffuse)", "dp3 r0,t0,v0\n"},
      {"Out=lerp_sat(Tex0,Diffuse,Specular)", "lrp_sat r0,t0,v0,v1\n"},
      {"Out=lerp(Tex0,Diffuse,Specular)", "lrp r0,t0,v0,v1\n"},
      {"Out=lerp(Tex0,Diffuse+Specular,Tex1)", "add r1,v0,v1\nlrp r0,t0,r1,t1\n"},
      {"r1=coord(Tex0)", "texcrd r1.rgb,t0\n"},
      {"r1.xy=coord(Tex0)", "texcrd r1.xy,t0\n"},
      {"phase", "phase\n"},
  };
  for (const StatementCase& c : kCases) {
    CodeFixture fixture;
    EXPECT_EQ(fixture.compilePixel(c.statements), c.lines) << c.statements;
  }
}

TEST(BuiltinFunctions, UpperCaseFormsInArbMode) {
  const StatementCase kCases[] = {
      {"r1=sample(2,x)", "TEX r1,r0,texture[2],2D\n"},
      {"r1=mul_x2(r2,r3)", "ADD r2,r2,r2\nMUL r1,r2,r3\n"},
      {"r1=mul_x4(r2,r3)", "ADD r2,r2,r2\nADD r3,r3,r3\nMUL r1,r2,r3\n"},
      {"r1=dotbx2(r2,r3)", "DP3 r1,r2,r3\n"},
      {"r1=lerp_sat(r2,r3,r4)", "LRP_SAT r1,r2,r3,r4\n"},
      {"r1=coord(r2)", "MOV r1,r2\n"},
      {"r1=log2(r2)", "LG2 r1,r2\n"},
      {"r1=normalise(r2)", "DP3 r0,r2,r2\nRSQ r0,r0.w\nMUL r1,r2,r0\n"},
  };
  for (const StatementCase& c : kCases) {
    CodeFixture fixture("", kTranslateArb);
    expectLines(fixture, c);
  }
}

TEST(BuiltinFunctions, DispatchFallbacks) {
  CodeFixture fixture(kBuiltinFunctionsDefines);
  // A call no function bears: the whole text is an operand (a new variable).
  EXPECT_EQ(fixture.compile("r1=foo(a)"), "mov r1,r0\n");
  // A text that only begins with "phase" writes the marker and goes on.
  CodeFixture other(kBuiltinFunctionsDefines);
  EXPECT_EQ(other.compile("r2=phasea"), "phase\nmov r2,r0\n");
}

TEST(BuiltinFunctions, LongArgumentTextsAreRefused) {
  CodeFixture fixture(kBuiltinFunctionsDefines);
  // 64 characters of arguments do not fit a scratch text: nothing is written.
  const std::string longName(62, 'x');
  const std::string statement = "r1=max(a," + longName + ")";
  EXPECT_EQ(fixture.compile(statement.c_str()), "");
  EXPECT_EQ(fixture.compile("r1=max(a,b)"), "max r1,c0,c1\n");
}

}  // namespace
}  // namespace kro
