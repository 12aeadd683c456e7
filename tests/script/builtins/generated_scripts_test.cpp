// Scripts generated from the language's grammar, from a fixed seed: globals and
// locals of every kind, arrays, functions calling each other, loops, switches,
// expressions over the int and float limits, and calls of the built-ins that
// take counts, indices and sizes with such arguments. Each script compiles to
// success or a clean failure, runs under the step budget in both statement
// walks, and gives the same result when compiled and run a second time; the
// scripts that keep to the rules the two walks share leave the same state in
// both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/builtins/host_variables.h"
#include "tests/script/script_fixture.h"

namespace kro {
namespace {

constexpr int kScripts = 160;
constexpr int64_t kStepsPerScript = 2000;

const char* const kIntLimits[] = {"0",         "-1",        "2147483647", "-2147483648",
                                  "536870912", "1",         "2",          "3",
                                  "-7",        "0-2147483648"};
const char* const kFloatLimits[] = {"1e39", "-1e39", "nan", "0.5", "-0.0", "3.5", "1e-39"};
const char* const kHostNames[] = {"REC_DEPTH", "ALPHABETA_DEPTH", "ALPHABETA_COLOR",
                                  "ALPHABETA_NUMBER", "TIME_DT", "READ", "WRITE"};
const char* const kMath[] = {"sin", "cos", "sqrt", "abs", "acos", "asin"};
const char* const kCompare[] = {"==", "!=", "<", ">", "<=", ">="};
const char* const kArithmetic[] = {"+", "-", "*", "/", "%"};

enum Kind { kInt, kFloat, kIntArray, kFloatArray, kText, kVector, kMatrix, kStruct, kKinds };

struct Variable {
  std::string name;
  Kind kind;
};

struct Function {
  std::string name;
  int parameters;
};

// Script texts from a seeded generator (a plain linear congruential sequence,
// so the scripts are the same on every library).
class ScriptGenerator {
 public:
  // shared: only what the tree walk and the code-string walk compute by the
  // same rules: small whole numbers added and subtracted, int and float
  // variables, arrays and strings, no calls inside expressions (the walks
  // evaluate the two sides of an operator in different orders), no struct
  // values, math functions, host variables or limits, and no array whose size
  // is refused (its name stays unknown, which each walk reads its own way).
  explicit ScriptGenerator(uint64_t seed, bool shared = false) : state_(seed), shared_(shared) {}

  // A place to cut a text of that size.
  size_t cut(size_t size) { return size > 0 ? next() % size : 0; }

  std::string script() {
    text_.clear();
    globals_.clear();
    functions_.clear();
    structDefined_ = chance(60);
    if (structDefined_) structDefinition();
    const int globalCount = 2 + below(6);
    for (int i = 0; i < globalCount; ++i) declare(&globals_, "g" + std::to_string(i), "");
    const int functionCount = 1 + below(4);
    for (int i = 0; i < functionCount; ++i) {
      functions_.push_back({"fn" + std::to_string(i), below(3)});
    }
    for (current_ = 0; current_ < functionCount; ++current_) function(functions_[current_]);
    if (chance(50)) entry("OPEN");
    entry("LOOP");
    return text_;
  }

 private:
  uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }

  std::string intLiteral() {
    return chance(70) && !shared_ ? pick(kIntLimits) : std::to_string(below(5));
  }
  std::string literal() { return chance(70) || shared_ ? intLiteral() : pick(kFloatLimits); }
  // Array sizes: mostly small, sometimes at the limits.
  int arraySize() { return chance(85) || shared_ ? 1 + below(4) : 0; }
  std::string arraySizeText(int size) {
    if (size > 0) return std::to_string(size);
    return pick(kIntLimits);
  }

  // A struct type sd with an int, a float array and an int array field; the
  // array sizes are now and then at the limits.
  void structDefinition() {
    text_ += "struct sd\n{\nint a;\nfloat b[" + arraySizeText(arraySize()) + "];\nint c[" +
             arraySizeText(arraySize()) + "];\n}\n";
  }

  void declare(std::vector<Variable>* table, const std::string& name, const char* indent) {
    Kind kind = static_cast<Kind>(below(kKinds));
    if ((kind == kStruct && !structDefined_) || (shared_ && kind >= kVector)) kind = kInt;
    text_ += indent;
    switch (kind) {
      case kInt:
      case kFloat:
        text_ += kind == kInt ? "int " : "float ";
        text_ += name;
        if (chance(50)) text_ += " = " + (kind == kInt ? intLiteral() : literal());
        break;
      case kIntArray:
      case kFloatArray: {
        const int size = arraySize();
        text_ += (kind == kIntArray ? "int " : "float ") + name + "[" + arraySizeText(size) + "]";
        if (size > 0 && chance(60)) {
          // Now and then one item too many or too few.
          const int items = chance(85) ? size : size + below(3) - 1;
          text_ += " = {";
          for (int i = 0; i < items; ++i) {
            if (i > 0) text_ += ", ";
            text_ += kind == kIntArray ? intLiteral() : literal();
          }
          text_ += "}";
        }
        break;
      }
      case kText:
        text_ += "char* " + name;
        if (chance(70)) text_ += " = \"" + std::string(below(4), 'q') + "\"";
        break;
      case kVector:
        text_ += "vector " + name;
        if (chance(50)) text_ += " = {" + literal() + ", " + literal() + ", " + literal() + "}";
        break;
      case kMatrix: text_ += "matrix " + name; break;
      case kStruct:
        text_ += "struct sd " + name;
        if (chance(50)) text_ += "[" + arraySizeText(arraySize()) + "]";
        break;
      case kKinds: break;
    }
    text_ += ";\n";
    table->push_back({name, kind});
  }

  const Variable* anyVariable() {
    const size_t all = globals_.size() + locals_.size();
    if (all == 0) return nullptr;
    const size_t i = static_cast<size_t>(below(static_cast<int>(all)));
    return i < globals_.size() ? &globals_[i] : &locals_[i - globals_.size()];
  }

  std::string variableName() {
    const Variable* v = anyVariable();
    return v != nullptr ? v->name : "g0";
  }

  const Variable* variableOf(Kind kind) {
    for (int tries = 0; tries < 8; ++tries) {
      const Variable* v = anyVariable();
      if (v != nullptr && v->kind == kind) return v;
    }
    return nullptr;
  }

  // An element of an array variable, a member of a struct, or a scalar
  // variable.
  std::string place(int depth) {
    static const char* const kVectorMembers[] = {"x", "y", "z"};
    static const char* const kMatrixMembers[] = {"a11", "a14", "a23", "a41", "a44"};
    if (chance(8) && !shared_) {
      return std::string(pick(kHostNames)) + (chance(30) ? "[" + index(depth) + "]" : "");
    }
    const Variable* v = anyVariable();
    if (v == nullptr) return "g0";
    switch (v->kind) {
      case kIntArray:
      case kFloatArray:
      case kText: return chance(70) ? v->name + "[" + index(depth) + "]" : v->name;
      case kVector: return v->name + "." + pick(kVectorMembers);
      case kMatrix: return v->name + "." + pick(kMatrixMembers);
      case kStruct: {
        const std::string element = chance(50) ? v->name + "[" + index(depth) + "]" : v->name;
        switch (below(3)) {
          case 0: return element + ".a";
          case 1: return element + ".b[" + index(depth) + "]";
          default: return element + ".c[" + index(depth) + "]";
        }
      }
      default: return v->name;
    }
  }

  // Whole-struct values: vector sums, differences, products, cross and dot
  // products, methods of vectors and matrices.
  std::string structStatement(int depth) {
    const Variable* target = variableOf(chance(80) ? kVector : kMatrix);
    if (target == nullptr) return place(depth) + " = " + expression(depth) + ";";
    if (chance(40)) {
      static const char* const kMethods[] = {"Id()", "Zero()", "Init(", "Rotation(",
                                             "Translation(", "Scaling("};
      const std::string method = pick(kMethods);
      if (method.back() != '(') return target->name + "." + method + ";";
      return target->name + "." + method + expression(depth + 1) + ", " + expression(depth + 1) +
             ", " + expression(depth + 1) + ");";
    }
    static const char* const kOperators[] = {" + ", " - ", " * ", " ^ ", " | "};
    auto operand = [this, depth]() {
      const Variable* v = variableOf(chance(60) ? kVector : kMatrix);
      return v != nullptr ? v->name : expression(depth + 1);
    };
    std::string text = target->name + " = " + operand();
    const int terms = below(3);
    for (int i = 0; i < terms; ++i) text += pick(kOperators) + operand();
    return text + ";";
  }

  // memset, memcpy and free on character strings, counts at the limits.
  std::string memoryIntrinsic(int depth) {
    const Variable* a = variableOf(kText);
    const Variable* b = variableOf(kText);
    const std::string first = a != nullptr ? a->name : variableName();
    const std::string second = b != nullptr ? b->name : variableName();
    switch (below(3)) {
      case 0:
        return "memset(" + first + ", " + expression(depth + 1) + ", " + countArgument(depth) +
               ");";
      case 1: return "memcpy(" + first + ", " + second + ", " + countArgument(depth) + ");";
      default: return "free(" + first + ");";
    }
  }

  std::string index(int depth) {
    if (chance(60)) return std::to_string(below(5));
    // An index holding parentheses is cut at its first ')', differently in
    // the tree and in the code string.
    if (shared_) return variableName();
    return expression(depth + 1);
  }

  // A function to call: mostly one defined after the current one (the entry
  // functions come last), now and then any, so recursion stays rare.
  const Function& callee() {
    const int count = static_cast<int>(functions_.size());
    const int first = current_ + 1 < count && chance(90) ? current_ + 1 : 0;
    return functions_[first + below(count - first)];
  }

  std::string call(const Function& f, int depth) {
    // Now and then one argument too many or too few.
    const int count = chance(90) ? f.parameters : f.parameters + below(3) - 1;
    std::string text = f.name + "(";
    for (int i = 0; i < count; ++i) {
      text += i > 0 ? ", " : "";
      const bool quoted = chance(15) && !shared_;
      text += quoted ? "\"" + std::string(below(3), 'q') + "\"" : expression(depth + 1);
    }
    return text + ")";
  }

  std::string expression(int depth) {
    if (depth >= 3 || chance(35)) {
      switch (below(4)) {
        case 0: return literal();
        case 1: return place(depth);
        case 2: return chance(50) && !shared_ ? pick(kHostNames) : variableName();
        default: return std::to_string(below(10));
      }
    }
    if (shared_) {
      switch (below(3)) {
        // A tree drops one pair of parentheses around a group, the code
        // strings every pair: groups hold a sum, never a group alone.
        case 0: return "(" + expression(depth + 1) + "+" + expression(depth + 1) + ")";
        // No expression begins with '-', so no "--" forms: the parser takes a
        // statement holding one for a decrement.
        case 1: return "(-" + (chance(50) ? variableName() : std::to_string(below(5))) + ")";
        default: return expression(depth + 1) + (chance(50) ? "+" : "-") + expression(depth + 1);
      }
    }
    switch (below(6)) {
      case 0: return "(" + expression(depth + 1) + ")";
      case 1: return "-" + expression(depth + 1);
      case 2: return std::string(pick(kMath)) + "(" + expression(depth + 1) + ")";
      case 3: return call(callee(), depth);
      case 4: return builtinValue(depth);
      default:
        return expression(depth + 1) + pick(kArithmetic) + expression(depth + 1);
    }
  }

  // What the shared scripts store: values grow by small steps only, so they
  // stay whole numbers that int and float hold alike (a doubling in a loop or
  // a recursion would reach the limits, where the walks differ).
  std::string storedValue() {
    const std::string step = std::to_string(below(5));
    return chance(50) ? step : variableName() + "+" + step;
  }

  std::string condition(int depth) {
    std::string text = expression(depth) + " " + pick(kCompare) + " " + expression(depth);
    if (chance(20)) {
      text = "(" + text + ") " + (chance(50) ? "&&" : "||") + " (" + expression(depth) + " " +
             pick(kCompare) + " " + expression(depth) + ")";
    }
    return text;
  }

  // A count, index or size argument: the limits, small numbers, expressions.
  std::string countArgument(int depth) {
    switch (below(4)) {
      case 0:
      case 1: return shared_ ? std::to_string(below(6)) : pick(kIntLimits);
      case 2: return std::to_string(below(6));
      default: return expression(depth + 1);
    }
  }

  std::string quotedName() {
    if (chance(15)) return "\"nosuch\"";
    if (chance(50) && !functions_.empty()) {
      return "\"" + functions_[below(static_cast<int>(functions_.size()))].name + "\"";
    }
    return "\"" + variableName() + "\"";
  }

  // A variable reference: a getPtr answer, a local or global number, a limit.
  std::string reference(int depth) {
    switch (below(4)) {
      case 0:
      case 1: return "getPtr(" + quotedName() + ")";
      case 2: return std::to_string(32768 + below(8));
      default: return countArgument(depth);
    }
  }

  std::string arguments(int count, int depth, bool references) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ", ";
      text += references && (i == 0 || i == 2) ? reference(depth) : countArgument(depth);
    }
    return text;
  }

  std::string builtinValue(int depth) {
    switch (below(5)) {
      case 0: return "getPtr(" + quotedName() + ")";
      case 1: return "getVariableIndex(" + quotedName() + ")";
      case 2: return "getVariableGlobaleIndex(" + quotedName() + ")";
      case 3: return "mod(" + countArgument(depth) + ", " + countArgument(depth) + ")";
      default: return "callAlphaBeta(" + countArgument(depth) + ", " + countArgument(depth) + ")";
    }
  }

  std::string builtinCall(int depth) {
    static const char* const kFill[] = {"setMemi", "setMemf", "setgMemi", "setgMemf"};
    static const char* const kCopy[] = {"copyMemi", "copyMemf", "copygMemi", "copygMemf"};
    switch (below(12)) {
      case 0: return std::string(pick(kFill)) + "(" + arguments(4, depth, false) + ")";
      case 1: return std::string(pick(kCopy)) + "(" + arguments(5, depth, false) + ")";
      case 2:
        return std::string(chance(50) ? "setMemoryi(" : "setMemoryf(") +
               arguments(4, depth, true) + ")";
      case 3: return "copyMemory(" + arguments(5, depth, true) + ")";
      case 4:
        return std::string(chance(50) ? "fileRead(" : "fileWrite(") + countArgument(depth) + ", " +
               arguments(3, depth, true) + ")";
      case 5: return "fileClose(" + countArgument(depth) + ")";
      case 6: return "registerRecursive(" + quotedName() + ", " + quotedName() + ")";
      case 7: return "callRecursiveFunction()";
      case 8: {
        std::string text = "registerAlphaBeta(";
        for (int i = 0; i < 5; ++i) text += (i > 0 ? ", " : "") + quotedName();
        return text + ")";
      }
      case 9: return chance(50) ? "logi(" + countArgument(depth) + ")" : "log(\"x\")";
      case 10: return "logi8(" + arguments(8, depth, false) + ")";
      default: return builtinValue(depth);
    }
  }

  void line(int indent, const std::string& text) {
    text_ += std::string(static_cast<size_t>(indent) * 2, ' ') + text + "\n";
  }

  void block(int indent, int depth) {
    line(indent, "{");
    const int count = 1 + below(3);
    for (int i = 0; i < count; ++i) statement(indent + 1, depth + 1);
    line(indent, "}");
  }

  // A loop bound: mostly a few turns, sometimes a limit the budget must stop.
  std::string loopBound() {
    return chance(85) || shared_ ? std::to_string(below(4)) : pick(kIntLimits);
  }

  void statement(int indent, int depth) {
    const int kind = depth >= 3 ? below(3) : below(11);
    switch (kind) {
      case 0: {
        static const char* const kOperators[] = {" = ", " += ", " -= "};
        const std::string target = place(depth);
        if (chance(15)) {
          line(indent, target + (chance(50) ? "++;" : "--;"));
        } else {
          const std::string value = shared_ ? storedValue() : expression(depth);
          line(indent, target + pick(kOperators) + value + ";");
        }
        return;
      }
      case 1: line(indent, builtinCall(depth) + ";"); return;
      case 2:
        line(indent, call(callee(), depth) + ";");
        return;
      case 3:
      case 4:
        line(indent, "if (" + condition(depth) + ")");
        block(indent, depth);
        if (chance(40)) {
          line(indent, "else");
          block(indent, depth);
        }
        return;
      case 5: {
        const std::string k = "k" + std::to_string(depth);
        line(indent, "for (" + k + " = 0; " + k + " < " + loopBound() + "; " + k + "++)");
        block(indent, depth);
        return;
      }
      case 6: {
        const std::string w = "w" + std::to_string(depth);
        line(indent, w + " = 0;");
        line(indent, "while (" + w + " < " + loopBound() + ")");
        line(indent, "{");
        line(indent + 1, w + "++;");
        statement(indent + 1, depth + 1);
        line(indent, "}");
        return;
      }
      case 7: {
        line(indent, "switch (" + expression(depth) + ")");
        line(indent, "{");
        const int cases = 1 + below(3);
        for (int i = 0; i < cases; ++i) {
          line(indent + 1, "case " + intLiteral() + ":");
          statement(indent + 2, depth + 1);
          if (chance(70)) line(indent + 2, "break;");
        }
        line(indent, "}");
        return;
      }
      case 8:
        line(indent, shared_ ? place(depth) + " = " + storedValue() + ";" : structStatement(depth));
        return;
      case 9: line(indent, memoryIntrinsic(depth)); return;
      default:
        // An early return now and then; every body ends with one.
        if (depth > 0 && chance(15)) {
          line(indent, "return " + expression(depth) + ";");
        } else {
          line(indent, builtinCall(depth) + ";");
        }
        return;
    }
  }

  void body(int statements) {
    locals_.clear();
    text_ += "{\n";
    // Loop counters for each nesting depth, then the function's own locals.
    for (const char* counter : {"k0", "k1", "k2", "w0", "w1", "w2"}) {
      text_ += std::string("  int ") + counter + ";\n";
    }
    const int localCount = below(4);
    for (int i = 0; i < localCount; ++i) declare(&locals_, "l" + std::to_string(i), "  ");
    for (int i = 0; i < statements; ++i) statement(1, 0);
    text_ += "  return " + expression(0) + ";\n}\n";
  }

  void function(const Function& f) {
    static const char* const kReturns[] = {"int ", "float ", "void "};
    static const char* const kTypes[] = {"int ", "float ", "char* ", "vector "};
    std::string header = std::string(pick(kReturns)) + f.name + "(";
    for (int i = 0; i < f.parameters; ++i) {
      header += std::string(i > 0 ? ", " : "") + (shared_ ? kTypes[below(2)] : pick(kTypes)) + "p" +
                std::to_string(i);
    }
    text_ += header + ")\n";
    body(1 + below(5));
  }

  void entry(const char* name) {
    text_ += std::string("void ") + name + "()\n";
    body(2 + below(6));
  }

  uint64_t state_;
  bool shared_;
  bool structDefined_ = false;
  int current_ = 0;  // the function being generated; the entries come after all
  std::string text_;
  std::vector<Variable> globals_;
  std::vector<Variable> locals_;
  std::vector<Function> functions_;
};

// Everything a run leaves behind that a script can see: the compile result,
// the entry results, the globals and the host variables.
// trees chooses the statement walk the script is compiled and run with.
std::string compileAndRun(const std::string& script, const int32_t (&hostInts)[kHostRowCount],
                          float timeDt, bool trees, bool* linked) {
  memcpy(scriptHostInts, hostInts, sizeof(hostInts));
  scriptTimeDt = timeDt;
  setScriptStepBudget(kStepsPerScript);
  useExpressionTrees = trees;
  *linked = compileScript(script) && scriptEngine.loopFunction != nullptr;
  std::string outcome(1, *linked ? 'L' : 'F');
  auto add = [&outcome](const void* data, size_t size) {
    if (data != nullptr) outcome.append(static_cast<const char*>(data), size);
  };
  if (*linked) {
    if (scriptEngine.openFunction != nullptr) {
      const int32_t value = scriptEngine.openFunction->invoke(nullptr, nullptr);
      add(&value, sizeof(value));
    }
    for (int frame = 0; frame < 3; ++frame) {
      const int32_t value = runLoop();
      add(&value, sizeof(value));
    }
    for (int i = 0; i < scriptEngine.globalCount; ++i) {
      const ScriptVariable& v = scriptEngine.globals[i];
      add(&v.type, sizeof(v.type));
      add(&v.intValue, sizeof(v.intValue));
      add(&v.floatValue, sizeof(v.floatValue));
      if (v.text != nullptr) add(v.text, static_cast<size_t>(v.textSize));
      if (v.ints != nullptr) add(v.ints, static_cast<size_t>(v.byteSize));
    }
    add(scriptHostInts, sizeof(scriptHostInts));
    add(&scriptTimeDt, sizeof(scriptTimeDt));
  }
  scriptEngine.clear();
  clearScriptStepBudget();
  useExpressionTrees = true;
  return outcome;
}

// Generates kScripts scripts, every fourth cut short (the parser's failures
// must be clean too), and hands each to check with the host state of the
// start; returns how many linked.
template <typename Check>
int forEachScript(bool shared, Check check) {
  int32_t hostInts[kHostRowCount];
  memcpy(hostInts, scriptHostInts, sizeof(hostInts));
  const float timeDt = scriptTimeDt;
  ScriptGenerator generator(20261214, shared);
  int linkedCount = 0;
  for (int n = 0; n < kScripts; ++n) {
    std::string script = generator.script();
    if (n % 4 == 3) script.resize(generator.cut(script.size()));
    if (check(n, script, hostInts, timeDt)) ++linkedCount;
  }
  memcpy(scriptHostInts, hostInts, sizeof(hostInts));
  scriptTimeDt = timeDt;
  return linkedCount;
}

TEST(GeneratedScripts, CompileCleanlyAndRunTheSameTwice) {
  const int linkedCount = forEachScript(false, [](int n, const std::string& script,
                                                  const int32_t (&hostInts)[kHostRowCount],
                                                  float timeDt) {
    bool linkedByWalk[2] = {};
    for (const bool trees : {true, false}) {
      bool linked = false;
      bool again = false;
      const std::string first = compileAndRun(script, hostInts, timeDt, trees, &linked);
      const std::string second = compileAndRun(script, hostInts, timeDt, trees, &again);
      EXPECT_EQ(linked, again) << "script " << n << ":\n" << script;
      EXPECT_TRUE(first == second) << "script " << n << (trees ? " (trees)" : " (code strings)")
                                   << " ran differently the second time:\n" << script;
      linkedByWalk[trees ? 0 : 1] = linked;
    }
    EXPECT_EQ(linkedByWalk[0], linkedByWalk[1]) << "script " << n << ":\n" << script;
    return linkedByWalk[0];
  });
  // The generator must reach the interpreter, not only the parser's refusals.
  EXPECT_GT(linkedCount, kScripts / 2);
}

// Scripts that keep to the rules both walks share leave the same state, byte
// for byte, whichever walk runs them.
TEST(GeneratedScripts, BothWalksLeaveTheSameState) {
  const int linkedCount = forEachScript(true, [](int n, const std::string& script,
                                                 const int32_t (&hostInts)[kHostRowCount],
                                                 float timeDt) {
    bool linked = false;
    bool codeLinked = false;
    const std::string trees = compileAndRun(script, hostInts, timeDt, true, &linked);
    const std::string code = compileAndRun(script, hostInts, timeDt, false, &codeLinked);
    EXPECT_EQ(linked, codeLinked) << "script " << n << ":\n" << script;
    EXPECT_TRUE(trees == code) << "script " << n << " left another state without trees:\n"
                               << script;
    return linked;
  });
  EXPECT_GT(linkedCount, kScripts / 2);
}

}  // namespace
}  // namespace kro
