// ReturnPlan: the value of a return code string of one or two plain operands
// (int or float variables, whole numbers) and at most one of + - * / %,
// prepared once so that a return computes it without scanning text. Other
// return codes keep no plan and are evaluated from their text.
#pragma once

#include <cstdint>

#include "script/code_slices.h"

namespace kro {

struct ScriptFunction;

constexpr uint8_t kReturnOperandNumber = 0;
constexpr uint8_t kReturnOperandInt = 1;
constexpr uint8_t kReturnOperandFloat = 2;

struct ReturnOperand {
  uint8_t kind;
  int32_t number;
  const void* at;  // the variable's value for kReturnOperandInt / kReturnOperandFloat
};

struct ReturnPlan {
  bool ready;      // false: evaluate the code string
  char operation;  // 0 for a lone operand, else the operator
  ReturnOperand left;
  ReturnOperand right;
};

// The plan of code, a translated return expression of f; not ready when the
// code has any other form.
ReturnPlan planReturn(const ScriptFunction* f, const char* code);

inline int32_t returnOperandValue(const ReturnOperand& operand) {
  switch (operand.kind) {
    case kReturnOperandInt: return *static_cast<const int32_t*>(operand.at);
    case kReturnOperandFloat: return truncateFloatToInt(*static_cast<const float*>(operand.at));
    default: return operand.number;
  }
}

// The int value the code-string evaluation gives for a ready plan. Inline:
// every return of a planned function runs it.
inline int32_t returnPlanValue(const ReturnPlan& plan) {
  const int32_t left = returnOperandValue(plan.left);
  if (plan.operation == 0) return left;
  const int32_t right = returnOperandValue(plan.right);
  switch (plan.operation) {
    case '+': return wrapAdd(left, right);
    case '-': return wrapSubtract(left, right);
    case '*': return wrapMultiply(left, right);
    case '/': return right == 0 ? kCodeDivisionByZero : safeDivide(left, right);
    default: return right == 0 ? 0 : safeRemainder(left, right);
  }
}

}  // namespace kro
