/*
 * Checks the text stages around the expression compiler: reading a section into blank-free
 * statements, turning if/else into arithmetic, parsing and expanding functions, and indenting the
 * finished text. Some tests call one stage on a ShaderTranslator directly; others send a whole
 * description through translateText and cut one pass's instructions out with vertexCode. Expected
 * texts name exact registers, so a change in allocation order shows up here even when the result
 * would compute the same. Stages that return a char* hand over a heap buffer, which the caller
 * frees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shader/section_text.h"
#include "shader_test_support.h"

namespace kro {
namespace {

std::string rewrite(const char* text) {
  ShaderTranslator translator;
  char* const out = translator.compileIfElse(text);
  std::string result(out);
  free(out);
  return result;
}

TEST(IfElse, BlocksBecomeSelects) {
  // With x=2 and y=3, sge(y,x) gives 1 and slt(y,x) gives 0, so a becomes c*1+f*0. Equal operands
  // also take the then-branch. d is assigned in one branch only, so its own old value fills the
  // other side.
  EXPECT_EQ(rewrite("a=b;if(x<y){a=c;d=e;}else{a=f;}g=a;"),
            "a=b\nifelse.x=sge(y,x)\nifelse.y=slt(y,x)\na=(c)*ifelse.x+(f)*ifelse.y\n"
            "d=(e)*ifelse.x+(d)*ifelse.y\ng=a\n");
  EXPECT_EQ(rewrite("if(x>y){a=c;}"),
            "ifelse.x=sge(x,y)\nifelse.y=slt(x,y)\na=(c)*ifelse.x+(a)*ifelse.y\n");
  // Only the last assignment to a name within a branch reaches the select, so f disappears.
  EXPECT_EQ(rewrite("if(x<y){}else{a=f;a=g;}"),
            "ifelse.x=sge(y,x)\nifelse.y=slt(y,x)\na=(a)*ifelse.x+(g)*ifelse.y\n");
  // Without '<' or '>' the then-branch is always taken.
  EXPECT_EQ(rewrite("if(x){a=c;}"),
            "ifelse.x=sge(x,x)\nifelse.y=slt(x,x)\na=(c)*ifelse.x+(a)*ifelse.y\n");
  // "if(" inside a longer name starts a block too.
  EXPECT_EQ(rewrite("d=dif(a);x=y;"), "ifelse.x=sge(a,a)\nifelse.y=slt(a,a)\n");
  EXPECT_EQ(rewrite("a=b;;c=d;"), "a=b\n\nc=d\n");
}

TEST(IfElse, SelectsCompileWithTheLastTemporary) {
  CodeFixture fixture;
  char* const text = fixture.translator.compileIfElse("tmp=iPos;if(iPos.x<iNorm.x){tmp=iNorm;}oPos=tmp;");
  // ifelse lives in r11, away from the low registers. The select reads tmp (r0) in its second
  // product, so the sum is gathered in r2 and moved to r0 only at the end.
  EXPECT_EQ(fixture.compile(text),
            "mov r0,v0\nsge r11.x,v3.x,v0.x\nslt r11.y,v3.x,v0.x\nmul r2,v3,r11.x\n"
            "mul r1,r0,r11.y\nadd r2,r2,r1\nmov r0,r2\nmov oPos,r0\n");
  free(text);
}

TEST(Macros, FunctionsAreParsedFromBraceBlocks) {
  ShaderTranslator translator;
  translator.reset();
  // A semicolon inside a body becomes a line end, so the last line, which gives the function's
  // value, stands alone.
  translator.parseFunctions("Tangente(v)\n{\ns=v|iNorm\ntemp\n}\n\nmix(p,q)\n{\nsum=p+q;sum\n}\n");
  ASSERT_EQ(translator.functions.count, 2);
  const ShaderFunction& first = translator.functions.head->payload;
  EXPECT_STREQ(first.name, "Tangente");
  EXPECT_STREQ(first.params, "v");
  EXPECT_STREQ(first.body, "\ns=v|iNorm\ntemp\n");
  const ShaderFunction& second = translator.functions.tail->payload;
  EXPECT_STREQ(second.name, "mix");
  EXPECT_STREQ(second.params, "p,q");
  EXPECT_STREQ(second.body, "\nsum=p+q\nsum\n");
}

TEST(Macros, OversizedFunctionsAreRefused) {
  ShaderTranslator translator;
  translator.reset();
  const std::string body(3000, 'x');
  const std::string text = "big(a)\n{\n" + body + "\n}\nsmall(a)\n{\na\n}\n";
  translator.parseFunctions(text.c_str());
  // The oversized function is dropped whole rather than cut short, and parsing resumes at the next
  // one.
  ASSERT_EQ(translator.functions.count, 1);
  EXPECT_STREQ(translator.functions.head->payload.name, "small");
}

// The vertex instructions of pass `pass` of an effect text, without indentation.
std::string vertexCode(const std::string& text, int pass) {
  // Each step skips one 7-character "vs.1.1\n", so the text must hold at least pass + 1 vertex
  // shaders.
  size_t begin = 0;
  for (int p = 0; p <= pass; ++p) begin = text.find("vs.1.1\n", begin) + 7;
  const size_t end = text.find("    };", begin);
  std::string code;
  for (size_t at = begin; at < end;) {
    const size_t next = text.find('\n', at);
    // Instructions sit three braces deep at two blanks each, hence the six characters dropped; a
    // shorter line would break the length arithmetic.
    code += text.substr(at + 6, next - at - 6) + "\n";
    at = next + 1;
  }
  return code;
}

std::string positionCode(const char* macros, const char* position) {
  std::string description = "[MACROS]\n";
  description += macros;
  description += "\n[TECHNIQUE]\n[POSITION]\n";
  description += position;
  return vertexCode(translateText(description.c_str(), kTranslateEffect), 0);
}

TEST(Macros, CallsExpandInPlace) {
  // N and T hold r0 and r1. The argument is copied into r2 for v, s and temp get r3 and r4, and r5
  // is scratch. The body's last line, temp, is then moved into T.
  EXPECT_EQ(positionCode("Tangente(v)\n{\n  s = v|iNorm;\n  temp = v - s*iNorm;\n"
                         "  temp = normalise(temp);\n  temp\n}",
                         "N = iPos;\nT = Tangente(N);\noPos = T;"),
            "mov r0,v0\nmov r2,r0\ndp3 r3,r2,v3\nmov r4,r2\nmul r5,r3,v3\nsub r4,r4,r5\n"
            "dp3 r5,r4,r4\nrsq r5,r5.w\nmul r4,r4,r5\nmov r1,r4\nmov oPos,r1\n");
}

TEST(Macros, SeveralParametersAreSplitAtCommas) {
  EXPECT_EQ(positionCode("mix(p, q)\n{\nsum = p + q;\nsum\n}", "X = mix(iPos, iNorm);"),
            "mov r1,v0\nmov r2,v3\nadd r3,r1,r2\nmov r0,r3\n");
}

// f(v) = v*v + 2v. Its parameter and locals keep apart from its scratch
// temporaries in every expansion, not only the first.
const char* const kSquarePlusTwice = "f(v)\n{\n  a = v*v + v;\n  b = a + v;\n  b\n}";
// v is r2, a is r3, b is r4 and r5 is scratch. For v=3: r5=9, r3=9+3=12, r4=12+3=15, which is
// 3*3+2*3.
const char* const kSquarePlusTwiceCode =
    "mul r5,r2,r2\nadd r3,r5,r2\nadd r4,r3,r2\n";

TEST(Macros, EveryExpansionWritesTheSameInstructions) {
  const std::string body = kSquarePlusTwiceCode;
  // The first call already starts at r2 although only X (r0) has been assigned by then; r1 stays
  // free for Y. The second call reuses r2 to r5, since nothing from the first is needed after its
  // final move.
  EXPECT_EQ(positionCode(kSquarePlusTwice, "X = f(iPos);\nY = f(iNorm);\noPos = X + Y;"),
            "mov r2,v0\n" + body + "mov r0,r4\n" + "mov r2,v3\n" + body + "mov r1,r4\n" +
                "add oPos,r0,r1\n");
}

TEST(Macros, ExpansionsInALaterPassKeepClearOfItsVariables) {
  // Pass 0 expands f with no variable of its own; pass 1 holds W in r0 and X
  // in r1, so f's registers there start at r2.
  std::string description = "[MACROS]\n";
  description += kSquarePlusTwice;
  description +=
      "\n[TECHNIQUE]\n[PASS0]\n[POSITION]\noPos = f(iPos);\n"
      "[PASS1]\n[POSITION]\nW = iNorm;\nX = f(iPos);\noPos = X + W;\n";
  const std::string text = translateText(description.c_str(), kTranslateEffect);
  EXPECT_EQ(vertexCode(text, 1), std::string("mov r0,v3\nmov r2,v0\n") + kSquarePlusTwiceCode +
                                     "mov r1,r4\nadd oPos,r1,r0\n");
}

TEST(Macros, NestedCallsAreRefused) {
  // A body that calls itself would expand without end: the inner call writes nothing.
  EXPECT_EQ(positionCode("again(a)\n{\nb = again(a);\nb\n}", "X = again(iPos);"),
            "mov r1,v0\nmov r0,r2\n");
}

TEST(TextAssembly, LinesAreIndentedByBraces) {
  ShaderTranslator translator;
  translator.reset();
  for (const char* line : {"TECHNIQUE T0", "{", "PASS P0", "{", "}", "}"}) {
    OutputLine output;
    snprintf(output.text, sizeof(output.text), "%s", line);
    translator.emitLine(translator.outputLines, output);
  }
  // Indentation is added here, not in emitLine: "{" deepens the lines after it, while "}" steps
  // back before it is written itself.
  char* const text = translator.buildText(0);
  EXPECT_STREQ(text, "TECHNIQUE T0\n{\n  PASS P0\n  {\n  }\n}\n");
  free(text);
}

TEST(TextAssembly, PixelShaderOpening) {
  CodeFixture fixture;
  fixture.translator.outputLines.clear();
  fixture.translator.emitPixelShader(0, kTranslateEffect, 0);
  EXPECT_EQ(joinLines(fixture.translator.outputLines), "PixelShader =\nasm\n{\nps.1.4\n\n\n");
  // Out is r0 in pixel code, so scratch temporaries start at r1.
  EXPECT_EQ(fixture.translator.tempCounter, 1);
  CodeFixture withConstants("PSCONST a=1,2,3,4; PSCONST b=-0.5;");
  withConstants.translator.outputLines.clear();
  withConstants.translator.emitPixelShader(0, kTranslateEffect, 0);
  // Components a PSCONST leaves out are written as zero.
  EXPECT_EQ(joinLines(withConstants.translator.outputLines),
            "PixelShader =\nasm\n{\nps.1.4\n\ndef  c0, 1.0000,2.0000,3.0000,4.0000\n"
            "def  c1, -0.5000,0.0000,0.0000,0.0000\n\n");
}

TEST(SectionReader, StatementsEndAtSemicolonsAndLoseTheirBlanks) {
  ShaderTranslator translator;
  const char* const text = "a = b +\n  c;\n d\t=e ;\n[RENDER_STATE]\nCull CW\n";
  int pos = 0;
  char* const body = readSectionText(translator, text, &pos);
  EXPECT_STREQ(body, "a=b+c\nd=e\n");
  // Reading stops right after the last semicolon, leaving the next header for the caller.
  EXPECT_STREQ(text + pos, "\n[RENDER_STATE]\nCull CW\n");
  free(body);
  pos = 0;
  // Unlike ordinary sections, macro text keeps its line breaks, though empty lines and blanks are
  // dropped.
  char* const macros = readMacroSectionText(translator, "f(x)\n\n  {\n x \n}\n[END]", &pos);
  EXPECT_STREQ(macros, "f(x)\n{\nx\n}\n");
  free(macros);
}

TEST(SectionReader, OversizedSectionsKeepWhatFits) {
  std::string description = "[TECHNIQUE]\n[POSITION]\n";
  for (int i = 0; i < 11000; ++i) description += "oPos=iPos;\n";  // 110,000 characters
  const std::string text = translateText(description.c_str(), kTranslateEffect);
  size_t moves = 0;
  for (size_t at = text.find("mov oPos,v0"); at != std::string::npos;
       at = text.find("mov oPos,v0", at + 1)) {
    ++moves;
  }
  // Each stored statement, "oPos=iPos" plus LF, takes 10 characters, so 65535 characters hold 6553
  // whole ones; the 5 left over cannot hold another.
  EXPECT_EQ(moves, 65535u / 10u);
}

}  // namespace
}  // namespace kro
