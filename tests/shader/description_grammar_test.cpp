// Shader descriptions generated from the language's grammar: sections,
// declarations with arrays, [MACROS] functions with parameters and locals,
// nested expressions, if/else blocks, indices at the limits of 32 bits and
// render states. A fixed number of descriptions from a fixed seed goes
// through the translator in every output mode; the sanitizers catch faults,
// the checks below what each translation must keep.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "shader_test_support.h"

namespace kro {
namespace {

// xorshift64*: the same descriptions on every platform and standard library.
class Random {
 public:
  // The seed must not be zero: shifts and exclusive-ors keep a zero state at zero, and each draw
  // would then return 0.
  explicit Random(uint64_t seed) : state(seed) {}
  // Returns a value from 0 to n - 1, taken from the upper 32 bits of the product. n must not be
  // zero, as it is the divisor.
  uint32_t below(uint32_t n) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<uint32_t>((state * 0x2545F4914F6CDD1DULL) >> 32) % n;
  }
  // True for draws below percent, so chance(30) holds for 0 to 29. It consumes one draw whatever
  // the outcome.
  bool chance(uint32_t percent) { return below(100) < percent; }
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }
  // The vector must not be empty, or below would divide by zero. Callers either test for that or
  // use a pool that defines() has filled.
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(static_cast<uint32_t>(items.size()))];
  }

 private:
  uint64_t state;
};

// Values around the edges of 32-bit arithmetic: 536870912 is 2^29, which times the four registers
// of a matrix gives 2^31, one more than a signed int holds, and 4294967296 is 2^32, which
// truncates to 0.
const char* const kLimits[] = {"0", "1", "2", "9", "10", "2147483647", "536870912", "4294967296",
                               "99999999999", "2147483648", "000000000000000000000001"};
// 1e39 lies beyond the largest float, about 3.4e38, and -2147483648 is the lowest signed 32-bit
// integer.
const char* const kFloats[] = {"0", "-1", "0.5", "2147483647", "-2147483648", "536870912", "1e39", "nan"};
const char* const kInputs[] = {"iPos", "iNorm", "iTexture0", "iWeights", "iWIndices.x", "iDiffuse", "iPos2"};
const char* const kSwizzles[] = {"", "", "", ".x", ".xyz", ".w", ".yzxw"};
const char* const kAliases[] = {"SCALAR_ZERO", "SCALAR_ONE", "SCALAR_HALF", "SCALAR_PI", "SCALAR_1DIV3"};
const char* const kOneArgument[] = {"normalise", "norme", "rsq", "inv", "rcp", "lit", "log2", "exp2",
                                    "abs", "floor", "sin", "cos", "tan", "asin", "acos", "atan"};
const char* const kTwoArguments[] = {"max", "min", "sge", "slt", "tgt", "plane", "equation"};
const char* const kVertexOutputs[] = {"oPos", "oDiffuse", "oSpecular", "oTexture0", "oTexture1", "oPos.xyz"};
const char* const kVertexSections[] = {"[POSITION]", "[DIFFUSE]", "[SPECULAR]", "[MAPPING0]", "[MAPPING1]"};
// States a section may contain without failing. The hexadecimal ALPHAREF values belong here, while
// a decimal one stands among the bad states.
const char* const kStates[] = {"CULL NONE",         "CULL CW",           "BLEND TRUE",       "SRCBLEND SRCALPHA",
                               "DSTBLEND ONE",      "ZBUFFERWRITE FALSE", "COLOROP[0] MODULATE", "ZBIAS OFFSET_7",
                               "RENDERTARGET BOTH", "STENCIL INCREMENT", "ZFUNC LEQUAL",     "ALPHAREF 0x80",
                               "ALPHAREF 0X7FFFFFFF"};
// Each makes the section, and so the translation, fail.
const char* const kBadStates[] = {"CULL SIDEWAYS", "Texture[0] missing", "Texture[2147483647] Tex",
                                  "ALPHAREF 2147483647"};

// One generated description and what its translation must return.
struct Generated {
  std::string text;
  // Turns false as soon as one pass receives a bad state; the test expects translate to return
  // exactly this value.
  bool statesValid = true;
};

// Writes a description by random recursive descent. The name pools record what has been declared
// so far, so later parts can refer to it, which is why declarations come first, then functions,
// then techniques. The generator is not reseeded between descriptions: an added or removed draw
// changes everything generated after it.
class DescriptionGrammar {
 public:
  explicit DescriptionGrammar(uint64_t seed) : random(seed) {}

  Generated description() {
    // The text and the pools start afresh, so names of the previous description cannot leak into
    // this one. The locals are cleared where functions and passes begin or end.
    out = Generated{};
    vectors.clear();
    matrices.clear();
    arrays.clear();
    matrixArrays.clear();
    functions.clear();
    std::string& t = out.text;
    t += "[VERTEXFORMAT] XYZ NORMAL TEX0";
    if (random.chance(30)) t += " BLEND";
    if (random.chance(10)) t += " MORPH";
    t += "\n";
    defines();
    if (random.chance(70)) macros();
    const uint32_t techniques = 1 + random.below(2);
    for (uint32_t k = 0; k < techniques; ++k) technique();
    if (random.chance(50)) t += "[END]\n";
    return out;
  }

 private:
  void defines() {
    std::string& t = out.text;
    t += "[DEFINES]\n";
    t += "MATRIX W;\nVECTOR Light;\nTEXTURE Tex;\n";
    // W and Light are declared unconditionally, so matrix() and the last branch of operand() never
    // pick from an empty pool.
    matrices = {"W"};
    vectors = {"Light"};
    const uint32_t count = 1 + random.below(5);
    for (uint32_t i = 0; i < count; ++i) {
      // The names run from Ax to Ex. At least one declaration is made, so Ax exists in each
      // description and the pixel code can name it, whatever kind it turns out to be.
      const std::string name = std::string(1, static_cast<char>('A' + i)) + "x";
      switch (random.below(5)) {
        case 0: {
          // Arrays of sane and of limit lengths: the translator refuses the latter.
          const char* const length = random.chance(70) ? random.pick(kLimits) : "3";
          const bool matrix = random.chance(50);
          t += (matrix ? "MATRIX " : "VECTOR ") + name + "[" + length + "];\n";
          arrays.push_back(name);
          // A matrix array goes into both pools: its elements may serve as plain operands as well
          // as the right side of a matrix product.
          if (matrix) matrixArrays.push_back(name);
          break;
        }
        case 1:
          t += "MATRIX " + name + ";\n";
          matrices.push_back(name);
          break;
        case 2:
          t += "CONST " + name + " = " + random.pick(kFloats) + ", " + random.pick(kFloats) + ";\n";
          vectors.push_back(name);
          break;
        case 3:
          // Not added to a pool, so vertex expressions do not draw this name; pixel code can still
          // reach it when it happens to be Ax.
          t += "PSCONST " + name + "=" + random.pick(kFloats) + "," + random.pick(kFloats) + ",0,1;\n";
          break;
        default:
          t += "VECTOR " + name + ";\n";
          vectors.push_back(name);
          break;
      }
    }
  }

  void macros() {
    std::string& t = out.text;
    t += "[MACROS]\n";
    const uint32_t count = 1 + random.below(2);
    for (uint32_t f = 0; f < count; ++f) {
      const std::string name = f == 0 ? "twice" : "mixed";
      const uint32_t parameters = random.below(3);
      std::vector<std::string> names;
      t += name + "(";
      for (uint32_t p = 0; p < parameters; ++p) {
        names.push_back(std::string("p") + static_cast<char>('0' + p));
        t += (p > 0 ? ", " : "") + names.back();
      }
      t += ")\n{\n";
      // Inside the body the parameters count as locals, so expressions can read them.
      locals = names;
      const uint32_t statements = 1 + random.below(3);
      std::string last = "p0";
      for (uint32_t s = 0; s < statements; ++s) {
        last = std::string("loc") + static_cast<char>('a' + s);
        // The name joins the locals after its expression is written, so a function's local is not
        // read before it has a value. In code() it is the other way round.
        t += "  " + last + " = " + expression(2) + ";\n";
        locals.push_back(last);
      }
      // The body ends with the bare name of the last local, which is the function's result. There
      // is at least one statement, so the initial "p0" is never written here.
      t += "  " + last + "\n}\n";
      // Registered after the body is complete: mixed may call twice, but no function calls itself.
      functions.push_back({name, parameters});
      locals.clear();
    }
  }

  void technique() {
    std::string& t = out.text;
    t += "[TECHNIQUE]";
    if (random.chance(20)) t += " SHADERS";
    if (random.chance(20)) t += " DOT3";
    t += "\n";
    const uint32_t passes = 1 + random.below(2);
    for (uint32_t p = 0; p < passes; ++p) {
      t += "[PASS" + std::to_string(p) + "]\n";
      // Cleared per pass and not per section, so a section can read a variable that an earlier
      // section of the same pass assigned.
      locals.clear();
      const uint32_t sections = 1 + random.below(3);
      for (uint32_t s = 0; s < sections; ++s) {
        // Sections are drawn independently, so one pass may contain the same section twice.
        t += std::string(random.pick(kVertexSections)) + "\n";
        code();
      }
      if (random.chance(50)) pixelCode();
      renderStates();
    }
  }

  void code() {
    const uint32_t statements = 1 + random.below(4);
    for (uint32_t s = 0; s < statements; ++s) {
      // A block's closing brace joins the statement after it, so a block
      // never ends a section (the brace would take in the next header).
      if (random.chance(15) && !locals.empty()) {
        // The reference stays valid while the text is built, because operand() and expression()
        // read the locals without changing them.
        const std::string& v = random.pick(locals);
        out.text += "if(" + operand() + (random.chance(50) ? "<" : ">") + operand() + "){" + v + "=" +
                    expression(2) + ";}else{" + v + "=" + expression(2) + ";}\n";
      }
      std::string destination;
      if (random.chance(40)) {
        destination = random.pick(kVertexOutputs);
      } else {
        destination = std::string("v") + static_cast<char>('a' + random.below(4));
        // The name is stored before ".x" is added, so later uses can append a swizzle of their
        // own. It is also stored before the right side is drawn, so a variable may be read in its
        // own first assignment.
        locals.push_back(destination);
        if (random.chance(20)) destination += ".x";
      }
      out.text += destination + " = " + expression(3) + ";\n";
    }
  }

  void pixelCode() {
    std::string& t = out.text;
    t += "[SHADER]\n";
    // Out is assigned first, because the statements that follow read it. One time in five the
    // texture number is drawn from the limits.
    t += "Out = sample(" + std::string(random.chance(80) ? "0" : random.pick(kLimits)) + ",Tex0);\n";
    const uint32_t statements = random.below(3);
    for (uint32_t s = 0; s < statements; ++s) {
      static const char* const kPixel[] = {"mul(Out,Diffuse)", "mul_x2(Out,Tex1)", "dot_sat(Out,Specular)",
                                           "lerp(Out,Diffuse,Specular)", "dotbx2(Out,Diffuse)", "coord(Tex1)",
                                           "mul(Out,Ax)", "Out+Diffuse"};
      if (random.chance(15)) t += "phase;\n";
      t += std::string(random.chance(70) ? "Out" : "pix") + " = " + random.pick(kPixel) + ";\n";
    }
  }

  void renderStates() {
    std::string& t = out.text;
    // Valid in each pass, since defines() always declares Tex.
    t += "[RENDER_STATE]\nTexture[0] Tex\n";
    const uint32_t count = random.below(4);
    for (uint32_t s = 0; s < count; ++s) t += std::string(random.pick(kStates)) + "\n";
    if (random.chance(10)) {
      t += std::string(random.pick(kBadStates)) + "\n";
      out.statesValid = false;
    }
  }

  // A quarter of the indices are the bare address register. A tenth of the remainder add a limit
  // to it, and the rest are plain numbers from the limits.
  std::string index() {
    if (random.chance(25)) return "iWIndices.x";
    if (random.chance(10)) return std::string("iWIndices.x+") + random.pick(kLimits);
    return random.pick(kLimits);
  }

  std::string operand() {
    std::string text;
    if (random.chance(10)) text = "-";
    // When a pool is empty, its share of the draws falls through to a later branch: without
    // locals, kinds 3 and 4 go to the arrays, and without arrays as well they go to the aliases.
    // Inputs and aliases return early and get no swizzle; iWIndices.x already carries one.
    const uint32_t kind = random.below(10);
    if (kind < 3) {
      text += random.pick(kInputs);
      return text;
    }
    if (kind < 5 && !locals.empty()) {
      text += random.pick(locals);
    } else if (kind < 7 && !arrays.empty()) {
      text += random.pick(arrays) + "[" + index() + "]";
    } else if (kind < 8) {
      text += random.pick(kAliases);
      return text;
    } else if (kind < 9) {
      text += "r" + std::to_string(random.below(13));
    } else {
      text += random.pick(vectors);
    }
    return text + random.pick(kSwizzles);
  }

  // Matrix products take a matrix or an element of a matrix array.
  std::string matrix() {
    if (!matrixArrays.empty() && random.chance(50)) return random.pick(matrixArrays) + "[" + index() + "]";
    return random.pick(matrices);
  }

  // Each nested call passes a smaller depth, so the recursion ends; a depth of 3 gives at most
  // three levels of operators.
  std::string expression(int depth) {
    if (depth <= 0 || random.chance(25)) return operand();
    // Drawn before the case is known, so cases that do not use it, such as the two-argument
    // functions, still consume its random numbers.
    const std::string a = expression(depth - 1);
    switch (random.below(12)) {
      case 0: return a + " + " + expression(depth - 1);
      case 1: return a + " - " + expression(depth - 1);
      case 2: return a + " * " + expression(depth - 1);
      case 3: return a + " / " + expression(depth - 1);
      case 4: return a + " | " + expression(depth - 1);
      case 5: return a + " ^ " + expression(depth - 1);
      // A matrix product takes everything right of it as the matrix: bracketed.
      case 6: return "(" + a + (random.chance(50) ? " *4 " : " *3 ") + matrix() + ")";
      case 7: return "(" + a + ")";
      case 8: return std::string(random.pick(kOneArgument)) + "(" + a + ")";
      case 9: return std::string(random.pick(kTwoArguments)) + "(" + operand() + "," + operand() + ")";
      case 10:
        return std::string(random.chance(50) ? "interpolation" : "normal_interpolation") + "(" + operand() + "," +
               operand() + "," + operand() + "," + operand() + "," + matrix() + ")";
      default: {
        if (functions.empty()) return a;
        const Function& f = random.pick(functions);
        std::string call = f.name + "(";
        // Calls pass as many operands as the function declares; with none the result is "twice()".
        for (uint32_t p = 0; p < f.parameters; ++p) call += (p > 0 ? "," : "") + operand();
        return call + ")";
      }
    }
  }

  struct Function {
    std::string name;
    uint32_t parameters;
  };

  Random random;
  Generated out;
  std::vector<std::string> vectors;
  std::vector<std::string> matrices;
  std::vector<std::string> arrays;
  std::vector<std::string> matrixArrays;
  std::vector<std::string> locals;
  std::vector<Function> functions;
};

const uint32_t kModes[] = {0x13802, 0x10002, kTranslateArb, kTranslateCpu};

// Every pass's built text of one translation, joined.
std::string translateAll(const std::string& description, uint32_t flags, bool* result) {
  ShaderTranslator translator;
  translator.reset();
  *result = translator.translate(description.c_str(), flags);
  // The form feed after each pass, even an empty one, keeps pass boundaries in the joined text, so
  // text that moved from one pass to another would show up as a difference.
  std::string all;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    char* const text = translator.buildText(pass);
    all += text;
    all += '\f';
    // Each built text belongs to the caller and is released with free.
    free(text);
  }
  return all;
}

// The numbers n of every register reference <letter>n in text (an index in
// brackets right behind an ARB array name counts under that name).
std::vector<long long> registerNumbers(const std::string& text, char letter) {
  std::vector<long long> numbers;
  for (size_t at = text.find(letter); at != std::string::npos; at = text.find(letter, at + 1)) {
    // A letter counts when no identifier character precedes it: c12 is taken, but the c in oc1 is
    // not. The casts are needed because isalnum and isdigit are undefined for negative char
    // values.
    const bool starts = at == 0 || !(isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
    if (!starts || at + 1 >= text.size() || !isdigit(static_cast<unsigned char>(text[at + 1]))) continue;
    numbers.push_back(atoll(text.c_str() + at + 1));
  }
  return numbers;
}

// ARB arrays as declared ("PARAM P[8] = ..."), and the checks that every
// numbered reference P[k] in the program lies inside its array.
void expectArbReferencesInside(const std::string& text, const std::string& description) {
  std::map<std::string, long long> lengths;
  for (size_t at = text.find("PARAM "); at != std::string::npos; at = text.find("PARAM ", at + 1)) {
    const size_t open = text.find('[', at);
    const size_t lineEnd = text.find('\n', at);
    // Skips declarations without a bracket on their own line. This also covers a bracket not found
    // at all, since npos is larger than any real position.
    if (open > lineEnd) continue;
    // The name starts six characters on, right after "PARAM ": "PARAM P[8]" stores 8 under P.
    lengths[text.substr(at + 6, open - at - 6)] = atoll(text.c_str() + open + 1);
  }
  for (const auto& array : lengths) {
    const std::string reference = array.first + "[";
    for (size_t at = text.find(reference); at != std::string::npos; at = text.find(reference, at + 1)) {
      // A letter or digit in front means a longer name with the same ending. A space in front is
      // how the declaration itself looks, and its P[8] would fail the check, as 8 is not below 8.
      if (at > 0 && (isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == ' ')) continue;
      const char* const index = text.c_str() + at + reference.size();
      // An index that starts with something other than a digit, such as an address register, has
      // no fixed value to compare.
      if (!isdigit(static_cast<unsigned char>(*index))) continue;
      EXPECT_LT(atoll(index), array.second) << array.first << " in\n" << description;
    }
  }
}

TEST(DescriptionGrammar, GeneratedDescriptionsTranslateCleanlyAndAlike) {
  constexpr int kDescriptions = 100;
  DescriptionGrammar grammar(0x5EED0F5ADE5ULL);
  // Gives the first round something to translate in between as well.
  std::string previous = "[TECHNIQUE]\n[POSITION] oPos=iPos;\n";
  int withTechnique = 0;
  for (int n = 0; n < kDescriptions; ++n) {
    const Generated generated = grammar.description();
    const std::string& description = generated.text;
    for (uint32_t flags : kModes) {
      bool first = false;
      bool again = false;
      bool between = false;
      const std::string text = translateAll(description, flags, &first);
      // Another description in between: no state may carry over.
      translateAll(previous, flags, &between);
      const std::string repeat = translateAll(description, flags, &again);
      ASSERT_EQ(text, repeat) << "flags " << flags << " differ on repeat:\n" << description;
      // Bad states alone decide the result. Array lengths at the limits may be refused, but that
      // does not make translate return false.
      EXPECT_EQ(first, generated.statesValid) << description;
      if ((flags & kTranslateEffect) != 0) {
        // The form feed is the separator from translateAll, so this checks that the last pass's
        // text ends with a line break.
        ASSERT_EQ(text.substr(text.size() - 2), "\n\f") << description;
        // Counted per effect translation and not per description, which is how the count can
        // exceed the number of descriptions at the end.
        if (text.find("TECHNIQUE T0") != std::string::npos) ++withTechnique;
        // Constant registers come only from declarations (128 at most).
        for (long long c : registerNumbers(text, 'c')) ASSERT_LT(c, kMaxConstRegisters) << description;
      }
      if (flags == kTranslateArb) expectArbReferencesInside(text, description);
    }
    previous = description;
  }
  // Most descriptions have a technique any device takes.
  EXPECT_GT(withTechnique, kDescriptions);
}

}  // namespace
}  // namespace kro
