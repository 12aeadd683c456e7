// The forms of plain assignments and the exact int evaluation.
#include "script/assignment_plan.h"

#include "script/code_slices.h"
#include "script/expression_tree.h"

namespace kro {

namespace {

// A whole number float holds exactly, and so does every sum, difference and
// product of two such numbers that is one too.
inline bool exactWhole(int64_t value) {
  return value >= -kExactFloatInts && value <= kExactFloatInts;
}

inline bool exactResult(int64_t value, int32_t* out) {
  *out = static_cast<int32_t>(value);
  return exactWhole(value);
}

// Every leaf reads an int through its bound reference and every operator is
// + - * or %.
bool isIntTree(const ScriptExprNode* node) {
  if (node == nullptr || node->floatRef != nullptr) return false;
  if (node->intRef != nullptr) return true;
  switch (node->kind) {
    case kNodeAdd: case kNodeMultiply: case kNodeRemainder:
      return isIntTree(node->left) && isIntTree(node->right);
    case kNodeSubtract: {
      if (!isIntTree(node->left)) return false;
      const ScriptExprNode* last = node;
      for (const ScriptExprNode* link = node->child; link != nullptr; link = link->child) {
        if (!isIntTree(link->left)) return false;
        last = link;
      }
      return isIntTree(last->right);
    }
    default: return false;
  }
}

bool hasCall(const ScriptExprNode* node) {
  if (node == nullptr) return false;
  return node->kind == kNodeCall || hasCall(node->left) || hasCall(node->right) ||
         hasCall(node->child) || hasCall(node->child2);
}

// Targets whose slot the read of the same l-value in a value tree also uses:
// scalar variables and parameters through their bound references, elements
// of array and string variables and parameters through their index.
bool isAccumulatorKind(int32_t kind) {
  switch (kind) {
    case kNodeLocalInt: case kNodeGlobalInt: case kNodeParameterInt:
    case kNodeLocalFloat: case kNodeGlobalFloat: case kNodeParameterFloat:
    case kNodeLocalIntElement: case kNodeGlobalIntElement: case kNodeParameterIntElement:
    case kNodeLocalFloatElement: case kNodeGlobalFloatElement: case kNodeParameterFloatElement:
    case kNodeLocalByte: case kNodeGlobalByte: case kNodeParameterByte:
      return true;
    default: return false;
  }
}

// Two index trees that give the same index and change nothing: the same
// bound scalar, or equal int constants.
bool sameIndex(const ScriptExprNode* a, const ScriptExprNode* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->kind != b->kind || a->child != nullptr || a->child2 != nullptr ||
      b->child != nullptr || b->child2 != nullptr) {
    return false;
  }
  if (a->kind == kNodeIntValue) return a->index == b->index;
  return (a->intRef != nullptr && a->intRef == b->intRef) ||
         (a->floatRef != nullptr && a->floatRef == b->floatRef);
}

bool sameTarget(const ScriptExprNode* a, const ScriptExprNode* b) {
  return a != nullptr && isAccumulatorKind(a->kind) && a->kind == b->kind &&
         a->variable == b->variable && a->index == b->index && a->member == b->member &&
         a->intRef == b->intRef && a->floatRef == b->floatRef && sameIndex(a->child, b->child) &&
         sameIndex(a->child2, b->child2);
}

}  // namespace

AssignmentForm planAssignment(const ScriptExprNode* value, const ScriptExprNode* target) {
  if (value == nullptr || target == nullptr) return kAssignFloat;
  if (isIntTree(value)) return kAssignInt;
  if (value->kind == kNodeAdd && value->intRef == nullptr && value->floatRef == nullptr &&
      sameTarget(value->left, target) && !hasCall(value->right)) {
    return kAssignAccumulate;
  }
  return kAssignFloat;
}

bool exactIntValue(const ScriptExprNode* node, int32_t* value) {
  if (node->intRef != nullptr) {
    *value = *node->intRef;
    return exactWhole(*value);
  }
  int32_t a = 0, b = 0;
  switch (node->kind) {
    case kNodeAdd:
      return exactIntValue(node->left, &a) && exactIntValue(node->right, &b) &&
             exactResult(int64_t{a} + b, value);
    case kNodeSubtract: {
      if (!exactIntValue(node->left, &a)) return false;
      int64_t difference = a;
      const ScriptExprNode* last = node;
      for (const ScriptExprNode* link = node->child; link != nullptr; link = link->child) {
        if (!exactIntValue(link->left, &b)) return false;
        difference -= b;
        if (!exactWhole(difference)) return false;
        last = link;
      }
      if (!exactIntValue(last->right, &b)) return false;
      return exactResult(last->kind == kNodeAdd ? difference + b : difference - b, value);
    }
    case kNodeMultiply:
      if (!exactIntValue(node->left, &a) || !exactIntValue(node->right, &b)) return false;
      // Zero times a negative number is a float -0, which a float target keeps.
      if ((a == 0 && b < 0) || (b == 0 && a < 0)) return false;
      return exactResult(int64_t{a} * b, value);
    case kNodeRemainder:
      if (!exactIntValue(node->left, &a) || !exactIntValue(node->right, &b)) return false;
      *value = b == 0 ? 0 : safeRemainder(a, b);
      return true;
    default: return false;
  }
}

}  // namespace kro
