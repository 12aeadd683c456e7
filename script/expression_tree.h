// ScriptExprNode: the expression trees the translator builds from code strings
// and binds to the storage their leaves read, so that the statement walk
// evaluates without scanning text.
#pragma once

#include <cstdint>

#include "script/variable_access.h"

namespace kro {

struct ScriptVariable;

// Node kinds (-1 for argument-list and unfinished nodes).
enum ScriptNodeKind : int32_t {
  kNodeUnknown = 0,
  kNodeAdd = 1,
  kNodeSubtract = 2,
  kNodeMultiply = 3,
  kNodeDivide = 4,
  kNodeRemainder = 5,
  kNodeLocalInt = 6,
  kNodeGlobalInt = 7,
  kNodeHostInt = 8,
  kNodeParameterInt = 9,
  kNodeConstantInt = 10,
  kNodeCall = 11,
  kNodeIntValue = 12,
  kNodeFloatValue = 13,
  kNodeMath = 14,
  kNodeLocalFloat = 15,
  kNodeGlobalFloat = 16,
  kNodeHostFloat = 17,
  kNodeParameterFloat = 18,
  kNodeConstantFloat = 19,
  kNodeLocalIntElement = 20,
  kNodeGlobalIntElement = 21,
  kNodeHostIntElement = 22,
  kNodeParameterIntElement = 23,
  kNodeLocalByte = 25,
  kNodeGlobalByte = 26,
  kNodeParameterByte = 28,
  kNodeAnd = 30,
  kNodeOr = 31,
  kNodeEqual = 32,
  kNodeGreaterEqual = 33,
  kNodeLessEqual = 34,
  kNodeGreater = 35,
  kNodeLess = 36,
  kNodeNotEqual = 37,
  kNodeLocalFloatElement = 38,
  kNodeGlobalFloatElement = 39,
  kNodeHostFloatElement = 40,
  kNodeParameterFloatElement = 41,
  kNodeScaledInt = 42,
  kNodeGlobalMemberInt = 44,   // then float, int-array element, float-array element
  kNodeLocalMemberInt = 48,
  kNodeParameterMemberInt = 52,
};

struct ScriptExprNode {
  char* text = nullptr;
  int32_t kind = -1;
  ScriptExprNode* left = nullptr;
  ScriptExprNode* right = nullptr;
  ScriptExprNode* child = nullptr;
  ScriptExprNode* child2 = nullptr;
  int32_t member = 0;
  int32_t index = 0;
  float floatValue = 0.0f;
  int32_t* intRef = nullptr;
  float* floatRef = nullptr;
  // The local, global or parameter record an operand names, found once when
  // the tree is built.
  ScriptVariable* variable = nullptr;

  static void release(ScriptExprNode* node);
};

// The slot of a scalar local, global or parameter leaf, bound when its tree
// was built; none for any other node. Inline: assignments and loop steps
// store through it on every run.
inline ScriptSlot scalarLeafSlot(const ScriptExprNode* node) {
  if (node->child != nullptr || node->child2 != nullptr) return {kSlotNone, nullptr};
  switch (node->kind) {
    case kNodeLocalInt: case kNodeGlobalInt: case kNodeParameterInt:
      return {node->intRef != nullptr ? kSlotInt : kSlotNone, node->intRef};
    case kNodeLocalFloat: case kNodeGlobalFloat: case kNodeParameterFloat:
      return {node->floatRef != nullptr ? kSlotFloat : kSlotNone, node->floatRef};
    default: return {kSlotNone, nullptr};
  }
}

// The ordering comparisons ">=", "<=", ">" and "<" of condition trees, taken
// between float values (false with a NaN).
inline bool isOrderingKind(int32_t kind) { return kind >= kNodeGreaterEqual && kind <= kNodeLess; }

inline bool compareTreeFloats(int32_t kind, float left, float right) {
  if (kind == kNodeGreaterEqual) return left >= right;
  if (kind == kNodeLessEqual) return left <= right;
  if (kind == kNodeGreater) return left > right;
  return left < right;
}

// A leaf bound to an int or a float variable or constant, and its float
// value. Inline: the loop conditions compare two of them on every turn.
inline bool isBoundLeaf(const ScriptExprNode* node) {
  return node != nullptr && (node->intRef != nullptr || node->floatRef != nullptr);
}

inline float boundLeafFloat(const ScriptExprNode* node) {
  return node->intRef != nullptr ? static_cast<float>(*node->intRef) : *node->floatRef;
}

}  // namespace kro
