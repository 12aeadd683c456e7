// Assignment forms: how the tree walk computes a plain assignment "target =
// value". The assignment is defined by the float evaluation of its value; the
// two faster forms are chosen at translation only where they store the same
// value into the same place on every input.
#pragma once

#include <cstdint>

#include "script/code_slices.h"
#include "script/expression_tree.h"

namespace kro {

enum AssignmentForm : uint8_t {
  kAssignFloat = 0,  // the float evaluation, then the store
  // The value reads only int variables and int constants through + - * %:
  // computed in int while every operand and intermediate is a whole number
  // float holds exactly, else through the float evaluation.
  kAssignInt = 1,
  // "target = target + amount" with no call in the amount and the same
  // array or string element on both sides: the target's slot is found once.
  kAssignAccumulate = 2,
};

// The form of the assignment of value (the right-side tree) to target (the
// l-value tree), both bound.
AssignmentForm planAssignment(const ScriptExprNode* value, const ScriptExprNode* target);

// The value of an operator node of a kAssignInt tree as its float evaluation
// gives it, or a number beyond +-2^24 when an operand or an intermediate lies
// there (where float arithmetic on whole numbers may round) or a product is a
// float negative zero.
int64_t exactTreeValue(const ScriptExprNode* node);

// The value of a kAssignInt tree or of its operand: a bound int read here
// without a call, every other node through exactTreeValue.
inline int64_t exactOperand(const ScriptExprNode* node) {
  return node->intRef != nullptr ? *node->intRef : exactTreeValue(node);
}

// Within +-2^24 every whole number is a float, and so is every sum,
// difference and product of two of them that lies there too.
inline bool exactWhole(int64_t value) {
  return value >= -kExactFloatInts && value <= kExactFloatInts;
}

}  // namespace kro
