// Evaluation of code strings: return values, struct-method arguments,
// allocation sizes and intrinsic arguments are computed straight from the
// code text, splitting at operators by counting parentheses.
#include <cstring>

#include "script/code_index.h"
#include "script/code_operand.h"
#include "script/code_slices.h"
#include "script/interpreter.h"
#include "script/script_records.h"
#include "script/variable_access.h"

namespace kro {


// Reads a letter and a number character, then an optional ":(index)", an optional "~" with a
// member character and an optional second ":(index)". Index expressions are evaluated during
// parsing, so a call inside one runs here, before the operand is read.
CodeOperand parseCodeOperand(ScriptFunction* f, const char* text, int start, int length) {
  CodeOperand operand = {0, -1, false, 0, 0, 0};
  const int end = start + length;
  const int number = length >= 2 ? codeIndex(text[start + 1]) : -1;
  // The letter is still 0 here, which codeOperandSlot turns into the empty slot.
  if (number < 0) return operand;
  operand.letter = text[start];
  operand.number = number;
  int at = start + 2;
  if (at + 1 < end && text[at] == ':' && text[at + 1] == '(') {
    const int close = findCodeChar(text, at + 2, end - at - 2, ')');
    // Without a closing parenthesis the index runs to the end of the slice.
    const int stop = close >= 0 ? close : end;
    operand.indexed = true;
    // The 2 skips ":(". In "VA:(3)~B" at is 2 and stop is 5, so the index is the one character at
    // 4, and at moves on to 6, the "~".
    operand.index = f->evalInt(text, at + 2, stop - at - 2);
    at = stop + 1;
  }
  if (at < end && text[at] == '~') {
    // A "~" at the very end of the slice gives member -1.
    operand.member = at + 1 < end ? codeIndex(text[at + 1]) : -1;
    at += 2;
    if (at + 1 < end && text[at] == ':' && text[at + 1] == '(') {
      const int close = findCodeChar(text, at + 2, end - at - 2, ')');
      operand.second = f->evalInt(text, at + 2, (close >= 0 ? close : end) - at - 2);
    }
  }
  return operand;
}

// T operands go to the host binding table; V, G and P name script variables, which may carry an
// index, a member and a second index. Any other letter has no slot.
ScriptSlot codeOperandSlot(ScriptFunction* f, const CodeOperand& operand) {
  if (operand.letter == 'T') {
    return hostSlot(f->bindingTable, operand.number, operand.indexed, operand.index);
  }
  if (operand.letter != 'V' && operand.letter != 'G' && operand.letter != 'P') {
    return {kSlotNone, nullptr};
  }
  // codeVariable takes the number in its byte form, so the parsed number is converted back first.
  ScriptVariable* v = f->codeVariable(operand.letter, static_cast<uint8_t>(codeIndexByte(operand.number)));
  return variableSlot(f->structs, v, operand.indexed, operand.index, operand.member,
                      operand.second);
}

// A call is written as one letter, two position characters and the arguments in parentheses. In
// "F01(3,4)" the length is 8, so the arguments start at offset 4 and are 8 - 5 = 3 long. The two
// outputs are set only when the position is in range, and the table entry returned may still be
// null.
ScriptFunction* codeCallee(ScriptFunction* f, const char* text, int start, int length,
                           int* argumentStart, int* argumentLength) {
  // 5 is the length of a call with no arguments.
  if (length < 5 || text[start + 3] != '(') return nullptr;
  const int position = codeFunctionPosition(text[start + 1], text[start + 2]);
  if (position < 0 || position >= kScriptMaxFunctions) return nullptr;
  *argumentStart = start + 4;
  *argumentLength = length - 5;
  return f->functionTable[position];
}

// Binds the arguments but does not run the callee; that is left to the caller, which picks run or
// runFloat. Null means there is nothing to call.
ScriptFunction* prepareCodeCall(ScriptFunction* f, const char* text, int start, int length) {
  int argumentStart = 0, argumentLength = 0;
  ScriptFunction* callee = codeCallee(f, text, start, length, &argumentStart, &argumentLength);
  if (callee == nullptr) return nullptr;
  char arguments[kScriptTextSize];
  // The copy is needed because bindCodeArguments expects terminated text, while this slice ends in
  // the middle of a longer string. Longer arguments are cut to fit.
  if (argumentLength > kScriptTextSize - 1) argumentLength = kScriptTextSize - 1;
  memcpy(arguments, text + argumentStart, static_cast<size_t>(argumentLength));
  arguments[argumentLength] = '\0';
  bindCodeArguments(f, callee, arguments);
  return callee;
}

namespace {

// The two sides of the operator that splits a slice.
struct CodeSides {
  // Points into the caller's text without a copy; the starts below are offsets from the beginning
  // of that text, not of the slice.
  const char* text;
  int leftStart, leftLength, rightStart, rightLength;
};

// Declared ahead because the rules below call it for their operands, and it calls the rules in
// turn.
template <typename Rules>
typename Rules::Number evalCode(ScriptFunction* f, const char* text, int start, int length);

template <typename Rules>
typename Rules::Number evalLeft(ScriptFunction* f, const CodeSides& sides) {
  return evalCode<Rules>(f, sides.text, sides.leftStart, sides.leftLength);
}

template <typename Rules>
typename Rules::Number evalRight(ScriptFunction* f, const CodeSides& sides) {
  return evalCode<Rules>(f, sides.text, sides.rightStart, sides.rightLength);
}

// What the int and the float evaluations do differently: the arithmetic, and
// which side of "+", "*", "/" and "%" is evaluated first (a call on either
// side may change what the other reads, so the order is part of the value).
struct IntCodeRules {
  using Number = int32_t;
  static int32_t add(ScriptFunction* f, const CodeSides& sides) {
    // The left value is stored first to fix the order; as two operands of one expression, C++
    // would leave the order open.
    const int32_t left = evalLeft<IntCodeRules>(f, sides);
    return wrapAdd(left, evalRight<IntCodeRules>(f, sides));
  }
  static int32_t minus(int32_t a, int32_t b) { return wrapSubtract(a, b); }
  static int32_t plus(int32_t a, int32_t b) { return wrapAdd(a, b); }
  static int32_t multiply(ScriptFunction* f, const CodeSides& sides) {
    const int32_t left = evalLeft<IntCodeRules>(f, sides);
    return wrapMultiply(left, evalRight<IntCodeRules>(f, sides));
  }
  static int32_t divide(ScriptFunction* f, const CodeSides& sides) {
    // The divisor comes first: when it is 0 the left side is not evaluated at all, so a call in it
    // does not run.
    const int32_t right = evalRight<IntCodeRules>(f, sides);
    if (right == 0) return kCodeDivisionByZero;
    return safeDivide(evalLeft<IntCodeRules>(f, sides), right);
  }
  static int32_t remainder(ScriptFunction* f, const CodeSides& sides) {
    // Unlike divide, both sides are evaluated even when the right one is 0, and the result is then
    // 0.
    const int32_t left = evalLeft<IntCodeRules>(f, sides);
    const int32_t right = evalRight<IntCodeRules>(f, sides);
    return right == 0 ? 0 : safeRemainder(left, right);
  }
  static int32_t call(ScriptFunction* callee, void* external) { return callee->run(external, nullptr); }
  // The argument of a math letter is an int here: sin of 1.5 is sin 1.
  static int32_t math(ScriptFunction* f, char letter, const char* text, int start, int length) {
    const int32_t value = evalCode<IntCodeRules>(f, text, start, length);
    // U is the absolute value, taken in int so that large values are not rounded by float. The
    // wrapping subtraction covers the lowest int, whose negation does not fit.
    if (letter == 'U') return value < 0 ? wrapSubtract(0, value) : value;
    return truncateToInt(scriptMathFunction(letter, static_cast<float>(value)));
  }
  static int32_t decimal(double value) { return truncateToInt(value); }
  static int32_t read(const ScriptSlot& slot) { return readSlotInt(slot); }
};

struct FloatCodeRules {
  using Number = float;
  static float add(ScriptFunction* f, const CodeSides& sides) {
    // Right side first, the reverse of the int rules; keep it so, since a call on the right may
    // change what the left reads.
    const float right = evalRight<FloatCodeRules>(f, sides);
    return evalLeft<FloatCodeRules>(f, sides) + right;
  }
  static float minus(float a, float b) { return a - b; }
  static float plus(float a, float b) { return a + b; }
  static float multiply(ScriptFunction* f, const CodeSides& sides) {
    const float right = evalRight<FloatCodeRules>(f, sides);
    return evalLeft<FloatCodeRules>(f, sides) * right;
  }
  // No test for zero: a float division by zero follows float arithmetic.
  static float divide(ScriptFunction* f, const CodeSides& sides) {
    // Left side first here, again the reverse of the int division.
    const float left = evalLeft<FloatCodeRules>(f, sides);
    return left / evalRight<FloatCodeRules>(f, sides);
  }
  // A remainder is always taken between int values.
  static float remainder(ScriptFunction* f, const CodeSides& sides) {
    // The int rules hold for everything inside both sides too, so 7.9 % 4 becomes 7 % 4 and gives
    // 3.0.
    const int32_t right = evalRight<IntCodeRules>(f, sides);
    const int32_t left = evalLeft<IntCodeRules>(f, sides);
    return right == 0 ? 0.0f : static_cast<float>(safeRemainder(left, right));
  }
  static float call(ScriptFunction* callee, void* external) { return callee->runFloat(external, nullptr); }
  static float math(ScriptFunction* f, char letter, const char* text, int start, int length) {
    // The argument keeps its fraction, unlike in the int rules.
    return scriptMathFunction(letter, evalCode<FloatCodeRules>(f, text, start, length));
  }
  static float decimal(double value) { return static_cast<float>(value); }
  static float read(const ScriptSlot& slot) { return readSlotFloat(slot); }
};

// Evaluates one slice by recursion: strips enclosing parentheses, splits at a sign, then at a
// factor operator, and otherwise reads a single call, math function, number or operand. Rules
// supplies the number type, the arithmetic and the order of the sides.
template <typename Rules>
typename Rules::Number evalCode(ScriptFunction* f, const char* text, int start, int length) {
  using Number = typename Rules::Number;
  if (length <= 0) return Number{0};
  const int bits = classifyCodeExpression(text, start, length);
  // Bit 0 marks a slice enclosed as a whole; one character goes from each end and the rest is
  // classified again, so nested pairs come off one at a time.
  if (bits & 1) return evalCode<Rules>(f, text, start + 1, length - 2);
  const int end = start + length;
  if (bits != 0) {
    // Signs are looked for before factors, so the looser operator splits first and the tighter one
    // is worked out deeper down: 2+3*4 splits into 2 and 3*4 and gives 14.
    const int sign = findCodeTerm(text, start, end);
    if (sign >= 0 && text[sign] == '+') {
      return Rules::add(f, {text, start, sign - start, sign + 1, end - sign - 1});
    }
    if (sign >= 0) {
      // A minus cannot simply take the rest as its right side: in 9-4-3 that would give 9-(4-3) =
      // 8 instead of 2. The chain therefore gets a callback that evaluates a part, and both
      // operations.
      return evalSubtractionChain<Number>(
          text, start, sign, end, [&](int s, int n) { return evalCode<Rules>(f, text, s, n); },
          Rules::minus, Rules::plus);
    }
    // Reached only when no sign splits the slice.
    const int factor = findCodeOperator(text, start, end, "*/%");
    if (factor >= 0) {
      const CodeSides sides = {text, start, factor - start, factor + 1, end - factor - 1};
      if (text[factor] == '*') return Rules::multiply(f, sides);
      if (text[factor] == '/') return Rules::divide(f, sides);
      return Rules::remainder(f, sides);
    }
  }
  // No operator splits the slice from here on, so its first character decides what it is.
  const char first = text[start];
  if (first == 'F') {
    ScriptFunction* callee = prepareCodeCall(f, text, start, length);
    // A call that cannot be resolved counts as 0.
    return callee != nullptr ? Rules::call(callee, f->externalPass) : Number{0};
  }
  // Everything after the letter is the function's argument.
  if (isScriptMathLetter(first)) return Rules::math(f, first, text, start + 1, length - 1);
  if (first >= '0' && first <= '9') {
    // The point decides how the number is parsed; the int rules then truncate, so 2.9 becomes 2.
    if (findCodeChar(text, start, length, '.') >= 0) {
      return Rules::decimal(parseCodeDecimal(text, start, length));
    }
    return static_cast<Number>(parseCodeInt(text, start, length));
  }
  return Rules::read(codeOperandSlot(f, parseCodeOperand(f, text, start, length)));
}

}  // namespace

// The same text can give different values here and in evalFloat, because the rules apply at every
// step: 7/2 is 3 here and 3.5 there.
int32_t ScriptFunction::evalInt(const char* text, int start, int length) {
  return evalCode<IntCodeRules>(this, text, start, length);
}

float ScriptFunction::evalFloat(const char* text, int start, int length) {
  return evalCode<FloatCodeRules>(this, text, start, length);
}

float ScriptFunction::evalFloatText(const char* text) {
  return evalFloat(text, 0, static_cast<int>(strlen(text)));
}

// Tests a condition by recursion: strips enclosing parentheses, splits at "|" or "&", and finally
// compares two expressions. An empty slice is false.
bool ScriptFunction::testCode(const char* text, int start, int length) {
  if (length <= 0) return false;
  const int bits = classifyCodeCondition(text, start, length);
  if (bits & 1) return testCode(text, start + 1, length - 2);
  const int end = start + length;
  if (bits & 6) {
    // Both operators go into one search. If none splits the slice, it is treated as a comparison
    // below.
    const int at = findCodeOperator(text, start, end, "|&");
    if (at >= 0) {
      if (text[at] == '|') {
        // C++ short-circuiting carries over to scripts: when the left side decides the result,
        // calls on the right do not run.
        return testCode(text, start, at - start) || testCode(text, at + 1, end - at - 1);
      }
      return testCode(text, start, at - start) && testCode(text, at + 1, end - at - 1);
    }
  }
  const int letter = findComparisonCode(text, start, length);
  // A condition without a comparison is false, even if its value is not 0.
  if (letter < 0) return false;
  const int leftLength = letter - start;
  const int rightStart = letter + 1;
  const int rightLength = end - letter - 1;
  // Comparisons a to d evaluate both sides as int, so 1.5 and 1.2 count as equal under b; e and
  // the remaining letter compare as float.
  switch (text[letter]) {
    case 'a': return evalInt(text, start, leftLength) != evalInt(text, rightStart, rightLength);
    case 'b': return evalInt(text, start, leftLength) == evalInt(text, rightStart, rightLength);
    case 'c': return evalInt(text, start, leftLength) <= evalInt(text, rightStart, rightLength);
    case 'd': return evalInt(text, start, leftLength) >= evalInt(text, rightStart, rightLength);
    case 'e': return evalFloat(text, start, leftLength) < evalFloat(text, rightStart, rightLength);
    default: return evalFloat(text, start, leftLength) > evalFloat(text, rightStart, rightLength);
  }
}

// Calls f on each comma-separated part of text (depth 0, outside quotes).
template <typename F>
static void forEachPart(const char* text, int limit, F f) {
  const int length = static_cast<int>(strlen(text));
  // Empty text has no parts, rather than one empty part.
  if (length == 0) return;
  int start = 0;
  // start may equal length, so a trailing comma yields a last empty part: "3," gives "3" and an
  // empty one. Parts beyond limit are dropped.
  for (int part = 0; part < limit && start <= length; ++part) {
    int depth = 0;
    bool quoted = false;
    int end = start;
    for (; end < length; ++end) {
      if (text[end] == '"') quoted = !quoted;
      if (text[end] == '(') ++depth;
      if (text[end] == ')') --depth;
      if (text[end] == ',' && depth == 0 && !quoted) break;
    }
    f(part, start, end - start);
    start = end + 1;
  }
}

// Evaluates each part in the caller's context and stores it in the callee's argument of the same
// position.
void bindCodeArguments(ScriptFunction* caller, ScriptFunction* callee, const char* argumentText) {
  // Clearing comes first, so parameters with no matching part do not keep values from an earlier
  // call.
  clearArguments(callee);
  forEachPart(argumentText, kScriptMaxParameters, [&](int part, int start, int length) {
    ScriptVariable& record = callee->arguments[part];
    const char* text = argumentText;
    // The parameter's type picks the evaluation, not the look of the text: 2.9 passed to an int
    // parameter becomes 2.
    switch (record.type) {
      case kScriptInt: record.intValue = caller->evalInt(text, start, length); break;
      case kScriptFloat: record.floatValue = caller->evalFloat(text, start, length); break;
      case kScriptString: {
        char literal[kScriptCodeSize];
        // This empty text is what gets bound when the part is neither a quoted literal nor a
        // string variable.
        literal[0] = '\0';
        const int open = findCodeChar(text, start, length, '"');
        const char* source = literal;
        int32_t size = kScriptCodeSize;
        if (open >= 0) {
          const int close = findCodeChar(text, open + 1, start + length - open - 1, '"');
          // Without a closing quote the literal runs to the end of the part; a literal too long
          // for the buffer is cut.
          int count = (close >= 0 ? close : start + length) - open - 1;
          if (count > kScriptCodeSize - 1) count = kScriptCodeSize - 1;
          memcpy(literal, text + open + 1, static_cast<size_t>(count));
          literal[count] = '\0';
        } else if (length >= 2 && (text[start] == 'G' || text[start] == 'V')) {
          const ScriptVariable* v =
              caller->codeVariable(text[start], static_cast<uint8_t>(text[start + 1]));
          // A variable is used only if it holds text; its own buffer and size then replace the
          // literal.
          if (v != nullptr && v->type == kScriptString && v->text != nullptr) {
            source = v->text;
            size = v->textSize;
          }
        }
        bindStringArgument(callee, part, source, size);
        break;
      }
      case kScriptStruct:
        // A shorter part cannot name a variable, so the parameter stays cleared.
        if (length >= 2) {
          bindStructArgument(callee, part,
                             caller->codeVariable(text[start], static_cast<uint8_t>(text[start + 1])));
        }
        break;
      default: break;
    }
  });
}

// Fills values from the front, one per part and at most capacity of them. Entries without a part
// are not written, so the caller has to set its defaults beforehand.
void parseFloatArguments(ScriptFunction* function, float* values, int capacity, const char* text) {
  forEachPart(text, capacity, [&](int part, int start, int length) {
    values[part] = function->evalFloat(text, start, length);
  });
}

}  // namespace kro
