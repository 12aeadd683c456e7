// Vector and matrix values, struct methods, stores, string buffers and the
// memory intrinsics, with the limits that keep scripts inside their storage.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "tests/script/script_fixture.h"

namespace kro {
namespace {

// The pointer leads into the global's own storage, so read it before the next compile. The name
// must be declared in the script, since globalNamed gives null for others.
const float* floatsOf(const char* name) { return globalNamed(name)->floats; }

// Each script runs through both statement walks, with the same results.
class VectorValues : public ScriptWalkTest {};
class Stores : public ScriptWalkTest {};
class StringBuffers : public ScriptWalkTest {};
class Loops : public ScriptWalkTest {};
// Bool() gives false and true, so a test in these suites runs once as CodeStrings and once as
// Trees. Each suite needs its own line here, or its tests are not run.
INSTANTIATE_TEST_SUITE_P(Walks, VectorValues, ::testing::Bool(), walkName);
INSTANTIATE_TEST_SUITE_P(Walks, Stores, ::testing::Bool(), walkName);
INSTANTIATE_TEST_SUITE_P(Walks, StringBuffers, ::testing::Bool(), walkName);
INSTANTIATE_TEST_SUITE_P(Walks, Loops, ::testing::Bool(), walkName);

// A failed ASSERT returns from this helper only: the loop is not run, but the calling test goes on
// to its own checks. ASSERT also requires the function to return void.
void runScript(const std::string& text) {
  ASSERT_TRUE(compileScript(text)) << text;
  runLoop();
}

// Between vectors ^ is the cross product and | the dot product: x ^ y gives z, and p | q is 4 + 10
// + 18 = 32, for an int target too. A number may stand on either side of *. The chain q - p - a
// goes from left to right: 4 - 1 - 1 = 2 in x.
TEST_P(VectorValues, Products) {
  runScript(
      "vector a = {1, 0, 0};\nvector b = {0, 1, 0};\nvector c;\nvector p = {1, 2, 3};\n"
      "vector q = {4, 5, 6};\nfloat d;\nint di;\nvector s;\nvector t;\nvector u;\n"
      "void LOOP()\n{\n  c = a ^ b;\n  d = p | q;\n  di = p | q;\n  s = 2 * p;\n  t = p * 2;\n"
      "  u = q - p - a;\n}\n");
  EXPECT_FLOAT_EQ(floatsOf("c")[2], 1.0f);
  EXPECT_FLOAT_EQ(globalNamed("d")->floatValue, 32.0f);
  EXPECT_EQ(globalNamed("di")->intValue, 32);
  EXPECT_FLOAT_EQ(floatsOf("s")[1], 4.0f);
  EXPECT_FLOAT_EQ(floatsOf("t")[2], 6.0f);
  EXPECT_FLOAT_EQ(floatsOf("u")[0], 2.0f);
  EXPECT_FLOAT_EQ(floatsOf("u")[1], 3.0f);
}

TEST_P(VectorValues, MatricesAndMethods) {
  runScript(
      "matrix m;\nmatrix r;\nmatrix copy;\nvector v = {1, 2, 3};\nvector vm;\nvector mv;\n"
      "vector i;\nfloat f = 5;\nvoid LOOP()\n{\n  m.Translation(10, 20, 30);\n  vm = v * m;\n"
      "  mv = m * v;\n  r.Rotation(0, 0, 0);\n  copy = m;\n  i.Init(sin(0.5), 2, 3);\n  f = v;\n}\n");
  const float* vm = floatsOf("vm");
  // A vector on the left is moved by the translation, which sits in members 12 to 14: 1 + 10 = 11.
  // With the matrix on the left, z stays 3 and no 30 is added.
  EXPECT_FLOAT_EQ(vm[0], 11.0f);
  EXPECT_FLOAT_EQ(vm[1], 22.0f);
  EXPECT_FLOAT_EQ(vm[2], 33.0f);
  EXPECT_FLOAT_EQ(floatsOf("mv")[2], 3.0f);
  const float* m = floatsOf("m");
  const float* r = floatsOf("r");
  const float* copy = floatsOf("copy");
  for (int k = 0; k < 16; ++k) {
    // Members 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, so a rotation by three zero
    // angles must give the identity.
    EXPECT_FLOAT_EQ(r[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
    EXPECT_FLOAT_EQ(copy[k], m[k]) << k;  // all 16 members of a matrix value
  }
  EXPECT_FLOAT_EQ(m[12], 10.0f);
  EXPECT_FLOAT_EQ(m[14], 30.0f);
  EXPECT_FLOAT_EQ(floatsOf("i")[0], sinf(0.5f));
  EXPECT_FLOAT_EQ(floatsOf("i")[2], 3.0f);
  EXPECT_FLOAT_EQ(globalNamed("f")->floatValue, 5.0f);  // a vector does not fit a float
}

TEST_P(VectorValues, StructParametersAreReferences) {
  runScript(
      "vector v = {1, 2, 3};\nfloat got;\nint gi;\nint touch(vector p)\n{\n  p.x = 9;\n"
      "  got = p.y;\n  gi = p.z;\n  return 0;\n}\nvoid LOOP()\n{\n  touch(v);\n}\n");
  // The store to p.x inside touch reaches the global v itself; a copied argument would have left 1
  // here.
  EXPECT_FLOAT_EQ(floatsOf("v")[0], 9.0f);
  EXPECT_FLOAT_EQ(globalNamed("got")->floatValue, 2.0f);
  EXPECT_EQ(globalNamed("gi")->intValue, 3);
}

TEST_P(Stores, TruncationsAndLimits) {
  // Numbers are digits and one '.': 3000000000.0 is a float beyond the int range.
  runScript(
      "int nan;\nint big;\nint small;\nint t[2];\nint after;\nfloat g[2];\nchar* s;\nint b;\n"
      "int byte;\nvoid LOOP()\n{\n  nan = sqrt(-1);\n  big = 3000000000.0;\n"
      "  small = 0 - 3000000000.0;\n  t[5] = 7;\n  t[-1] = 7;\n  after = t[5] + g[9];\n  s = 8;\n"
      "  s[0] = 321;\n  s[8] = 66;\n  byte = s[0];\n  b = s[100];\n}\n");
  // Converting a NaN or an out-of-range float to int is undefined in C++, so the store needs fixed
  // results: 0 for NaN and the nearest int limit for the others.
  EXPECT_EQ(globalNamed("nan")->intValue, 0);
  EXPECT_EQ(globalNamed("big")->intValue, INT_MAX);
  EXPECT_EQ(globalNamed("small")->intValue, INT_MIN);
  // The stores to t[5] and t[-1] are dropped rather than moved to a valid element, so both
  // elements keep 0. Reads outside an array give 0 as well, which makes the sum in "after" 0.
  EXPECT_EQ(globalNamed("t")->ints[0], 0);
  EXPECT_EQ(globalNamed("t")->ints[1], 0);
  EXPECT_EQ(globalNamed("after")->intValue, 0);
  // A number assigned to a char* allocates that many bytes, and a store keeps the low byte: 321 -
  // 256 = 65. With 8 bytes the last index is 7, so the store to s[8] is dropped and s[100] reads
  // 0.
  EXPECT_EQ(globalNamed("byte")->intValue, 65);
  EXPECT_EQ(globalNamed("b")->intValue, 0);
  EXPECT_EQ(globalNamed("s")->textSize, 8);
}

TEST_P(Stores, IntegerWrapAndExtremeDivision) {
  // Each expression is evaluated as an int argument (tree) and as a return
  // value (code string); the results are exact in float on their way back.
  struct Case {
    const char* expression;
    int32_t tree;
    int32_t code;
  } const kCases[] = {
      // In the tree the constant passes through float and saturates first.
      {"2147483647+1", INT_MIN, INT_MIN},
      {"lo/m1", INT_MIN, INT_MIN},
      {"lo%m1", 0, 0},
      {"lo*m1", INT_MIN, INT_MIN},
      {"lo-1", INT_MAX, INT_MAX},
  };
  // Dividing the lowest int by -1 has no int result, and on common processors the plain
  // instruction traps, so / and % need a rule of their own: the quotient wraps to INT_MIN and the
  // remainder is 0. In the CodeStrings walk no trees are made, so there both columns test the code
  // string evaluator.
  for (const Case& c : kCases) {
    runScript(std::string("int lo = -2147483648;\nint m1 = -1;\nint tree;\nint code;\n"
                          "int id(int n)\n{\n  return n;\n}\nint value()\n{\n  return ") +
              c.expression + ";\n}\nvoid LOOP()\n{\n  tree = id(" + c.expression +
              ");\n  code = value();\n}\n");
    EXPECT_EQ(globalNamed("tree")->intValue, c.tree) << c.expression;
    EXPECT_EQ(globalNamed("code")->intValue, c.code) << c.expression;
  }
}

TEST_P(StringBuffers, AllocationAndIntrinsics) {
  runScript(
      "char* s;\nchar* t;\nchar* u;\nint first;\nint copied;\nvoid LOOP()\n{\n  s = 64;\n  s = 32;\n"
      "  memset(s, 321, 4);\n  first = s[3];\n  memcpy(t, s, 4);\n  u = 8;\n  memcpy(u, s, 4);\n"
      "  copied = u[2];\n  memset(u, 1, 100);\n  free(s);\n  free(s);\n  s = 0;\n}\n");
  EXPECT_EQ(globalNamed("first")->intValue, 65);
  // No size was ever given to t, so the memcpy into it must neither write nor allocate.
  EXPECT_EQ(globalNamed("t")->text, nullptr);
  EXPECT_EQ(globalNamed("copied")->intValue, 65);
  // The earlier memcpy filled bytes 0 to 3 only, so byte 5 also shows that a new buffer starts out
  // zeroed.
  EXPECT_EQ(globalNamed("u")->text[5], 0);  // a count beyond the buffer writes nothing
  // The second free finds the buffer already gone and must do nothing, and assigning 0 leaves the
  // pointer null.
  EXPECT_EQ(globalNamed("s")->text, nullptr);
}

TEST_P(Loops, FullStacksSkipTheLoop) {
  std::string body;
  // Each of the 17 loops has a counter of its own and makes one pass, so deepest would be 1 if all
  // were entered. It stays 0 because the innermost finds no room on the loop stack and its body is
  // passed over.
  for (int i = 0; i < 17; ++i) body += "  for (i" + std::to_string(i) + " = 0; i" + std::to_string(i) + " < 1; i" + std::to_string(i) + "++)\n  {\n";
  body += "  deepest = deepest + 1;\n";
  for (int i = 0; i < 17; ++i) body += "  }\n";
  std::string locals;
  for (int i = 0; i < 17; ++i) locals += "  int i" + std::to_string(i) + ";\n";
  runScript("int deepest;\nvoid LOOP()\n{\n" + locals + body + "}\n");
  EXPECT_EQ(globalNamed("deepest")->intValue, 0);
}

TEST(OperandCodes, BadOperandsReadZeroAndTakeNothing) {
  // Operand bytes below 128, and numbers beyond the tables, in both
  // evaluators and the stores of a function with no variables.
  ScriptFunction f;
  // The number of an operand is its byte minus 128: \x8F is parameter 15, \xF0 global 112 and \xFF
  // entry 127. The indexed case joins an element and a member to a local that does not exist, and
  // the function code has both its bytes at 127.
  const char* const kCodes[] = {"Vx", "V\x80", "P\x8F", "G\xF0", "T\xFF", "V\x80:(3)~\x85", "F\xFF\xFF()"};
  for (const char* code : kCodes) {
    const int length = static_cast<int>(strlen(code));
    EXPECT_EQ(f.evalInt(code, 0, length), 0) << code;
    EXPECT_FLOAT_EQ(f.evalFloat(code, 0, length), 0.0f) << code;
    f.storeFloat(code, 5.0f);
    f.storeInt(code, 5);
    ScriptExprNode* node = f.buildTree(code, 0, length);
    f.bindLeaves(node);
    EXPECT_EQ(f.evalTreeInt(node), 0) << code;
    // The tree stores take the code string as well as the node, and the node stays with the test,
    // which releases it below.
    f.storeTreeFloat(code, 5.0f, node);
    f.addTreeFloat(code, 5.0f, node);
    ScriptExprNode::release(node);
  }
}

TEST(NestedGroups, TreesDropEveryEnclosingPairAsCodeStringsDo) {
  ScriptFunction f;
  struct ValueCase {
    const char* code;
    int32_t value;
  } const kValues[] = {{"((1))", 1}, {"(((2+3)))*2", 10}, {"((4))-((1))", 3}, {"((()))", 0}};
  // A pair may be dropped only if it encloses the whole range. In ((4))-((1)) the first and last
  // characters are parentheses but not partners, and dropping them would break the subtraction;
  // the result must be 4 - 1 = 3. A group with nothing inside reads 0.
  for (const ValueCase& c : kValues) {
    const int length = static_cast<int>(strlen(c.code));
    EXPECT_EQ(f.evalInt(c.code, 0, length), c.value) << c.code;
    ScriptExprNode* node = f.buildTree(c.code, 0, length);
    f.bindLeaves(node);
    EXPECT_EQ(f.evalTreeInt(node), c.value) << c.code;
    ScriptExprNode::release(node);
  }
  struct ConditionCase {
    const char* code;
    bool holds;
  } const kConditions[] = {{"((2b2))", true}, {"(((1a1)))", false}, {"((1b2))|((3b3))", true}};
  // The same rule for conditions, where b compares for equality: in ((1b2))|((3b3)) the outer
  // parentheses are no pair, the left side fails and the right side holds.
  for (const ConditionCase& c : kConditions) {
    const int length = static_cast<int>(strlen(c.code));
    EXPECT_EQ(f.testCode(c.code, 0, length), c.holds) << c.code;
    ScriptExprNode* node = f.buildConditionTree(c.code, 0, length);
    f.bindLeaves(node);
    EXPECT_EQ(f.testTree(node), c.holds) << c.code;
    ScriptExprNode::release(node);
  }
}

TEST_P(VectorValues, ValuesOnlyGoWhereTheyFit) {
  runScript(
      "struct small\n{\nfloat k;\n}\nstruct trio\n{\nfloat p;\nfloat q;\nfloat s;\n}\n"
      "vector v = {1, 2, 3};\nvector w = {4, 5, 6};\nmatrix m;\nint i = 7;\nint arr[3];\n"
      "struct small sm;\nstruct trio tr;\nvoid LOOP()\n{\n  m.Id();\n  i = v;\n  arr = v;\n"
      "  sm = v;\n  tr = v;\n  v = m;\n  w.Id();\n}\n");
  // A vector value goes only into storage made of three floats. An int, three ints and a struct of
  // one float keep what they had, while trio has the right shape and takes 1, 2, 3.
  EXPECT_EQ(globalNamed("i")->intValue, 7);
  EXPECT_EQ(globalNamed("arr")->ints[0], 0);
  EXPECT_FLOAT_EQ(floatsOf("sm")[0], 0.0f);
  EXPECT_FLOAT_EQ(floatsOf("tr")[1], 2.0f);
  EXPECT_FLOAT_EQ(floatsOf("v")[0], 1.0f);  // a matrix value does not fit a vector
  // Id on a vector writes its three members and nothing past them.
  EXPECT_FLOAT_EQ(floatsOf("w")[0], 1.0f);
  EXPECT_FLOAT_EQ(floatsOf("w")[1], 0.0f);
  EXPECT_FLOAT_EQ(floatsOf("w")[2], 0.0f);
}

TEST_P(StringBuffers, SizesOutOfRangeGiveNoBuffer) {
  struct Case {
    const char* size;
    bool allocated;
  } const kCases[] = {{"1", true}, {"0", false}, {"0-5", false}, {"3000000000.0", false},
                      {"99999999", false}};
  // Each case compiles anew, so s starts without a buffer. Besides zero and negative sizes, a size
  // can be too large: 3000000000.0 lies beyond the int range, and 99999999 fits an int but is
  // still refused.
  for (const Case& c : kCases) {
    runScript(std::string("char* s;\nvoid LOOP()\n{\n  s = ") + c.size + ";\n}\n");
    EXPECT_EQ(globalNamed("s")->text != nullptr, c.allocated) << c.size;
  }
}

TEST_P(Loops, FullWhileStackAndEmptyPops) {
  // 34 nested WHILE loops: the innermost finds the stack full and is skipped.
  std::string body = "int deepest;\nint g = 1;\nvoid LOOP()\n{\n";
  for (int i = 0; i < 34; ++i) body += "  while (g == 1)\n  {\n";
  body += "  deepest = deepest + 1;\n";
  // The g = 0 at the end of each body ends that loop after one pass; without it the loops that are
  // entered would never stop.
  for (int i = 0; i < 34; ++i) body += "  g = 0;\n  }\n";
  runScript(body + "}\n");
  EXPECT_EQ(globalNamed("deepest")->intValue, 0);
  // The break's forward search stops at the inner loop's end: the outer
  // loop's end then finds an empty stack and execution goes on after it.
  runScript(
      "int k;\nint n;\nint after;\nvoid LOOP()\n{\n  int i;\n  int j;\n  for (i = 0; i < 2; i++)\n  {\n"
      "    if (i == 0)\n    {\n      break;\n    }\n    for (j = 0; j < 2; j++)\n    {\n      k++;\n"
      "    }\n    n++;\n  }\n  after++;\n}\n");
  // In the first pass i is 0, so the break runs and lands behind the inner loop: k stays 0. Then
  // n++ runs once, and as the outer loop's end no longer finds its entry, there is no second pass
  // to raise n to 2.
  EXPECT_EQ(globalNamed("k")->intValue, 0);
  EXPECT_EQ(globalNamed("n")->intValue, 1);
  EXPECT_EQ(globalNamed("after")->intValue, 1);
}

}  // namespace
}  // namespace kro
