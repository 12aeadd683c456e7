// AssignmentPlan: how the tree walk computes a plain assignment "target =
// value". The assignment is defined by the float evaluation of its value; the
// two faster forms are chosen at translation only where they store the same
// value into the same place on every input.
#pragma once

#include <cstdint>

namespace kro {

struct ScriptExprNode;

enum AssignmentForm : uint8_t {
  kAssignFloat = 0,  // the float evaluation, then the store
  // The value reads only int variables and int constants through + - * %:
  // computed in int while every operand and intermediate is a whole number
  // float holds exactly, else through the float evaluation.
  kAssignInt = 1,
  // "target = target + amount" with no call in the amount and the same
  // element or variable on both sides: the target's slot is found once.
  kAssignAccumulate = 2,
};

// The form of the assignment of value (the right-side tree) to target (the
// l-value tree), both bound.
AssignmentForm planAssignment(const ScriptExprNode* value, const ScriptExprNode* target);

// The value of a kAssignInt tree as its float evaluation gives it, when every
// operand and intermediate lies within +-2^24 (where float arithmetic on whole
// numbers is exact) and no product is a float negative zero; false otherwise.
bool exactIntValue(const ScriptExprNode* node, int32_t* value);

}  // namespace kro
