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


CodeOperand parseCodeOperand(ScriptFunction* f, const char* text, int start, int length) {
  CodeOperand operand = {0, -1, false, 0, 0, 0};
  const int end = start + length;
  const int number = length >= 2 ? codeIndex(text[start + 1]) : -1;
  if (number < 0) return operand;
  operand.letter = text[start];
  operand.number = number;
  int at = start + 2;
  if (at + 1 < end && text[at] == ':' && text[at + 1] == '(') {
    const int close = findCodeChar(text, at + 2, end - at - 2, ')');
    const int stop = close >= 0 ? close : end;
    operand.indexed = true;
    operand.index = f->evalInt(text, at + 2, stop - at - 2);
    at = stop + 1;
  }
  if (at < end && text[at] == '~') {
    operand.member = at + 1 < end ? codeIndex(text[at + 1]) : -1;
    at += 2;
    if (at + 1 < end && text[at] == ':' && text[at + 1] == '(') {
      const int close = findCodeChar(text, at + 2, end - at - 2, ')');
      operand.second = f->evalInt(text, at + 2, (close >= 0 ? close : end) - at - 2);
    }
  }
  return operand;
}

ScriptSlot codeOperandSlot(ScriptFunction* f, const CodeOperand& operand) {
  if (operand.letter == 'T') {
    return hostSlot(f->bindingTable, operand.number, operand.indexed, operand.index);
  }
  if (operand.letter != 'V' && operand.letter != 'G' && operand.letter != 'P') {
    return {kSlotNone, nullptr};
  }
  ScriptVariable* v = f->codeVariable(operand.letter, static_cast<uint8_t>(codeIndexByte(operand.number)));
  return variableSlot(f->structs, v, operand.indexed, operand.index, operand.member,
                      operand.second);
}

ScriptFunction* codeCallee(ScriptFunction* f, const char* text, int start, int length,
                           int* argumentStart, int* argumentLength) {
  if (length < 5 || text[start + 3] != '(') return nullptr;
  const int position = codeFunctionPosition(text[start + 1], text[start + 2]);
  if (position < 0 || position >= kScriptMaxFunctions) return nullptr;
  *argumentStart = start + 4;
  *argumentLength = length - 5;
  return f->functionTable[position];
}

ScriptFunction* prepareCodeCall(ScriptFunction* f, const char* text, int start, int length) {
  int argumentStart = 0, argumentLength = 0;
  ScriptFunction* callee = codeCallee(f, text, start, length, &argumentStart, &argumentLength);
  if (callee == nullptr) return nullptr;
  char arguments[kScriptTextSize];
  if (argumentLength > kScriptTextSize - 1) argumentLength = kScriptTextSize - 1;
  memcpy(arguments, text + argumentStart, static_cast<size_t>(argumentLength));
  arguments[argumentLength] = '\0';
  bindCodeArguments(f, callee, arguments);
  return callee;
}

int32_t ScriptFunction::evalInt(const char* text, int start, int length) {
  if (length <= 0) return 0;
  int bits = classifyCodeExpression(text, start, length);
  if (bits & 1) return evalInt(text, start + 1, length - 2);
  const int end = start + length;
  if (bits != 0) {
    const int sign = findCodeTerm(text, start, end);
    if (sign >= 0 && text[sign] == '+') {
      const int32_t left = evalInt(text, start, sign - start);
      return wrapAdd(left, evalInt(text, sign + 1, end - sign - 1));
    }
    if (sign >= 0) {
      return evalSubtractionChain<int32_t>(
          text, start, sign, end, [&](int s, int n) { return evalInt(text, s, n); }, wrapSubtract,
          wrapAdd);
    }
    const int factor = findCodeOperator(text, start, end, "*/%");
    if (factor >= 0) {
      const int leftLength = factor - start;
      const int rightStart = factor + 1;
      const int rightLength = end - factor - 1;
      if (text[factor] == '*') {
        const int32_t left = evalInt(text, start, leftLength);
        return wrapMultiply(left, evalInt(text, rightStart, rightLength));
      }
      if (text[factor] == '/') {
        const int32_t right = evalInt(text, rightStart, rightLength);
        if (right == 0) return 99999999;
        return safeDivide(evalInt(text, start, leftLength), right);
      }
      const int32_t left = evalInt(text, start, leftLength);
      const int32_t right = evalInt(text, rightStart, rightLength);
      return right == 0 ? 0 : safeRemainder(left, right);
    }
  }
  const char first = text[start];
  if (first == 'F') {
    ScriptFunction* callee = prepareCodeCall(this, text, start, length);
    return callee != nullptr ? callee->run(externalPass, nullptr) : 0;
  }
  if (first == 'U') {
    const int32_t value = evalInt(text, start + 1, length - 1);
    return value < 0 ? wrapSubtract(0, value) : value;
  }
  if (isScriptMathLetter(first)) {
    return truncateToInt(scriptMathFunction(first, static_cast<float>(evalInt(text, start + 1, length - 1))));
  }
  if (first >= '0' && first <= '9') {
    if (findCodeChar(text, start, length, '.') >= 0) {
      return truncateToInt(parseCodeDecimal(text, start, length));
    }
    return parseCodeInt(text, start, length);
  }
  return readSlotInt(codeOperandSlot(this, parseCodeOperand(this, text, start, length)));
}

float ScriptFunction::evalFloat(const char* text, int start, int length) {
  if (length <= 0) return 0.0f;
  int bits = classifyCodeExpression(text, start, length);
  if (bits & 1) return evalFloat(text, start + 1, length - 2);
  const int end = start + length;
  if (bits != 0) {
    const int sign = findCodeTerm(text, start, end);
    if (sign >= 0 && text[sign] == '+') {
      const float right = evalFloat(text, sign + 1, end - sign - 1);
      return evalFloat(text, start, sign - start) + right;
    }
    if (sign >= 0) {
      return evalSubtractionChain<float>(
          text, start, sign, end, [&](int s, int n) { return evalFloat(text, s, n); },
          [](float a, float b) { return a - b; }, [](float a, float b) { return a + b; });
    }
    const int factor = findCodeOperator(text, start, end, "*/%");
    if (factor >= 0) {
      const int leftLength = factor - start;
      const int rightStart = factor + 1;
      const int rightLength = end - factor - 1;
      if (text[factor] == '*') {
        const float right = evalFloat(text, rightStart, rightLength);
        return evalFloat(text, start, leftLength) * right;
      }
      if (text[factor] == '/') {
        const float left = evalFloat(text, start, leftLength);
        return left / evalFloat(text, rightStart, rightLength);
      }
      const int32_t right = evalInt(text, rightStart, rightLength);
      const int32_t left = evalInt(text, start, leftLength);
      return right == 0 ? 0.0f : static_cast<float>(safeRemainder(left, right));
    }
  }
  const char first = text[start];
  if (first == 'F') {
    ScriptFunction* callee = prepareCodeCall(this, text, start, length);
    return callee != nullptr ? callee->runFloat(externalPass, nullptr) : 0.0f;
  }
  if (isScriptMathLetter(first)) return scriptMathFunction(first, evalFloat(text, start + 1, length - 1));
  if (first >= '0' && first <= '9') {
    if (findCodeChar(text, start, length, '.') >= 0) {
      return static_cast<float>(parseCodeDecimal(text, start, length));
    }
    return static_cast<float>(parseCodeInt(text, start, length));
  }
  return readSlotFloat(codeOperandSlot(this, parseCodeOperand(this, text, start, length)));
}

float ScriptFunction::evalFloatText(const char* text) {
  return evalFloat(text, 0, static_cast<int>(strlen(text)));
}

bool ScriptFunction::testCode(const char* text, int start, int length) {
  if (length <= 0) return false;
  const int bits = classifyCodeCondition(text, start, length);
  if (bits & 1) return testCode(text, start + 1, length - 2);
  const int end = start + length;
  if (bits & 6) {
    const int at = findCodeOperator(text, start, end, "|&");
    if (at >= 0) {
      if (text[at] == '|') {
        return testCode(text, start, at - start) || testCode(text, at + 1, end - at - 1);
      }
      return testCode(text, start, at - start) && testCode(text, at + 1, end - at - 1);
    }
  }
  const int letter = findComparisonCode(text, start, length);
  if (letter < 0) return false;
  const int leftLength = letter - start;
  const int rightStart = letter + 1;
  const int rightLength = end - letter - 1;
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
  if (length == 0) return;
  int start = 0;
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

void bindCodeArguments(ScriptFunction* caller, ScriptFunction* callee, const char* argumentText) {
  clearArguments(callee);
  forEachPart(argumentText, kScriptMaxParameters, [&](int part, int start, int length) {
    ScriptVariable& record = callee->arguments[part];
    const char* text = argumentText;
    switch (record.type) {
      case kScriptInt: record.intValue = caller->evalInt(text, start, length); break;
      case kScriptFloat: record.floatValue = caller->evalFloat(text, start, length); break;
      case kScriptString: {
        char literal[kScriptCodeSize];
        literal[0] = '\0';
        const int open = findCodeChar(text, start, length, '"');
        const char* source = literal;
        int32_t size = kScriptCodeSize;
        if (open >= 0) {
          const int close = findCodeChar(text, open + 1, start + length - open - 1, '"');
          int count = (close >= 0 ? close : start + length) - open - 1;
          if (count > kScriptCodeSize - 1) count = kScriptCodeSize - 1;
          memcpy(literal, text + open + 1, static_cast<size_t>(count));
          literal[count] = '\0';
        } else if (length >= 2 && (text[start] == 'G' || text[start] == 'V')) {
          const ScriptVariable* v =
              caller->codeVariable(text[start], static_cast<uint8_t>(text[start + 1]));
          if (v != nullptr && v->type == kScriptString && v->text != nullptr) {
            source = v->text;
            size = v->textSize;
          }
        }
        bindStringArgument(callee, part, source, size);
        break;
      }
      case kScriptStruct:
        if (length >= 2) {
          bindStructArgument(callee, part,
                             caller->codeVariable(text[start], static_cast<uint8_t>(text[start + 1])));
        }
        break;
      default: break;
    }
  });
}

void parseFloatArguments(ScriptFunction* function, float* values, int capacity, const char* text) {
  forEachPart(text, capacity, [&](int part, int start, int length) {
    values[part] = function->evalFloat(text, start, length);
  });
}

}  // namespace kro
