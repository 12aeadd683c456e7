// The translators: code strings and expression trees made from script texts.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_fixture.h"

namespace kro {
namespace {

// A code string with its index bytes shown as <n>.
std::string shown(const char* code) {
  std::string out;
  for (; code != nullptr && *code != '\0'; ++code) {
    // The cast comes first because a plain char may be signed: an index byte would then be
    // negative and fail the test against 128.
    const uint8_t byte = static_cast<uint8_t>(*code);
    out += byte >= 128 ? "<" + std::to_string(byte - 128) + ">" : std::string(1, *code);
  }
  return out;
}

// The reference points into the engine, which compileScript clears, so fetch it again after each
// compile. The index must be below the function's statementCount.
const ScriptStatement& loopStatement(int index) {
  return scriptEngine.loopFunction->statements[index];
}

// A letter gives the scope and the byte after it the position in declaration order: G global, V
// local, P parameter, T binding table. With r, a, b, c, x, v declared, v is G<5>; its member y
// adds ~<1>, and an index follows as :(...). A call carries two bytes after F, and a comma inside
// quotes does not split its arguments.
TEST(CodeStrings, OperandsByScope) {
  struct Case {
    const char* statement;
    const char* left;
    const char* right;
  } const kCases[] = {
      {"r = a - b - c;", "G<0>", "G<1>-G<2>-G<3>"},
      {"r = x + a;", "G<0>", "V<0>+G<1>"},  // the local x hides the global x
      {"r = KEY * SPEED;", "G<0>", "T<12>*T<13>"},
      {"t[x + 1] = 2;", "V<1>:(V<0>+1)", "2"},
      {"v.y = f(1, \"a,b\");", "G<5>~<1>", "F<0><0>(1,\"a,b\")"},
      {"r = ((a));", "G<0>", "((a))"},
      {"r = sqrt(a) + abs(-b);", "G<0>", "Y(G<1>)+U(-G<2>)"},
      {"r = 'A' + '\\0';", "G<0>", "65+0"},
  };
  for (const Case& c : kCases) {
    const std::string script =
        std::string("int r;\nint a;\nint b;\nint c;\nint x;\nvector v;\n") +
        "int f(int n, char* s)\n{\n  return n;\n}\nvoid LOOP()\n{\n  int x;\n  int t[4];\n  " +
        c.statement + "\n}\n";
    ASSERT_TRUE(compileScript(script));
    const ScriptStatement& s = loopStatement(0);
    EXPECT_EQ(shown(s.textA), c.left) << c.statement;
    EXPECT_EQ(shown(s.textC), c.right) << c.statement;
  }
  // A parameter hides a global of the same name as a local does. The function f, declared before
  // LOOP, heads functionList, and the expression of its return is in textC.
  ASSERT_TRUE(compileScript("int x;\nint f(int x)\n{\n  return x + KEY;\n}\nvoid LOOP()\n{\n}\n"));
  EXPECT_EQ(shown(scriptEngine.functionList->statements[0].textC), "P<0>+T<12>");
}

TEST(CodeStrings, ConditionsAndJumps) {
  ASSERT_TRUE(compileScript(
      "int a;\nint b;\nvoid LOOP()\n{\n  if (a = b) a = 1;\n  if ((a < 1) && (b >= 2) || a != 3)\n"
      "  {\n    b = 1;\n  }\n  else\n    b = 2;\n}\n"));
  EXPECT_EQ(shown(loopStatement(0).textB), "G<0>aG<1>");
  // Comparisons shrink to one letter, here e for < and d for >=, and && and || to one character
  // each, while the parentheses stay.
  EXPECT_EQ(shown(loopStatement(3).textB), "(G<0>e1)&(G<1>d2)|G<0>a3");
  // The else is statement 5, so a condition that fails goes on at 6, the first statement of the
  // else branch. A then-branch that has run meets the else at 5 and jumps over that branch to 8.
  EXPECT_EQ(loopStatement(3).elseTarget, 6);
  EXPECT_EQ(loopStatement(3).jumpTarget, 6);
  EXPECT_EQ(loopStatement(5).kind, TYPE_ELSE);
  EXPECT_EQ(loopStatement(5).jumpTarget, 8);
}

// Copying a whole vector is marked with structCopy and has no tree, and neither has the malloc
// stored in a char*. The store to a.x is a plain float store, so it gets one.
TEST(CodeStrings, StructValuesAndStringsMakeNoTrees) {
  ASSERT_TRUE(compileScript(
      "vector a;\nvector b;\nchar* s;\nvoid LOOP()\n{\n  a = b;\n  s = malloc(16);\n  a.x = 1;\n}\n"));
  EXPECT_EQ(loopStatement(0).structCopy, 1);
  EXPECT_EQ(loopStatement(0).tree1, nullptr);
  EXPECT_EQ(shown(loopStatement(1).textC), "malloc(16)");
  EXPECT_EQ(loopStatement(1).tree1, nullptr);
  EXPECT_EQ(loopStatement(2).structCopy, 0);
  EXPECT_NE(loopStatement(2).tree1, nullptr);
}

TEST(CodeStrings, WithoutTreesTheCodeStringsStayTheSame) {
  const char* script =
      "int g;\nvector v;\nint f(int a)\n{\n  return a;\n}\nvoid LOOP()\n{\n  int i;\n  f(g + 1);\n"
      "  g = f(2) * 3;\n  if (g > 1)\n    g -= 1;\n  for (i = 0; i < 2; i++)\n    g++;\n"
      "  while (g < 9)\n    g += 2;\n  switch (g)\n  {\n    case 1:\n      v.Init(1, 2, 3);\n  }\n"
      "  return g;\n}\n";
  // The lambda reads whatever the engine holds at the time, so it is called once after each
  // compile. The '|' after each text, null ones included, keeps a text that moved to another field
  // from comparing equal.
  auto texts = []() {
    std::string all;
    for (int i = 0; i < scriptEngine.loopFunction->statementCount; ++i) {
      const ScriptStatement& s = loopStatement(i);
      for (const char* text : {s.textA, s.textB, s.textC, s.textD}) all += shown(text) + "|";
      all += std::to_string(s.jumpTarget) + " " + std::to_string(s.step) + "\n";
    }
    return all;
  };
  ASSERT_TRUE(compileScript(script));
  const std::string withTrees = texts();
  useExpressionTrees = false;
  const bool linked = compileScript(script);
  // The flag goes back before the ASSERT, since a failed ASSERT leaves the test at once and the
  // tests after it would run without trees.
  useExpressionTrees = true;
  ASSERT_TRUE(linked);
  EXPECT_EQ(texts(), withTrees);
  for (int i = 0; i < scriptEngine.loopFunction->statementCount; ++i) {
    const ScriptStatement& s = loopStatement(i);
    EXPECT_TRUE(s.tree1 == nullptr && s.tree2 == nullptr && s.tree3 == nullptr) << i;
  }
}

TEST(CodeStrings, UnknownNamesAreReported) {
  // The result of the compile is left aside; what counts is the message list. The flags are
  // gathered with |= because the two messages may stand anywhere among others.
  compileScript("void LOOP()\n{\n  nosuch(1);\n  q = w + 2;\n}\n");
  bool unknownFunction = false, unknownOperand = false;
  for (auto* node = scriptMessages.head; node != nullptr; node = node->next) {
    const std::string text = node->payload.text;
    unknownFunction |= text.find("unknown use of function...") != std::string::npos;
    unknownOperand |= text.find("unknown operand or variable not initialized...") != std::string::npos;
  }
  EXPECT_TRUE(unknownFunction);
  EXPECT_TRUE(unknownOperand);
}

// The sum is 1 plus sixty times a, and a is 1. If it ran, r would be 61 and then 66; dropped, it
// leaves r at 0 and the next statement makes it 5. Linking still succeeds, and the dropped
// statement keeps its place with kind 0.
TEST(CodeStrings, OverlongExpressionsAreDropped) {
  std::string sum = "r = 1";
  for (int i = 0; i < 60; ++i) sum += " + a";
  ASSERT_TRUE(compileScript("int r;\nint a = 1;\nvoid LOOP()\n{\n  " + sum + ";\n  r = r + 5;\n}\n"));
  EXPECT_EQ(loopStatement(0).kind, 0);
  runLoop();
  EXPECT_EQ(globalNamed("r")->intValue, 5);
}

TEST(ExpressionTrees, Shapes) {
  ScriptFunction f;
  auto tree = [&](const char* code) {
    return f.buildTree(code, 0, static_cast<int>(strlen(code)));
  };
  ScriptExprNode* chain = tree("9-4+3-1");
  ASSERT_EQ(chain->kind, kNodeSubtract);
  // An ASSERT, because the next lines read through this pointer.
  ASSERT_NE(chain->child, nullptr);
  EXPECT_EQ(chain->child->kind, kNodeAdd);
  EXPECT_EQ(chain->child->right->kind, kNodeSubtract);
  // The terms must be taken from left to right: 9-4 is 5, plus 3 is 8, minus 1 is 7. Grouped from
  // the right, 9-(4+(3-1)) would give 3.
  EXPECT_EQ(f.evalTreeInt(chain), 7);
  ScriptExprNode* negation = tree("-5");
  EXPECT_EQ(negation->left->kind, kNodeIntValue);
  EXPECT_EQ(f.evalTreeInt(negation), -5);
  ScriptExprNode* cross = tree("2^3");
  // The ^ is the product of two vectors, so between two numbers it has no node kind of its own.
  EXPECT_EQ(cross->kind, kNodeUnknown);
  ScriptExprNode* decimal = tree("2.50");
  EXPECT_FLOAT_EQ(decimal->floatValue, 2.5f);
  ScriptExprNode* point = tree("3.");
  EXPECT_FLOAT_EQ(point->floatValue, 3.0f);
  // Operand bytes below 128 make a node that reads 0.
  ScriptExprNode* bad = tree("Vx");
  EXPECT_EQ(bad->kind, kNodeUnknown);
  EXPECT_EQ(f.evalTreeInt(bad), 0);
  // buildTree hands its nodes to the caller, so each root is released here.
  for (ScriptExprNode* node : {chain, negation, cross, decimal, point, bad}) {
    ScriptExprNode::release(node);
  }
}

TEST(CodeStrings, CharacterLiteralsStayOffStandardOutput) {
  // The capture covers the compile alone, as the translation of the literal is what must print
  // nothing; the run afterwards shows that 'A' still became 65.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(compileScript("int r;\nvoid LOOP()\n{\n  r = 'A';\n}\n"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  runLoop();
  EXPECT_EQ(globalNamed("r")->intValue, 65);
}

}  // namespace
}  // namespace kro
