// Return plans: the operand and operator forms the code-string evaluation
// computes with int rules, read once at translation.
#include "script/return_plan.h"

#include <cstring>

#include "script/code_index.h"
#include "script/code_slices.h"
#include "script/script_records.h"

namespace kro {

namespace {

// A plain operand: nothing (reads 0), decimal digits, or a scalar variable
// "V" i, "G" i, "P" i.
bool planOperand(const ScriptFunction* f, const char* text, int length, ReturnOperand* operand) {
  operand->kind = kReturnOperandNumber;
  operand->number = 0;
  operand->at = nullptr;
  bool digits = true;
  for (int i = 0; i < length; ++i) digits = digits && text[i] >= '0' && text[i] <= '9';
  if (digits) {
    operand->number = parseCodeInt(text, 0, length);
    return true;
  }
  if (length != 2 || (text[0] != 'V' && text[0] != 'G' && text[0] != 'P')) return false;
  const ScriptVariable* v = f->codeVariable(text[0], static_cast<uint8_t>(text[1]));
  if (v == nullptr) return false;
  if (v->type == kScriptInt) {
    operand->kind = kReturnOperandInt;
    operand->at = &v->intValue;
    return true;
  }
  if (v->type == kScriptFloat) {
    operand->kind = kReturnOperandFloat;
    operand->at = &v->floatValue;
    return true;
  }
  return false;
}

}  // namespace

ReturnPlan planReturn(const ScriptFunction* f, const char* code) {
  ReturnPlan plan = {};
  if (f == nullptr || code == nullptr) return plan;
  const int length = static_cast<int>(strlen(code));
  int at = -1;
  for (int i = 0; i < length; ++i) {
    if (strchr("+-*/%", code[i]) == nullptr) continue;  // i < length: never the terminator
    if (at >= 0) return plan;
    at = i;
  }
  if (at < 0) {
    plan.ready = planOperand(f, code, length, &plan.left);
    return plan;
  }
  plan.operation = code[at];
  plan.ready = planOperand(f, code, at, &plan.left) &&
               planOperand(f, code + at + 1, length - at - 1, &plan.right);
  return plan;
}

}  // namespace kro
