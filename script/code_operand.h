// A variable operand of a code string, "X" n [":(" index ")"] ["~" m
// [":(" second ")"]], with its index texts already evaluated.
#pragma once

#include <cstdint>

#include "script/variable_access.h"

namespace kro {

struct CodeOperand {
  char letter;  // 'V', 'G', 'P', 'T', 'C'; 0 when the head is not an operand
  int32_t number;
  bool indexed;
  int32_t index;
  int32_t member;  // 0 without a member selector; -1 for a bad one
  int32_t second;
};

CodeOperand parseCodeOperand(ScriptFunction* f, const char* text, int start, int length);
ScriptSlot codeOperandSlot(ScriptFunction* f, const CodeOperand& operand);
// The callee of an "F" code and its argument slice; null when the code is bad.
ScriptFunction* codeCallee(ScriptFunction* f, const char* text, int start, int length,
                           int* argumentStart, int* argumentLength);

// The callee of an "F" code with its arguments bound from the code; null
// when the code is bad.
ScriptFunction* prepareCodeCall(ScriptFunction* f, const char* text, int start, int length);

}  // namespace kro
