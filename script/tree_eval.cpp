// Evaluation of expression trees, condition tests, stores through l-value
// trees and the binding of call arguments from argument-list trees.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "script/binding.h"
#include "script/code_index.h"
#include "script/code_slices.h"
#include "script/expression_tree.h"
#include "script/interpreter.h"
#include "script/script_records.h"
#include "script/variable_access.h"

namespace kro {

namespace {

// Which table an operand kind reads: 'V', 'G', 'P', 'T' or 0.
char nodeScope(int32_t kind) {
  switch (kind) {
    case kNodeLocalInt: case kNodeLocalFloat: case kNodeLocalIntElement:
    case kNodeLocalFloatElement: case kNodeLocalByte:
      return 'V';
    case kNodeGlobalInt: case kNodeGlobalFloat: case kNodeGlobalIntElement:
    case kNodeGlobalFloatElement: case kNodeGlobalByte:
      return 'G';
    case kNodeParameterInt: case kNodeParameterFloat: case kNodeParameterIntElement:
    case kNodeParameterFloatElement: case kNodeParameterByte:
      return 'P';
    case kNodeHostInt: case kNodeHostFloat: case kNodeHostIntElement: case kNodeHostFloatElement:
      return 'T';
    default:
      break;
  }
  // Member kinds are told apart by range: each scope has four in a row, the first being the int
  // member to which operandKind adds 0 to 3.
  if (kind >= kNodeGlobalMemberInt && kind < kNodeGlobalMemberInt + 4) return 'G';
  if (kind >= kNodeLocalMemberInt && kind < kNodeLocalMemberInt + 4) return 'V';
  if (kind >= kNodeParameterMemberInt && kind < kNodeParameterMemberInt + 4) return 'P';
  return 0;
}

bool isIndexedKind(int32_t kind) {
  // Holds only while the enum keeps the int element and byte kinds in one run and the float
  // element kinds in another. A kind inserted between them would be taken for an indexed one.
  return (kind >= kNodeLocalIntElement && kind <= kNodeParameterByte) ||
         (kind >= kNodeLocalFloatElement && kind <= kNodeParameterFloatElement);
}

bool isMemberKind(int32_t kind) {
  // Needs the global members to come first and the parameter members last among the member kinds,
  // with the locals between.
  return kind >= kNodeGlobalMemberInt && kind < kNodeParameterMemberInt + 4;
}

// Cleared argument records point here with textSize 0, so their text is never null.
char emptyText[1] = {'\0'};

// A bound leaf's value without a call; any other node through its evaluation.
inline int32_t treeLeafInt(ScriptFunction* f, const ScriptExprNode* node) {
  // A null node falls through to evalTreeInt, which returns 0, so an absent operand counts as 0.
  if (node != nullptr && node->intRef != nullptr) {
    // Ints pass through float even when an int is wanted, so large values lose low bits: 16777217
    // becomes 16777216.
    return truncateFloatToInt(static_cast<float>(*node->intRef));
  }
  if (node != nullptr && node->floatRef != nullptr) return truncateFloatToInt(*node->floatRef);
  return f->evalTreeInt(node);
}

inline float treeLeafFloat(ScriptFunction* f, const ScriptExprNode* node) {
  return isBoundLeaf(node) ? boundLeafFloat(node) : f->evalTreeFloat(node);
}

}  // namespace

ScriptVariable* ScriptFunction::codeVariable(char letter, uint8_t indexByte) {
  // Forwards to the const overload. The inner cast is what selects it; without it this method
  // would call itself endlessly.
  return const_cast<ScriptVariable*>(
      static_cast<const ScriptFunction*>(this)->codeVariable(letter, indexByte));
}

// Looks up a variable by scope letter and coded number. Null for a byte that codes no number, a
// number at or beyond the scope's count, absent globals, or another letter such as 'T'.
const ScriptVariable* ScriptFunction::codeVariable(char letter, uint8_t indexByte) const {
  const int index = codeIndex(static_cast<char>(indexByte));
  if (index < 0) return nullptr;
  if (letter == 'V') return index < localCount ? &locals[index] : nullptr;
  if (letter == 'P') return index < parameterCount ? &arguments[index] : nullptr;
  if (letter == 'G') return globals != nullptr && index < globalCount ? &globals[index] : nullptr;
  return nullptr;
}

// The storage an operand node names; index trees are evaluated here, the
// second after the first.
static ScriptSlot treeSlot(ScriptFunction* f, const ScriptExprNode* node) {
  // Plain scalars are settled here, before any index tree is looked at.
  const ScriptSlot scalar = scalarLeafSlot(node);
  if (scalar.type != kSlotNone) return scalar;
  // An element of an array or string variable, its index a tree.
  if (node->variable != nullptr && node->child2 == nullptr && isIndexedKind(node->kind) &&
      node->variable->type != kScriptStruct) {
    // A shortcut past the general lookup for elements with a known variable. Structs and operands
    // with a second index need the longer way below. An absent index means element 0.
    return arrayElementSlot(node->variable,
                            node->child != nullptr ? treeLeafInt(f, node->child) : 0);
  }
  const char scope = nodeScope(node->kind);
  // No table belongs to this kind, so the operand gets the empty slot.
  if (scope == 0) return {kSlotNone, nullptr};
  // Member kinds do not tell whether an index was written, so for them the presence of the child
  // tree decides.
  const bool indexed = isIndexedKind(node->kind) || (isMemberKind(node->kind) && node->child);
  const int32_t index = node->child != nullptr ? treeLeafInt(f, node->child) : 0;
  const int32_t second = node->child2 != nullptr ? treeLeafInt(f, node->child2) : 0;
  if (scope == 'T') return hostSlot(f->bindingTable, node->index, indexed, index);
  ScriptVariable* v = node->variable != nullptr
                         ? node->variable
                         : f->codeVariable(scope, static_cast<uint8_t>(codeIndexByte(node->index)));
  // member is passed on only for member kinds; for other kinds the field may hold a number that
  // has no meaning.
  return variableSlot(f->structs, v, indexed, index, isMemberKind(node->kind) ? node->member : 0,
                      second);
}

// Evaluates in ints throughout, so each division inside the tree drops its fraction before the
// next step. evalTreeFloat walks the same tree in floats: 7/2 gives 3.5 there.
int32_t ScriptFunction::evalTreeInt(const ScriptExprNode* node) {
  if (node == nullptr) return 0;
  if (node->intRef != nullptr) return truncateFloatToInt(static_cast<float>(*node->intRef));
  if (node->floatRef != nullptr) return truncateFloatToInt(*node->floatRef);
  switch (node->kind) {
    case kNodeAdd: {
      // Held in a local so that the right side runs first. C++ leaves the order of function
      // arguments open, and operands may contain calls with effects on each other.
      const int32_t right = treeLeafInt(this, node->right);
      return wrapAdd(treeLeafInt(this, node->left), right);
    }
    case kNodeSubtract: {
      int32_t value = treeLeafInt(this, node->left);
      const ScriptExprNode* last = node;
      // Follows the chain buildTree made: for 10-4+3, value starts at 10, the link's left takes
      // off 4 to give 6, and the link, being kNodeAdd, adds its right 3 for 9.
      for (const ScriptExprNode* link = node->child; link != nullptr; link = link->child) {
        value = wrapSubtract(value, treeLeafInt(this, link->left));
        last = link;
      }
      const int32_t right = treeLeafInt(this, last->right);
      return last->kind == kNodeAdd ? wrapAdd(value, right) : wrapSubtract(value, right);
    }
    case kNodeMultiply: {
      const int32_t right = treeLeafInt(this, node->right);
      return wrapMultiply(treeLeafInt(this, node->left), right);
    }
    case kNodeDivide: {
      const int32_t right = treeLeafInt(this, node->right);
      // With a zero divisor the left side is not evaluated at all, so a call in it does not run.
      if (right == 0) return kTreeDivisionByZero;
      return safeDivide(treeLeafInt(this, node->left), right);
    }
    case kNodeRemainder: {
      const int32_t right = treeLeafInt(this, node->right);
      if (right == 0) return 0;
      return safeRemainder(treeLeafInt(this, node->left), right);
    }
    case kNodeCall: {
      ScriptFunction* callee = functionTable[node->index];
      if (callee == nullptr) return 0;
      // Has to come before run: it fills the callee's argument records. The argument expressions
      // are evaluated with this function's variables.
      bindTreeArguments(this, callee, node->child);
      return callee->run(externalPass, node->text);
    }
    // Reached only by nodes that bindLeaves has not visited; bound ones returned above through
    // intRef.
    case kNodeIntValue: return node->index;
    case kNodeFloatValue: return truncateToInt(node->floatValue);
    case kNodeMath: {
      const char letter = node->text != nullptr ? node->text[0] : '\0';
      if (letter == 'U') {
        // The absolute value is worked out in ints: -5 gives 0 - (-5) = 5. Negating INT32_MIN with
        // a plain minus would overflow, which C++ leaves undefined, so the subtraction goes
        // through wrapSubtract.
        const int32_t value = treeLeafInt(this, node->child);
        return value < 0 ? wrapSubtract(0, value) : value;
      }
      // The argument is evaluated as a float and only the result is cut to an int, so fractions
      // inside the argument still count.
      return truncateToInt(scriptMathFunction(letter, treeLeafFloat(this, node->child)));
    }
    default: return readSlotInt(treeSlot(this, node));
  }
}

float ScriptFunction::evalTreeFloat(const ScriptExprNode* node) {
  if (node == nullptr) return 0.0f;
  if (node->intRef != nullptr) return static_cast<float>(*node->intRef);
  if (node->floatRef != nullptr) return *node->floatRef;
  switch (node->kind) {
    case kNodeAdd: {
      const float right = treeLeafFloat(this, node->right);
      return treeLeafFloat(this, node->left) + right;
    }
    case kNodeSubtract: {
      float value = treeLeafFloat(this, node->left);
      const ScriptExprNode* last = node;
      for (const ScriptExprNode* link = node->child; link != nullptr; link = link->child) {
        value -= treeLeafFloat(this, link->left);
        last = link;
      }
      const float right = treeLeafFloat(this, last->right);
      return last->kind == kNodeAdd ? value + right : value - right;
    }
    case kNodeMultiply: {
      const float right = treeLeafFloat(this, node->right);
      return treeLeafFloat(this, node->left) * right;
    }
    case kNodeDivide: {
      // The left side runs first here, unlike in the other float operations on two operands and in
      // the int division.
      const float left = treeLeafFloat(this, node->left);
      return left / treeLeafFloat(this, node->right);
    }
    case kNodeRemainder: {
      // Remainder works on whole numbers even in float evaluation: 7.9 % 3.5 is taken as 7 % 3 and
      // gives 1.
      const int32_t right = truncateFloatToInt(treeLeafFloat(this, node->right));
      const int32_t left = truncateFloatToInt(treeLeafFloat(this, node->left));
      return right == 0 ? 0.0f : static_cast<float>(safeRemainder(left, right));
    }
    case kNodeCall: {
      ScriptFunction* callee = functionTable[node->index];
      if (callee == nullptr) return 0.0f;
      bindTreeArguments(this, callee, node->child);
      return callee->runFloat(externalPass, node->text);
    }
    case kNodeIntValue: return static_cast<float>(node->index);
    case kNodeFloatValue: return node->floatValue;
    case kNodeMath:
      return scriptMathFunction(node->text != nullptr ? node->text[0] : '\0',
                                treeLeafFloat(this, node->child));
    default: return readSlotFloat(treeSlot(this, node));
  }
}

bool ScriptFunction::testTree(const ScriptExprNode* node) {
  if (node == nullptr) return false;
  switch (node->kind) {
    // The right side is tested only when the left does not settle the result, so calls in it may
    // not run.
    case kNodeAnd: return testTree(node->left) && testTree(node->right);
    case kNodeOr: return testTree(node->left) || testTree(node->right);
    case kNodeEqual:
    case kNodeNotEqual: {
      // Equality compares the whole parts, while the ordering comparisons below use the full
      // floats: 2.9 and 2.1 are equal here as 2 and 2, yet 2.9 > 2.1 holds as well.
      const int32_t left = truncateFloatToInt(treeLeafFloat(this, node->left));
      const int32_t right = truncateFloatToInt(treeLeafFloat(this, node->right));
      return node->kind == kNodeEqual ? left == right : left != right;
    }
    case kNodeGreaterEqual:
    case kNodeLessEqual:
    case kNodeGreater:
    case kNodeLess: {
      // Evaluated into a local so that the left side runs before the right.
      const float left = treeLeafFloat(this, node->left);
      return compareTreeFloats(node->kind, left, treeLeafFloat(this, node->right));
    }
    default: return false;
  }
}

// The code text is ignored; the tree alone names the target. A null tree drops the value, and so
// does one without storage, such as an unknown operand.
void ScriptFunction::storeTreeFloat(const char*, float value, const ScriptExprNode* node) {
  if (node != nullptr) writeSlotFloat(treeSlot(this, node), value);
}

void ScriptFunction::addTreeFloat(const char*, float amount, const ScriptExprNode* node) {
  if (node != nullptr) addSlotFloat(treeSlot(this, node), amount);
}

void ScriptFunction::storeTreeInt(const char*, int32_t value, const ScriptExprNode* node) {
  if (node != nullptr) writeSlotInt(treeSlot(this, node), value);
}

void ScriptFunction::accumulateTree(const ScriptExprNode* target, const ScriptExprNode* amount) {
  // The amount first, as the float sum evaluates its right side first.
  const float added = treeLeafFloat(this, amount);
  // The slot is found once and used for both the read and the write, so a call in the target's
  // index runs a single time.
  const ScriptSlot slot = treeSlot(this, target);
  writeSlotFloat(slot, readSlotFloat(slot) + added);
}

void clearArguments(ScriptFunction* callee) {
  // A script function reads only its parameters' records; a native handler
  // may read every record.
  const int records = callee->callKind == 0 && callee->parameterCount < kScriptMaxParameters
                          ? callee->parameterCount
                          : kScriptMaxParameters;
  // The type is left alone, because it decides how bindTreeArguments fills the record.
  for (int i = 0; i < records; ++i) {
    ScriptVariable& record = callee->arguments[i];
    record.intValue = 0;
    record.floatValue = 0.0f;
    record.text = emptyText;
    record.textSize = 0;
  }
}

// Copies the text into the callee's own buffer for that record, so what the callee writes there
// does not reach the caller's string.
void bindStringArgument(ScriptFunction* callee, int record, const char* source,
                        int32_t sourceSize) {
  ScriptVariable& argument = callee->arguments[record];
  char* const buffer = callee->argumentTexts[record];
  // A null source or a negative size is passed as an empty string.
  if (source == nullptr || sourceSize < 0) {
    source = "";
    sourceSize = 0;
  }
  // When the source already is this buffer there is nothing to copy; only the record's text and
  // size are set again.
  if (source != buffer) {
    const size_t length =
        strnlen(source, static_cast<size_t>(std::min<int32_t>(sourceSize, kScriptCodeSize - 1)));
    // length is at most kScriptCodeSize - 1, which leaves room for the terminator in a buffer of
    // kScriptCodeSize bytes. memmove allows for a source that overlaps the buffer.
    memmove(buffer, source, length);
    buffer[length] = '\0';
  }
  argument.text = buffer;
  argument.textSize = kScriptCodeSize;
}

// Takes over the source's layout and storage fields and keeps the record's own type. A null or
// non-struct source leaves the record as it was.
void bindStructArgument(ScriptFunction* callee, int record, const ScriptVariable* source) {
  ScriptVariable& argument = callee->arguments[record];
  if (source == nullptr || source->type != kScriptStruct) return;
  argument.structIndex = source->structIndex;
  argument.ints = source->ints;
  argument.floats = source->floats;
  argument.elementCount = source->elementCount;
  argument.byteSize = source->byteSize;
}

void bindTreeArguments(ScriptFunction* caller, ScriptFunction* callee, const ScriptExprNode* list) {
  // Clearing first means that an argument the call leaves out reads as 0 or empty text, not as the
  // value from an earlier call.
  clearArguments(callee);
  int record = 0;
  // List node and record advance together. Nodes beyond kScriptMaxParameters are not bound.
  for (const ScriptExprNode* node = list; node != nullptr && record < kScriptMaxParameters;
       node = node->child, ++record) {
    ScriptVariable& argument = callee->arguments[record];
    // The types must be the ones buildArgumentList saw, since a node carries only what its type
    // called for: a tree in right for numbers, text for strings and structs.
    switch (argument.type) {
      case kScriptInt: argument.intValue = treeLeafInt(caller, node->right); break;
      case kScriptFloat: argument.floatValue = treeLeafFloat(caller, node->right); break;
      case kScriptString: {
        const char* source = node->text;
        int32_t size = source != nullptr ? kScriptCodeSize : 0;  // a literal ends in its text
        // Not a literal, so text starts with the variable's letter and number byte.
        // buildArgumentList took this path only for at least two bytes.
        if (node->index != -666 && node->text != nullptr) {
          const ScriptVariable* v =
              caller->codeVariable(node->text[0], static_cast<uint8_t>(node->text[1]));
          const bool text = v != nullptr && v->type == kScriptString;
          // A variable that is not a string is passed as null with size 0, which
          // bindStringArgument turns into an empty string.
          source = text ? v->text : nullptr;
          size = text ? v->textSize : 0;
        }
        bindStringArgument(callee, record, source, size);
        break;
      }
      case kScriptStruct:
        // A non-empty text has a readable second byte, at worst its terminator, so text[1] stays
        // within the copy.
        if (node->text != nullptr && node->text[0] != '\0') {
          bindStructArgument(callee, record,
                             caller->codeVariable(node->text[0], static_cast<uint8_t>(node->text[1])));
        }
        break;
      default: break;
    }
  }
}

}  // namespace kro
