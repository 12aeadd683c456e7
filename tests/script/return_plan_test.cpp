// Return plans give exactly the value the code-string evaluation computes,
// for every operand and operator form they take, and leave every other form
// to the code string; the float truncation under them keeps the int rule.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/script/script_fixture.h"

namespace kro {
namespace {

ScriptFunction* functionNamed(const char* name) {
  for (ScriptFunction* f = scriptEngine.functionList; f != nullptr; f = f->next) {
    if (strcmp(f->name, name) == 0) return f;
  }
  return nullptr;
}

// The one return statement of "int value(int p)".
const ScriptStatement& returnOf(const std::string& expression) {
  const std::string script = "int a;\nint b;\nfloat x;\nint f(int n)\n{\n  return n;\n}\n"
                             "int value(int p)\n{\n  int k;\n  return " + expression +
                             ";\n}\nvoid LOOP()\n{\n}\n";
  EXPECT_TRUE(compileScript(script)) << expression;
  ScriptFunction* value = functionNamed("value");
  EXPECT_NE(value, nullptr);
  return value->statements[0];
}

TEST(ReturnPlans, MatchTheCodeStringForEveryValue) {
  const char* kForms[] = {"a",   "x",   "p",     "k",     "a+b",   "a-b",   "a*b", "a/b",
                          "a%b", "x/a", "-a",    "a-7",   "12345", "x*p",   "k+p", "2147483647+1"};
  const int32_t kInts[] = {0, 1, -1, 7, -7, 16777217, INT_MIN, INT_MAX};
  const float kFloats[] = {2.75f, -2.5f, 3e9f, -3e9f, NAN};
  for (const char* form : kForms) {
    const ScriptStatement& s = returnOf(form);
    ASSERT_TRUE(s.returnPlan.ready) << form;
    ScriptFunction* value = functionNamed("value");
    ScriptVariable* a = globalNamed("a");
    ScriptVariable* b = globalNamed("b");
    ScriptVariable* x = globalNamed("x");
    for (int32_t left : kInts) {
      for (int32_t right : kInts) {
        for (float f : kFloats) {
          a->intValue = left;
          b->intValue = right;
          x->floatValue = f;
          value->arguments[0].intValue = right;
          value->locals[0].intValue = left;
          const int32_t expected = value->evalInt(s.textC, 0, static_cast<int>(strlen(s.textC)));
          EXPECT_EQ(returnPlanValue(s.returnPlan), expected)
              << form << " a=" << left << " b=" << right << " x=" << f;
        }
      }
    }
  }
}

TEST(ReturnPlans, OtherFormsKeepTheirCodeString) {
  const char* kForms[] = {"a+b+1", "(a)", "f(a)", "a*(b)", "1.5", "sqrt(a)", "KEY"};
  for (const char* form : kForms) EXPECT_FALSE(returnOf(form).returnPlan.ready) << form;
}

TEST(ReturnPlans, CallsReturnTheirValue) {
  // A planned return reads the parameters bound by each call.
  ASSERT_TRUE(compileScript("int t;\nint add(int x, int y)\n{\n  return x + y;\n}\n"
                            "void LOOP()\n{\n  int i;\n  for (i = 0; i < 1000; i++)\n  {\n"
                            "    t = add(t, i);\n  }\n}\n"));
  runLoop();
  EXPECT_EQ(globalNamed("t")->intValue, 499500);
}

}  // namespace
}  // namespace kro
