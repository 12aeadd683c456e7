// Statements: destination=expression into instructions, the "phase" marker,
// and the in-place expansion of calls of [MACROS] functions.
#include <cstdio>
#include <cstring>

#include "foundation/text.h"
#include "foundation/text_functions.h"
#include "foundation/tokenizer.h"
#include "shader/compiler_support.h"
#include "shader/instruction_table.h"
#include "shader/shader_translator.h"

namespace kro {
namespace {

// Splits a comma-separated list of operands and resolves each one.
int resolveList(ShaderTranslator& translator, const char* text, const char** out) {
  int count = 0;
  int pos = 0;
  const char* piece = nullptr;
  while (count < kMaxCallParameters && (piece = nextUntilChar(text, &pos, ',')) != nullptr) {
    char operand[kExpressionSize];
    snprintf(operand, sizeof(operand), "%s", piece);
    out[count++] = translator.resolveOperand(operand);
  }
  return count;
}

}  // namespace

void ShaderTranslator::resolveLocals(const char* body) {
  int pos = 0;
  const char* word = nullptr;
  while ((word = nextWord(body, &pos)) != nullptr) {
    const int equals = findChar(word, '=');
    if (equals <= 0) continue;
    char destination[kExpressionSize];
    copySubstring(word, 0, equals, destination);
    // An indexed destination would write its address load here, ahead of the
    // body's code; it is resolved where its statement is compiled.
    if (strchr(destination, '[') == nullptr) resolveOperand(destination);
  }
}

void ShaderTranslator::compileStatement(const char* statement, OutputLineList& lines, bool final) {
  char text[kExpressionSize];
  snprintf(text, sizeof(text), "%s", statement);
  if (findChar(text, '=') < 0) {
    if (mode == 0 && strcmp(text, "phase") == 0) {
      emitf(lines, "phase");
      phaseEmitted = 1;
    }
    return;
  }
  removeBlanks(text);
  const int equals = findChar(text, '=');
  char destination[kExpressionSize];
  copySubstring(text, 0, equals, destination);
  const char* const expression = text + equals + 1;

  destIsOutput = containsText(expression, destination) != 0 || isOutputName(destination);
  const char* d = resolveOperand(destination);
  if (d[0] == 'n') d = resolveOperand(destination);
  tempCounter = inFunctionCall != 0 ? callTempBase : namedTempCount;

  const char* const target = final ? "result.color" : d;
  const char* const result = compileExpression(expression, target, lines);
  if (strcmp(result, target) == 0) return;
  if (mode == 2) {
    if (!final) cpu(kCpuMov, target, result);
  } else {
    emitf(lines, "%s %s,%s", mn(kInstrMov), target, result);
  }
}

const char* ShaderTranslator::expandFunctionCall(const ShaderFunction& function,
                                                 const char* arguments, OutputLineList& lines) {
  // Every expansion gives the body's parameters and locals registers of its own
  // just above the caller's live temporaries, assigned before any code:
  // parameters first, then the body's destinations in order. Its scratch
  // temporaries start above them all, so no statement of the body can write
  // over a parameter or local, and every call writes the same instructions
  // for the same caller state, whatever an earlier call or pass left.
  callOperandCache.clear();
  callTempBase = tempCounter;
  targetLines = &lines;
  inFunctionCall = 1;
  const char* parameters[kMaxCallParameters];
  const char* values[kMaxCallParameters];
  const int parameterCount = resolveList(*this, function.params, parameters);
  resolveLocals(function.body);
  const int valueCount = resolveList(*this, arguments, values);
  for (int i = 0; i < valueCount && i < parameterCount; ++i) {
    if (mode == 2) {
      cpu(kCpuMov, parameters[i], values[i]);
    } else {
      emitf(lines, "%s %s,%s", mn(kInstrMov), parameters[i], values[i]);
    }
  }
  const char* result = "null";
  int pos = 0;
  const char* word = nullptr;
  while ((word = nextWord(function.body, &pos)) != nullptr) {
    char line[kExpressionSize];
    snprintf(line, sizeof(line), "%s", word);
    if (line[0] == '\0') continue;
    if (strchr(line, '=') != nullptr) {
      compileStatement(line, lines, false);
    } else {
      result = resolveOperand(line);
    }
  }
  inFunctionCall = 0;
  tempCounter = callTempBase;
  return result;
}

}  // namespace kro
