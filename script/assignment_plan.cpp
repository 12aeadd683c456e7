// The forms of plain assignments and the exact int evaluation.
#include "script/assignment_plan.h"

#include "script/code_slices.h"
#include "script/expression_tree.h"

namespace kro {

namespace {

// Beyond +-2^24: the value of a tree that float may not compute exactly.
constexpr int64_t kNotExact = int64_t{1} << 40;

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

// Targets whose slot the read of the same l-value in a value tree also uses,
// found through an index: elements of array and string variables and
// parameters. A scalar's slot is its bound reference, read and written
// without a search, so it keeps the float form.
bool isAccumulatorKind(int32_t kind) {
  switch (kind) {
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

int64_t exactTreeValue(const ScriptExprNode* node) {
  switch (node->kind) {
    case kNodeAdd: {
      const int64_t left = exactOperand(node->left);
      const int64_t right = exactOperand(node->right);
      if (!exactWhole(left) || !exactWhole(right)) return kNotExact;
      return left + right;
    }
    case kNodeSubtract: {
      int64_t difference = exactOperand(node->left);
      const ScriptExprNode* last = node;
      for (const ScriptExprNode* link = node->child; link != nullptr; link = link->child) {
        const int64_t term = exactOperand(link->left);
        if (!exactWhole(difference) || !exactWhole(term)) return kNotExact;
        difference -= term;
        last = link;
      }
      const int64_t term = exactOperand(last->right);
      if (!exactWhole(difference) || !exactWhole(term)) return kNotExact;
      return last->kind == kNodeAdd ? difference + term : difference - term;
    }
    case kNodeMultiply: {
      const int64_t left = exactOperand(node->left);
      const int64_t right = exactOperand(node->right);
      if (!exactWhole(left) || !exactWhole(right)) return kNotExact;
      // Zero times a negative number is a float -0, which a float target keeps.
      if ((left == 0 && right < 0) || (right == 0 && left < 0)) return kNotExact;
      return left * right;
    }
    case kNodeRemainder: {
      const int64_t left = exactOperand(node->left);
      const int64_t right = exactOperand(node->right);
      if (!exactWhole(left) || !exactWhole(right)) return kNotExact;
      // Within the range both fit an int, whose division is the cheaper one.
      return right == 0 ? 0 : static_cast<int32_t>(left) % static_cast<int32_t>(right);
    }
    default: return kNotExact;
  }
}

}  // namespace kro
