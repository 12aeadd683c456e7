// Runs the instruction sequences of floor and the trigonometric functions on a
// small vs.1.1 interpreter and compares their values with the C library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shader_test_support.h"

namespace kro {
namespace {

// Components start at zero, so a register that is read before it was written gives zeros.
struct Vector {
  float v[4] = {0, 0, 0, 0};
};

// Registers are kept by name in one map, constants and temporaries alike. A caller sets the inputs
// there, runs the lines and reads the result from the same map.
class Interpreter {
 public:
  explicit Interpreter(const ShaderTranslator& translator) {
    for (int r = 0; r < translator.nextConstRegister; ++r) {
      Vector& c = registers["c" + std::to_string(r)];
      // The stored floats are used, not the four decimals of the printed bindings.
      for (int i = 0; i < 4; ++i) c.v[i] = translator.vsConstFloats[r][i];
    }
  }

  void run(const std::string& lines) {
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) execute(line);
  }

  std::map<std::string, Vector> registers;

 private:
  // Any letter other than x, y and z counts as w.
  static int component(char c) { return c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : 3; }

  // Returns a copy with the sign and swizzle applied. A short swizzle repeats its last letter, so
  // r5.x reads x four times, and no swizzle reads all four components in order.
  Vector read(std::string operand) {
    bool negate = false;
    if (operand[0] == '-') {
      negate = true;
      operand = operand.substr(1);
    }
    const size_t dot = operand.find('.');
    const Vector& source = registers[operand.substr(0, dot)];
    std::string swizzle = dot == std::string::npos ? "xyzw" : operand.substr(dot + 1);
    while (swizzle.size() < 4) swizzle += swizzle.back();
    Vector out;
    for (int i = 0; i < 4; ++i) out.v[i] = (negate ? -1 : 1) * source.v[component(swizzle[i])];
    return out;
  }

  void execute(const std::string& line) {
    const size_t space = line.find(' ');
    const std::string op = line.substr(0, space);
    std::vector<std::string> operands;
    std::stringstream rest(line.substr(space + 1));
    std::string item;
    while (std::getline(rest, item, ',')) operands.push_back(item);
    std::vector<Vector> s;
    // The sources are copied before the destination is written, so a line such as mul
    // r0.y,r0.w,r0.y still reads the old r0.y.
    for (size_t i = 1; i < operands.size(); ++i) s.push_back(read(operands[i]));
    Vector r;
    for (int i = 0; i < 4; ++i) {
      const float a = s[0].v[i];
      const float b = s.size() > 1 ? s[1].v[i] : 0.0f;
      const float c = s.size() > 2 ? s[2].v[i] : 0.0f;
      if (op == "mov") r.v[i] = a;
      if (op == "add") r.v[i] = a + b;
      if (op == "mul") r.v[i] = a * b;
      if (op == "mad") r.v[i] = a * b + c;
      if (op == "sge") r.v[i] = a >= b ? 1.0f : 0.0f;
      if (op == "slt") r.v[i] = a < b ? 1.0f : 0.0f;
      if (op == "expp") r.v[i] = a - floorf(a);  // only the fraction (y) is read
    }
    const size_t dot = operands[0].find('.');
    Vector& dest = registers[operands[0].substr(0, dot)];
    const std::string mask = dot == std::string::npos ? "xyzw" : operands[0].substr(dot + 1);
    // The result is computed for all four components, but only those in the mask are stored; the
    // others keep their values.
    for (char c : mask) dest.v[component(c)] = r.v[component(c)];
  }
};

// The value of function(x) as the emitted code computes it, in r6.
float emulate(const char* function, float x) {
  CodeFixture fixture;
  const std::string statement = std::string("r6=") + function + "(r5)";
  const std::string lines = fixture.compile(statement.c_str());
  // Built after compiling, so that it copies the constants as the translator then holds them.
  Interpreter interpreter(fixture.translator);
  // All components get x, since floor reads each one separately.
  for (float& v : interpreter.registers["r5"].v) v = x;
  interpreter.run(lines);
  const Vector result = interpreter.registers["r6"];
  EXPECT_EQ(result.v[0], result.v[3]) << function;  // spread into every component
  return result.v[0];
}

TEST(TrigValues, SinAndCosOverSeveralTurns) {
  // The values lie on both sides of pi/2 and beyond a full turn, to reach the fold, the sign and
  // the wrapping. The first dropped term of the series is largest at pi/2, about 1.5708^7 / 5040 =
  // 0.0047, just within the tolerance.
  for (float x : {-7.0f, -3.1f, -1.6f, -1.5f, -0.5f, 0.0f, 0.4f, 1.58f, 2.5f, 3.1f, 9.0f}) {
    EXPECT_NEAR(emulate("sin", x), sinf(x), 0.005f) << x;
    EXPECT_NEAR(emulate("cos", x), cosf(x), 0.005f) << x;
  }
  // Zero must come back exactly: it is half a turn after the shift, and 0.5 times two pi minus pi
  // leaves nothing.
  EXPECT_EQ(emulate("sin", 0.0f), 0.0f);
}

TEST(TrigValues, SeriesNearZero) {
  // These series have few terms and drift away for larger arguments, so the values stay close to
  // zero.
  for (float x : {-0.4f, -0.1f, 0.0f, 0.2f, 0.45f}) {
    EXPECT_NEAR(emulate("tan", x), tanf(x), 0.002f) << x;
    EXPECT_NEAR(emulate("atan", x), atanf(x), 0.002f) << x;
    EXPECT_NEAR(emulate("asin", x), asinf(x), 0.002f) << x;
    EXPECT_NEAR(emulate("acos", x), acosf(x), 0.002f) << x;
  }
  // tan wraps its angle by whole turns first.
  EXPECT_NEAR(emulate("tan", 0.2f + 2.0f * 3.14159265f), tanf(0.2f), 0.002f);
}

TEST(TrigValues, FloorRoundsDown) {
  // Negative values show rounding down rather than towards zero: -2.5 has the fraction 0.5, which
  // gives -3.
  for (float x : {-2.5f, -1.0f, -0.25f, 0.0f, 0.75f, 3.0f, 41.9f}) {
    EXPECT_EQ(emulate("floor", x), floorf(x)) << x;
  }
}

}  // namespace
}  // namespace kro
