// The search and memory built-ins at the limits of int arithmetic: scores,
// sides and step counters wrap as the language's own arithmetic does, and the
// fill and copy counts only ever visit the storage there is.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "script/builtins/host_variables.h"
#include "tests/script/script_fixture.h"

namespace kro {
namespace {

// One move at every node; the leaves evaluate to EVAL.
std::string oneMoveGame(const char* eval, const char* co, const char* max) {
  return std::string("int r;\nint e;\nint eval()\n{\n  return ") + eval +
         ";\n}\nint moves()\n{\n  return 1;\n}\nint none()\n{\n  return 0;\n}\n"
         "void LOOP()\n{\n  registerAlphaBeta(\"eval\", \"moves\", \"none\", \"none\", \"none\");\n"
         "  e = eval();\n  r = callAlphaBeta(" +
         co + ", " + max + ");\n}\n";
}

TEST(BuiltinLimits, AlphaBetaScoresNegateWrapping) {
  struct Case {
    const char* eval;
    const char* co;
    const char* max;
    int32_t expected;
  } const kCases[] = {
      // The root's evaluation for side 1: -(-2^31) wraps to -2^31.
      {"0-2147483648", "1", "0", INT_MIN},
      {"0-2147483648", "0", "0", INT_MIN},
      // One level down the negated score wraps to -2^31, the worst score: the
      // root keeps its alpha.
      {"0-2147483648", "1", "1", -100000},
      {"0-2147483648", "0", "1", -100000},
      {"2147483647", "0", "1", INT_MAX},
      {"2147483647", "1", "1", -100000},
      // The side below -2^31 is (-2^31 - 1) & 1 = 1: its leaf is negated twice.
      {"7", "0-2147483648", "1", 7},
      {"7", "2147483647", "1", -7},
      {"7", "0-2147483648", "0", 7},
  };
  for (const Case& c : kCases) {
    ASSERT_TRUE(compileScript(oneMoveGame(c.eval, c.co, c.max)));
    runLoop();
    EXPECT_EQ(globalInt("r"), c.expected) << c.eval << " co " << c.co << " max " << c.max;
  }
  // The evaluation really is -2^31 in the language.
  EXPECT_EQ(globalInt("e"), 7);
  ASSERT_TRUE(compileScript(oneMoveGame("0-2147483648", "0", "0")));
  runLoop();
  EXPECT_EQ(globalInt("e"), INT_MIN);
}

TEST(BuiltinLimits, RecursionStepCounterWraps) {
  const char* script =
      "int c;\nint term()\n{\n  if (c == 2)\n    return 1;\n  return 0;\n}\n"
      "int step()\n{\n  c = c + 1;\n  if (c == 1)\n    REC_DEPTH = 2147483647;\n  return 0;\n}\n"
      "void LOOP()\n{\n  registerRecursive(\"term\", \"step\");\n  callRecursiveFunction();\n}\n";
  ASSERT_TRUE(compileScript(script));
  runLoop();
  EXPECT_EQ(globalInt("c"), 2);
  // Read from the host variable: an assignment would pass it through float.
  EXPECT_EQ(scriptHostInts[kHostRecDepth], INT_MIN + 1);
}

TEST(BuiltinLimits, RecursionThatCannotRunItsEndTestStops) {
  // Every end test starts a search of its own. At the deepest nesting the end
  // test cannot run any more: that search ends at once and every level above
  // it ends on its end test's answer.
  const char* script =
      "int n;\nint r;\nint term()\n{\n  n = n + 1;\n  callRecursiveFunction();\n  return 1;\n}\n"
      "int step()\n{\n  return 0;\n}\n"
      "void LOOP()\n{\n  registerRecursive(\"term\", \"step\");\n  callRecursiveFunction();\n"
      "  r = REC_DEPTH;\n}\n";
  ASSERT_TRUE(compileScript(script));
  runLoop();
  EXPECT_EQ(globalInt("n"), 255);  // LOOP holds one of the 256 levels
  EXPECT_EQ(globalInt("r"), 0);
}

TEST(BuiltinLimits, FillAndCopyCountsStopAtTheStorage) {
  // Each call asks for 2^31 - 1 elements of 2-element arrays, 64 times over:
  // only the storage there is may be visited.
  const char* script =
      "int gi[2];\nfloat gf[2];\nint gj[2] = {5, 6};\nint gk[2] = {8, 9};\n"
      "float gg[2] = {1.5, 2.5};\n"
      "char* s = \"abc\";\nint li0;\nint li1;\nfloat lf0;\nint lj1;\n"
      "void LOOP()\n{\n  int li[2];\n  float lf[2];\n  int lj[2];\n  int k;\n"
      "  for (k = 0; k < 64; k++)\n  {\n"
      "    setgMemi(0, 0, 1, 2147483647);\n    setgMemf(1, 0, 2.5, 2147483647);\n"
      "    setgMemi(2, 0-2147483648, 4, 2147483647);\n    setgMemi(2, 2147483647, 4, 2147483647);\n"
      "    copygMemi(3, 1, 2, 0, 2147483647);\n    copygMemf(4, 0-1, 1, 0, 2147483647);\n"
      "    setMemi(0, 0-1, 3, 2147483647);\n    setMemf(1, 1, 4.5, 2147483647);\n"
      "    copyMemi(2, 0, 0, 0, 2147483647);\n    copyMemf(1, 0, 1, 1, 2147483647);\n"
      "    setMemoryi(getPtr(\"s\"), 1, 122, 2147483647);\n"
      "    setMemoryf(getPtr(\"gf\"), 1, 7.5, 2147483647);\n  }\n"
      "  li0 = li[0];\n  li1 = li[1];\n  lf0 = lf[0];\n  lj1 = lj[1];\n}\n";
  ASSERT_TRUE(compileScript(script));
  runLoop();
  const ScriptVariable* gi = globalNamed("gi");
  EXPECT_EQ(gi->ints[0], 1);
  EXPECT_EQ(gi->ints[1], 1);
  EXPECT_FLOAT_EQ(globalNamed("gf")->floats[0], 2.5f);
  EXPECT_FLOAT_EQ(globalNamed("gf")->floats[1], 7.5f);
  // Offsets that start outside the array and run on past it write nothing.
  EXPECT_EQ(globalNamed("gj")->ints[0], 5);
  EXPECT_EQ(globalNamed("gj")->ints[1], 6);
  // gk[1] = gj[0]; the copy into gg from -1 reaches gg[0] only, from gf[1]
  // as the fill before it left it.
  EXPECT_EQ(globalNamed("gk")->ints[0], 8);
  EXPECT_EQ(globalNamed("gk")->ints[1], 5);
  EXPECT_FLOAT_EQ(globalNamed("gg")->floats[0], 2.5f);
  EXPECT_FLOAT_EQ(globalNamed("gg")->floats[1], 2.5f);
  EXPECT_EQ(globalInt("li0"), 3);
  EXPECT_EQ(globalInt("li1"), 3);
  EXPECT_FLOAT_EQ(globalNamed("lf0")->floatValue, 4.5f);  // lf[0] copied from lf[1]
  EXPECT_EQ(globalInt("lj1"), 3);
  const ScriptVariable* s = globalNamed("s");
  EXPECT_EQ(s->text[0], 'a');
  EXPECT_EQ(s->text[1], 'z');
  EXPECT_EQ(s->text[2], 'z');
}

}  // namespace
}  // namespace kro
