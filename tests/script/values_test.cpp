// Vector and matrix values, struct methods, stores, string buffers and the
// memory intrinsics, with the limits that keep scripts inside their storage.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "tests/script/script_fixture.h"

namespace kro {
namespace {

const float* floatsOf(const char* name) { return globalNamed(name)->floats; }

void runScript(const std::string& text) {
  ASSERT_TRUE(compileScript(text)) << text;
  runLoop();
}

TEST(VectorValues, Products) {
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

TEST(VectorValues, MatricesAndMethods) {
  runScript(
      "matrix m;\nmatrix r;\nmatrix copy;\nvector v = {1, 2, 3};\nvector vm;\nvector mv;\n"
      "vector i;\nfloat f = 5;\nvoid LOOP()\n{\n  m.Translation(10, 20, 30);\n  vm = v * m;\n"
      "  mv = m * v;\n  r.Rotation(0, 0, 0);\n  copy = m;\n  i.Init(sin(0.5), 2, 3);\n  f = v;\n}\n");
  const float* vm = floatsOf("vm");
  EXPECT_FLOAT_EQ(vm[0], 11.0f);
  EXPECT_FLOAT_EQ(vm[1], 22.0f);
  EXPECT_FLOAT_EQ(vm[2], 33.0f);
  EXPECT_FLOAT_EQ(floatsOf("mv")[2], 3.0f);
  const float* m = floatsOf("m");
  const float* r = floatsOf("r");
  const float* copy = floatsOf("copy");
  for (int k = 0; k < 16; ++k) {
    EXPECT_FLOAT_EQ(r[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
    EXPECT_FLOAT_EQ(copy[k], m[k]) << k;  // all 16 members of a matrix value
  }
  EXPECT_FLOAT_EQ(m[12], 10.0f);
  EXPECT_FLOAT_EQ(m[14], 30.0f);
  EXPECT_FLOAT_EQ(floatsOf("i")[0], sinf(0.5f));
  EXPECT_FLOAT_EQ(floatsOf("i")[2], 3.0f);
  EXPECT_FLOAT_EQ(globalNamed("f")->floatValue, 5.0f);  // a vector does not fit a float
}

TEST(VectorValues, StructParametersAreReferences) {
  runScript(
      "vector v = {1, 2, 3};\nfloat got;\nint gi;\nint touch(vector p)\n{\n  p.x = 9;\n"
      "  got = p.y;\n  gi = p.z;\n  return 0;\n}\nvoid LOOP()\n{\n  touch(v);\n}\n");
  EXPECT_FLOAT_EQ(floatsOf("v")[0], 9.0f);
  EXPECT_FLOAT_EQ(globalNamed("got")->floatValue, 2.0f);
  EXPECT_EQ(globalNamed("gi")->intValue, 3);
}

TEST(StringBuffers, AllocationAndIntrinsics) {
  runScript(
      "char* s;\nchar* t;\nchar* u;\nint first;\nint copied;\nvoid LOOP()\n{\n  s = 64;\n  s = 32;\n"
      "  memset(s, 321, 4);\n  first = s[3];\n  memcpy(t, s, 4);\n  u = 8;\n  memcpy(u, s, 4);\n"
      "  copied = u[2];\n  memset(u, 1, 100);\n  free(s);\n  free(s);\n  s = 0;\n}\n");
  EXPECT_EQ(globalNamed("first")->intValue, 65);
  EXPECT_EQ(globalNamed("t")->text, nullptr);
  EXPECT_EQ(globalNamed("copied")->intValue, 65);
  EXPECT_EQ(globalNamed("u")->text[5], 0);  // a count beyond the buffer writes nothing
  EXPECT_EQ(globalNamed("s")->text, nullptr);
}

TEST(Loops, FullStacksSkipTheLoop) {
  std::string body;
  for (int i = 0; i < 17; ++i) body += "  for (i" + std::to_string(i) + " = 0; i" + std::to_string(i) + " < 1; i" + std::to_string(i) + "++)\n  {\n";
  body += "  deepest = deepest + 1;\n";
  for (int i = 0; i < 17; ++i) body += "  }\n";
  std::string locals;
  for (int i = 0; i < 17; ++i) locals += "  int i" + std::to_string(i) + ";\n";
  runScript("int deepest;\nvoid LOOP()\n{\n" + locals + body + "}\n");
  EXPECT_EQ(globalNamed("deepest")->intValue, 0);
}

}  // namespace
}  // namespace kro
