// Running compiled scripts: statement kinds, evaluation rules and their exact
// results, in both the tree walk and the code strings. Every test runs through
// both statement walks; where the two differ, the rule that makes them differ
// is named at the expectation.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "tests/script/script_fixture.h"

namespace kro {
namespace {

// Runs LOOP of a script and reads one global as int and as float.
struct Outcome {
  int32_t intValue;
  float floatValue;
};

Outcome runAndRead(const std::string& script, const char* global) {
  EXPECT_TRUE(compileScript(script)) << script;
  runLoop();
  const ScriptVariable* v = globalNamed(global);
  EXPECT_NE(v, nullptr) << global;
  return v != nullptr ? Outcome{v->intValue, v->floatValue} : Outcome{0, 0.0f};
}

struct IntCase {
  const char* expression;
  int32_t expected;
};

// A result that each walk computes by its own rules.
struct WalkCase {
  const char* text;
  int32_t tree;
  int32_t codeWalk;
};

class ScriptEvaluation : public ScriptWalkTest {};
class ScriptStatements : public ScriptWalkTest {};
class ScriptArguments : public ScriptWalkTest {};
INSTANTIATE_TEST_SUITE_P(Walks, ScriptEvaluation, ::testing::Bool(), walkName);
INSTANTIATE_TEST_SUITE_P(Walks, ScriptStatements, ::testing::Bool(), walkName);
INSTANTIATE_TEST_SUITE_P(Walks, ScriptArguments, ::testing::Bool(), walkName);

// Integer results through an int argument (tree, int evaluation) and through a
// return value (code string, int evaluation).
TEST_P(ScriptEvaluation, IntegerRulesOfTreesAndCodeStrings) {
  // Without trees the argument is bound from its code string: 7/0 gives
  // 99999999, which the float result of the call rounds to 100000000.
  const WalkCase kTree[] = {
      {"7/2", 3, 3},       {"-7/2", -3, -3},       {"-7%2", -1, -1},    {"8/2*2", 2, 2},
      {"3*5/2", 6, 6},     {"10-3-2", 5, 5},       {"10-3+2", 9, 9},    {"7/0", 999999, 100000000},
      {"7%0", 0, 0},       {"2*(3+4)", 14, 14},    {"1.25", 1, 1},      {"sin(1.5)", 0, 0},
      {"abs(-2.5)", 2, 2}, {"10-3+2-4", 5, 5},     {"-5", -5, -5},
  };
  for (const WalkCase& c : kTree) {
    const std::string script = std::string("int r;\nint id(int n)\n{\n  return n;\n}\n") +
                               "void LOOP()\n{\n  r = id(" + c.text + ");\n}\n";
    EXPECT_EQ(runAndRead(script, "r").intValue, GetParam() ? c.tree : c.codeWalk) << c.text;
  }
  const IntCase kCode[] = {
      {"7/2", 3},    {"-7/2", -3},  {"-7%2", -1}, {"8/2*2", 2},         {"3*5/2", 6},
      {"10-3-2", 5}, {"10-3+2", 9}, {"7/0", 99999999}, {"7%0", 0},      {"1.25", 1},
      {"sin(1.5)", 0}, {"2*(3+4)", 14},
  };
  for (const IntCase& c : kCode) {
    // The difference is taken in the code strings too, so it stays exact.
    const std::string script = std::string("int r;\nint value()\n{\n  return ") + c.expression +
                               ";\n}\nint delta()\n{\n  return value()-(" +
                               std::to_string(c.expected) + ");\n}\nvoid LOOP()\n{\n  r = delta() + 1;\n}\n";
    EXPECT_EQ(runAndRead(script, "r").intValue, 1) << c.expression;
  }
}

TEST_P(ScriptEvaluation, AssignmentsComputeInFloat) {
  EXPECT_FLOAT_EQ(runAndRead("float f;\nvoid LOOP()\n{\n  f = 7/2;\n}\n", "f").floatValue, 3.5f);
  EXPECT_EQ(runAndRead("int i;\nvoid LOOP()\n{\n  i = 7/2;\n}\n", "i").intValue, 3);
  EXPECT_EQ(runAndRead("int i;\nvoid LOOP()\n{\n  i = 3*5/2;\n}\n", "i").intValue, 7);
  // Adding 0.7 to an int holding 2 leaves 2; adding 2.5 leaves 4.
  EXPECT_EQ(runAndRead("int i=2;\nvoid LOOP()\n{\n  i += 0.7;\n}\n", "i").intValue, 2);
  EXPECT_EQ(runAndRead("int i=2;\nvoid LOOP()\n{\n  i += 2.5;\n}\n", "i").intValue, 4);
  // Integers read in an integer expression pass through float.
  EXPECT_EQ(runAndRead("int i=16777217;\nint r;\nint id(int n)\n{\n  return n;\n}\n"
                       "void LOOP()\n{\n  r = id(i);\n}\n",
                       "r")
                .intValue,
            16777216);
}

TEST_P(ScriptEvaluation, Comparisons) {
  const char* kTrue[] = {"0.5 == 0", "0.5 < 1", "1 >= 1.0", "2.9 == 2", "3 = 4", "3 != 4",
                         "sqrt(-1) == 0"};
  for (const char* condition : kTrue) {
    const std::string script =
        std::string("int r;\nvoid LOOP()\n{\n  r = 0;\n  if (") + condition + ")\n    r = 1;\n}\n";
    EXPECT_EQ(runAndRead(script, "r").intValue, 1) << condition;
  }
  const char* kFalse[] = {"2.9 != 2", "3 == 4", "1 > 1", "(1 < 2) && (2 < 1)"};
  for (const char* condition : kFalse) {
    const std::string script =
        std::string("int r;\nvoid LOOP()\n{\n  r = 0;\n  if (") + condition + ")\n    r = 1;\n}\n";
    EXPECT_EQ(runAndRead(script, "r").intValue, 0) << condition;
  }
}

TEST_P(ScriptStatements, IfElseChains) {
  const char* script =
      "int r;\nint s;\nvoid LOOP()\n{\n"
      "  if (r == 0)\n  {\n    s = 1;\n  }\n  else\n  {\n    s = 2;\n  }\n"
      "  if (r == 1) s = 5; else s = s + 10;\n"
      "}\n";
  EXPECT_EQ(runAndRead(script, "s").intValue, 11);
}

TEST_P(ScriptStatements, SwitchFallsThroughUntilBreak) {
  const char* script =
      "int r;\nint v=3;\nvoid LOOP()\n{\n  switch (v)\n  {\n    case 1:\n      r = 1;\n"
      "    case 3:\n      r = 3;\n    case 4:\n      r = 4;\n      break;\n    case 5:\n"
      "      r = 5;\n  }\n}\n";
  EXPECT_EQ(runAndRead(script, "r").intValue, 4);
}

TEST_P(ScriptStatements, AStepBudgetEndsARunawayLoopUntilItIsCleared) {
  // The run takes a step and so does each repeat of the loop: a budget of 50
  // ends an endless loop after its 50th turn; without one, 500 turns run.
  const char* endless = "int k;\nvoid LOOP()\n{\n  while (k > -1)\n  {\n    k++;\n  }\n}\n";
  setScriptStepBudget(50);
  const int32_t turns = runAndRead(endless, "k").intValue;
  clearScriptStepBudget();
  EXPECT_EQ(turns, 50);
  const char* bounded = "int k;\nvoid LOOP()\n{\n  while (k < 500)\n  {\n    k++;\n  }\n}\n";
  EXPECT_EQ(runAndRead(bounded, "k").intValue, 500);
}

TEST_P(ScriptStatements, LoopsNest) {
  // A FOR whose condition is false at its head, inside a WHILE.
  const char* forInWhile =
      "int n;\nint k;\nvoid LOOP()\n{\n  int i;\n  while (n < 3)\n  {\n    n++;\n"
      "    for (i = 0; i < 0; i++)\n    {\n      k = k + 100;\n    }\n    k++;\n  }\n}\n";
  EXPECT_EQ(runAndRead(forInWhile, "k").intValue, 3);
  // A WHILE false at entry inside a FOR.
  const char* whileInFor =
      "int k;\nvoid LOOP()\n{\n  int i;\n  for (i = 0; i < 4; i++)\n  {\n"
      "    while (i > 100)\n    {\n      k = 1000;\n    }\n    k = k + i;\n  }\n}\n";
  EXPECT_EQ(runAndRead(whileInFor, "k").intValue, 6);
  // Counting down, and a break leaving the FOR.
  const char* down =
      "int k;\nvoid LOOP()\n{\n  int i;\n  for (i = 10; i > 0; i--)\n  {\n    k = k + 1;\n"
      "    if (k == 4)\n      break;\n  }\n}\n";
  EXPECT_EQ(runAndRead(down, "k").intValue, 4);
  // A break inside a WHILE outside every FOR and switch does nothing.
  const char* whileBreak =
      "int k;\nvoid LOOP()\n{\n  while (k < 5)\n  {\n    k++;\n    break;\n  }\n}\n";
  EXPECT_EQ(runAndRead(whileBreak, "k").intValue, 5);
}

TEST_P(ScriptStatements, ReturnValuesAreWholeNumbers) {
  const char* script =
      "float f;\nint i;\nfloat g;\nint half()\n{\n  float x = 2.75;\n  return x;\n}\n"
      "void LOOP()\n{\n  f = half() + 0.5;\n  i = half();\n}\n";
  EXPECT_FLOAT_EQ(runAndRead(script, "f").floatValue, 2.5f);
  EXPECT_EQ(globalNamed("i")->intValue, 2);
}

TEST_P(ScriptStatements, RecursionSharesLocals) {
  // The inner calls reset the local the outer run set: every level returns 2.
  const char* shared =
      "int r;\nint c;\nint rec()\n{\n  int keep;\n  keep = c;\n  c = c + 1;\n  if (c < 3)\n"
      "  {\n    rec();\n  }\n  return keep;\n}\nvoid LOOP()\n{\n  r = rec();\n}\n";
  EXPECT_EQ(runAndRead(shared, "r").intValue, 2);
  // Arguments are cleared before they are evaluated, so a parameter passed on
  // to its own function reads 0 there.
  const char* cleared =
      "int r;\nint down(int n)\n{\n  if (n > 0)\n  {\n    down(n - 1);\n  }\n  return n;\n}\n"
      "void LOOP()\n{\n  r = down(3);\n}\n";
  EXPECT_EQ(runAndRead(cleared, "r").intValue, -1);
}

TEST_P(ScriptStatements, RunawayRecursionStops) {
  const char* script = "int r;\nint down(int n)\n{\n  r = r + 1;\n  down(n + 1);\n  return 0;\n}\n"
                       "void LOOP()\n{\n  down(0);\n}\n";
  // LOOP is the first of the 256 nested runs.
  EXPECT_EQ(runAndRead(script, "r").intValue, 255);
}

TEST_P(ScriptStatements, ArraysAndStrings) {
  const char* script =
      "int a[4];\nfloat f[3] = {1.5, 2.5, 3.5};\nint r;\nint s;\nvoid LOOP()\n{\n"
      "  a[1] = 5;\n  a[2] = a[1] * 2;\n  a[9] = 77;\n  r = a[2] + a[9] + f[1];\n"
      "  char* t = \"hi\";\n}\n";
  EXPECT_EQ(runAndRead(script, "r").intValue, 12);
}

TEST_P(ScriptArguments, StringsAreCutAndListsDropped) {
  // A break does not close a braceless if, so the if keeps its braces here.
  const std::string longText(200, 'x');
  const std::string script =
      "char* s = \"" + longText +
      "\";\nint len;\nint twelve;\n"
      "int measure(char* p)\n{\n  int i;\n  for (i = 0; i < 300; i++)\n  {\n"
      "    if (p[i] == 0)\n    {\n      break;\n    }\n  }\n  len = i;\n  return 0;\n}\n"
      "int many(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l)\n"
      "{\n  twelve = l;\n  return 0;\n}\n"
      "void LOOP()\n{\n  measure(s);\n  many(1,2,3,4,5,6,7,8,9,10,11,12,13,14);\n}\n";
  EXPECT_EQ(runAndRead(script, "len").intValue, 127);
  EXPECT_EQ(globalNamed("twelve")->intValue, 12);
}

TEST_P(ScriptArguments, StringsWithoutTheirEndAreCutAtTheirBuffer) {
  // memset fills the whole 3-byte buffer, leaving no terminating NUL: the
  // argument takes the three bytes and no more, through a tree and through a
  // code string alike.
  const char* script =
      "char* s;\nint viaTree;\nint viaCode;\nint size(char* p)\n{\n  int i;\n"
      "  for (i = 0; i < 200; i++)\n  {\n    if (p[i] == 0)\n    {\n      break;\n    }\n  }\n"
      "  return i;\n}\nint pass()\n{\n  return size(s);\n}\n"
      "void LOOP()\n{\n  s = 3;\n  memset(s, 65, 3);\n  viaTree = size(s);\n  viaCode = pass();\n}\n";
  EXPECT_EQ(runAndRead(script, "viaTree").intValue, 3);
  EXPECT_EQ(globalNamed("viaCode")->intValue, 3);
}

TEST_P(ScriptStatements, CompoundAssignments) {
  const IntCase kCases[] = {{"i -= 3", 7}, {"i += 2.5", 12}, {"i++", 11}, {"i--", 9},
                            {"i = i - -2", 9}};  // "--" on the right: a decrement
  for (const IntCase& c : kCases) {
    const std::string script =
        std::string("int i = 10;\nvoid LOOP()\n{\n  ") + c.expression + ";\n}\n";
    EXPECT_EQ(runAndRead(script, "i").intValue, c.expected) << c.expression;
  }
}

// Where the two walks compute differently: the code strings compare with
// "<=", ">=", "==" and "!=" between int values, step loop variables and take
// "++" and "--" through int values; the trees compare and add in float.
TEST_P(ScriptEvaluation, WalksDifferWhereTheirRulesDo) {
  const WalkCase kCases[] = {
      {"  if (0.5 <= 0) r = 1;\n", 0, 1},
      {"  if (2 >= 2.5) r = 1;\n", 0, 1},
      {"  if (0.5 + 0.5 == 1) r = 1;\n", 1, 0},
      {"  x = 1.5;\n  x++;\n  r = x * 2;\n", 5, 4},
      {"  x = 2.5;\n  x--;\n  r = x * 2;\n", 3, 2},
      {"  for (x = 0; x < 2; x++)\n  {\n    x += 0.5;\n  }\n  r = x * 2;\n", 6, 4},
  };
  for (const WalkCase& c : kCases) {
    const std::string script = std::string("int r;\nfloat x;\nvoid LOOP()\n{\n") + c.text + "}\n";
    EXPECT_EQ(runAndRead(script, "r").intValue, GetParam() ? c.tree : c.codeWalk) << c.text;
  }
}

// The trees step an int through float: exact up to 2^24, then stuck where
// float spacing passes 1, and held at the int limit. The code strings step
// it as an int and wrap.
TEST_P(ScriptEvaluation, IntStepsNearTheFloatLimit) {
  const WalkCase kCases[] = {
      {"  r = 16777214;\n  r++;\n", 16777215, 16777215},
      {"  r = 16777215;\n  r++;\n  r++;\n", 16777216, 16777217},
      {"  r = -16777215;\n  r--;\n  r--;\n", -16777216, -16777217},
      {"  r = 2147483520;\n  r++;\n", 2147483520, 2147483521},
      {"  r = 2147483647;\n  r++;\n", 2147483647, -2147483647 - 1},
  };
  for (const WalkCase& c : kCases) {
    const std::string script = std::string("int r;\nvoid LOOP()\n{\n") + c.text + "}\n";
    EXPECT_EQ(runAndRead(script, "r").intValue, GetParam() ? c.tree : c.codeWalk) << c.text;
  }
}

TEST_P(ScriptEvaluation, IndexDivisionByZeroIsSixNines) {
  const char* script =
      "char* s;\nint r;\nvoid LOOP()\n{\n  s = 1000000;\n  s[7/0] = 5;\n  r = s[999999];\n}\n";
  // The code strings divide by zero to 99999999, past the buffer: nothing is
  // stored there and nothing read.
  EXPECT_EQ(runAndRead(script, "r").intValue, GetParam() ? 5 : 0);
}

// A plain assignment is the float value of its right side stored into its
// target, whatever the operands: whole numbers beyond 2^24 round, a product
// past the int range stores the int limit, zero times a negative number is
// -0, and a remainder is taken between ints.
TEST_P(ScriptEvaluation, AssignmentsOfIntOperandsKeepTheirFloatValue) {
  struct Case {
    const char* expression;
    int32_t a, b;
    int32_t intResult;
    float floatResult;
  };
  const Case kCases[] = {
      {"a + b", 16777215, 1, 16777216, 16777216.0f},
      {"a + b", 16777216, 1, 16777216, 16777216.0f},
      {"a + b", 16777217, 0, 16777216, 16777216.0f},
      {"a - b", -16777216, 1, -16777216, -16777216.0f},
      {"a - b + b", 16777216, -1, 16777215, 16777215.0f},
      {"a - b - b", -16777215, 1, -16777216, -16777216.0f},
      {"a * b", 4097, 4097, 16785408, 16785408.0f},
      {"a * b", 65536, 65536, INT_MAX, 4294967296.0f},
      {"a * b", -65536, 65536, INT_MIN, -4294967296.0f},
      {"a * b", 0, -5, 0, -0.0f},
      {"a * b + 1", -5, 0, 1, 1.0f},
      {"a % b", -7, 3, -1, -1.0f},
      {"a % b", 7, -3, 1, 1.0f},
      {"a % b", 7, 0, 0, 0.0f},
      {"a % b", -16777216, -1, 0, 0.0f},
      {"a + b % 7", 16777210, 13, 16777216, 16777216.0f},
      {"a / b", 7, 2, 3, 3.5f},
      {"a + 0.5", 2, 0, 2, 2.5f},
      {"(a + b) * (a - b)", 4096, 1, 16777215, 16777215.0f},
      {"a", -16777217, 0, -16777216, -16777216.0f},
  };
  for (const Case& c : kCases) {
    const std::string script = "int a = " + std::to_string(c.a) + ";\nint b = " +
                               std::to_string(c.b) + ";\nint r;\nfloat f;\nvoid LOOP()\n{\n  r = " +
                               c.expression + ";\n  f = " + c.expression + ";\n}\n";
    EXPECT_EQ(runAndRead(script, "r").intValue, c.intResult) << c.expression << " a=" << c.a;
    const float f = globalNamed("f")->floatValue;
    EXPECT_EQ(f, c.floatResult) << c.expression << " a=" << c.a;
    EXPECT_EQ(std::signbit(f), std::signbit(c.floatResult)) << c.expression << " a=" << c.a;
  }
  // Into an int array element and a string byte the stored value is the same.
  const char* script =
      "int a = 16777216;\nint b = 1;\nint n[2];\nchar* s;\nint r;\nint q;\nvoid LOOP()\n{\n"
      "  s = 4;\n  n[1] = a + b;\n  s[1] = a + b + 44;\n  r = n[1] - a;\n  q = s[1];\n}\n";
  EXPECT_EQ(runAndRead(script, "r").intValue, 0);
  EXPECT_EQ(globalNamed("q")->intValue, 44);  // 16777217 rounds to 16777216 first
}

// "x = x + amount" stores what the float sum gives: the amount first, then
// the target read; an index outside the storage reads 0 and takes no write.
TEST_P(ScriptStatements, TargetPlusAmountAssignments) {
  const IntCase kCases[] = {
      {"  c[1] = 3;\n  for (i = 0; i < 4; i++)\n  {\n    c[1] = c[1] + d[i] * 0.5;\n  }\n"
       "  r = c[1] * 10;\n",
       80},
      {"  n = 2;\n  n = n + 0.7;\n  r = n;\n", 2},
      {"  n = 2;\n  n = n + 2.5;\n  r = n;\n", 4},
      {"  s = 4;\n  s[0] = 200;\n  s[0] = s[0] + 0.5;\n  r = s[0];\n", 200},
      {"  s = 4;\n  s[0] = 200;\n  s[0] = s[0] + 100;\n  r = s[0];\n", 44},
      {"  i = 9;\n  c[i] = c[i] + 1;\n  i = -1;\n  c[i] = c[i] + 1;\n  r = c[0] + c[3];\n", 0},
      {"  x = 1;\n  x = x + bump();\n  r = x;\n", 11},
      {"  i = 0;\n  c[0] = 1;\n  c[1] = 2;\n  c[i] = c[i] + move();\n  r = c[0] * 100 + c[1];\n",
       107},
  };
  for (const IntCase& c : kCases) {
    const std::string script =
        std::string("float c[4];\nfloat d[4] = {1, 2, 3, 4};\nint i;\nint n;\nfloat x;\nchar* s;\n"
                    "int r;\nint bump()\n{\n  x = 10;\n  return 1;\n}\n"
                    "int move()\n{\n  i = 1;\n  return 5;\n}\nvoid LOOP()\n{\n") +
        c.expression + "}\n";
    EXPECT_EQ(runAndRead(script, "r").intValue, c.expected) << c.expression;
  }
}

TEST_P(ScriptArguments, StringParametersLastTheWholeRun) {
  // More string arguments than the scratch pool holds are bound while the
  // outer function runs; its own parameter keeps its text.
  const char* script =
      "int first;\nint other(char* q)\n{\n  return 0;\n}\n"
      "int keep(char* p)\n{\n  int i;\n  for (i = 0; i < 1100; i++)\n  {\n    other(\"zz\");\n  }\n"
      "  first = p[0];\n  return 0;\n}\nvoid LOOP()\n{\n  keep(\"A\");\n}\n";
  EXPECT_EQ(runAndRead(script, "first").intValue, 'A');
}

}  // namespace
}  // namespace kro
