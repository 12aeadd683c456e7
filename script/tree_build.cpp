// The expression-tree builder: code strings into ScriptExprNode trees, leaves
// bound to the storage they read. Bytes below 128 where a number is expected,
// and numbers beyond their table, make a node that reads 0 and writes nothing.
#include <cstdlib>
#include <cstring>

#include "script/binding.h"
#include "script/code_index.h"
#include "script/code_slices.h"
#include "script/expression_tree.h"
#include "script/script_records.h"

namespace kro {

namespace {

// Hands back a malloc'd, terminated copy that the caller owns, or null when memory runs out. A
// negative count is taken as 0: a call cut off right after its '(' has length 4, so buildTree asks
// for 4 - 5 = -1 bytes and gets an empty string.
char* copyTreeRange(const char* text, int start, int count) {
  if (count < 0) count = 0;
  char* copy = static_cast<char*>(malloc(static_cast<size_t>(count) + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text + start, static_cast<size_t>(count));
  copy[count] = '\0';
  return copy;
}

// Used for an empty range. Since the number sits in index, an unbound node of this kind is read
// straight from there.
ScriptExprNode* constantNode(int32_t value) {
  ScriptExprNode* node = new ScriptExprNode;
  node->kind = kNodeIntValue;
  node->index = value;
  return node;
}

// First '+' or '-' (or the given operators) at or after from whose text since
// segmentStart is balanced; a sign at segmentStart counts.
int findChainOperator(const char* code, int segmentStart, int end, const char* operators) {
  for (int i = segmentStart; i < end; ++i) {
    // strchr also matches the terminating zero of operators, so a zero byte in code has to be
    // ruled out separately or it would count as an operator.
    if (strchr(operators, code[i]) != nullptr && code[i] != '\0' &&
        (i == segmentStart || isBalancedCode(code, segmentStart, i - segmentStart))) {
      return i;
    }
  }
  return -1;
}

// Counts up to the kBindingEnd row, so a table without that row would be read past its end. A null
// table has 0 rows, which makes every 'T' number unknown.
int bindingVariableRows(const ScriptBinding* table) {
  int rows = 0;
  if (table != nullptr) {
    while (table[rows].kind != kBindingEnd) ++rows;
  }
  return rows;
}

// Same rule as for bindings, but here the closing row is the one whose kind is -1.
int constantRows(const ScriptNamedConstant* table) {
  int rows = 0;
  if (table != nullptr) {
    while (table[rows].kind != -1) ++rows;
  }
  return rows;
}

}  // namespace

// Frees a whole tree, children before their node. Each node must hang from one parent, or it would
// be freed twice. The text comes from copyTreeRange and so goes to free, while the node goes to
// delete. variable, intRef and floatRef are left alone because they point at storage the tree does
// not own.
void ScriptExprNode::release(ScriptExprNode* node) {
  if (node == nullptr) return;
  release(node->child2);
  release(node->child);
  release(node->left);
  release(node->right);
  free(node->text);
  delete node;
}

void ScriptFunction::releaseTrees() {
  for (int i = 0; i < statementCount; ++i) {
    ScriptStatement& s = statements[i];
    ScriptExprNode::release(s.tree1);
    ScriptExprNode::release(s.tree2);
    ScriptExprNode::release(s.tree3);
    // Cleared so that a second call finds null pointers and releases nothing.
    s.tree1 = s.tree2 = s.tree3 = nullptr;
  }
}

// The kind of an operand "X" i [":(" index ")"] ["~" m [":(" index ")"]].
static int32_t operandKind(const ScriptFunction* f, char letter, int index, bool indexed,
                           int member) {
  if (letter == 'T') {
    // The number comes from the code string, so it is checked against the table here; bindLeaves
    // later indexes the same table without a check.
    if (index >= bindingVariableRows(f->bindingTable)) return kNodeUnknown;
    const int32_t rowKind = f->bindingTable[index].kind;
    if (indexed) return rowKind == 4 ? kNodeHostIntElement : kNodeHostFloatElement;
    return rowKind == kBindingInt ? kNodeHostInt : kNodeHostFloat;
  }
  if (letter == 'C') {
    if (index >= constantRows(f->constantTable)) return kNodeUnknown;
    return f->constantTable[index].kind == 1 ? kNodeConstantInt : kNodeConstantFloat;
  }
  // codeVariable takes the coded byte rather than the number, so the index is encoded again before
  // the lookup.
  const ScriptVariable* v = f->codeVariable(letter, static_cast<uint8_t>(codeIndexByte(index)));
  if (v == nullptr) return kNodeUnknown;
  // The row used in all three tables below: 0 for locals, 1 for globals, 2 for parameters.
  const int slot = letter == 'V' ? 0 : letter == 'G' ? 1 : 2;
  static const int32_t kScalar[3][2] = {{kNodeLocalInt, kNodeLocalFloat},
                                        {kNodeGlobalInt, kNodeGlobalFloat},
                                        {kNodeParameterInt, kNodeParameterFloat}};
  static const int32_t kElement[3][3] = {
      {kNodeLocalIntElement, kNodeLocalFloatElement, kNodeLocalByte},
      {kNodeGlobalIntElement, kNodeGlobalFloatElement, kNodeGlobalByte},
      {kNodeParameterIntElement, kNodeParameterFloatElement, kNodeParameterByte}};
  static const int32_t kMember[3] = {kNodeLocalMemberInt, kNodeGlobalMemberInt,
                                     kNodeParameterMemberInt};
  // For a struct the field's type alone picks the kind; whether an index was given shows only in
  // the child trees. An operand without '~' arrives with member 0 and so names the first field.
  if (v->type == kScriptStruct) {
    if (f->structs == nullptr || v->structIndex < 0 || v->structIndex >= kScriptMaxStructs ||
        member < 0) {
      return kNodeUnknown;
    }
    const ScriptStructDef& def = f->structs[v->structIndex];
    if (member >= def.fieldCount) return kNodeUnknown;
    switch (def.fieldTypes[member]) {
      case kScriptInt: return kMember[slot];
      // The four member kinds of a scope must stay consecutive in the order int, float, int array,
      // float array. nodeScope relies on the same runs of four.
      case kScriptFloat: return kMember[slot] + 1;
      case kScriptIntArray: return kMember[slot] + 2;
      case kScriptFloatArray: return kMember[slot] + 3;
      default: return kNodeUnknown;
    }
  }
  // Without an index only plain ints and floats can be read; a whole array or string has no value
  // as an operand.
  if (!indexed) {
    if (v->type == kScriptInt) return kScalar[slot][0];
    if (v->type == kScriptFloat) return kScalar[slot][1];
    return kNodeUnknown;
  }
  if (v->type == kScriptIntArray) return kElement[slot][0];
  if (v->type == kScriptFloatArray) return kElement[slot][1];
  if (v->type == kScriptString) return kElement[slot][2];
  return kNodeUnknown;
}

// Recursive descent over code[start, start + length). Sums are split before products, so products
// bind tighter: 2+3*4 splits at '+', the right side becomes 3*4 = 12, and the result is 14. What
// holds no operator outside parentheses is a math call, a script call, an operand or a number. The
// caller owns the tree, whose leaves stay unbound until bindLeaves runs.
ScriptExprNode* ScriptFunction::buildTree(const char* code, int start, int length) {
  stripCodeGroups(code, &start, &length);
  // The empty text left of a leading sign ends up here, so a split at the '-' of "-5" yields 0 -
  // 5.
  if (length <= 0) return constantNode(0);
  const int end = start + length;
  const bool indexed = length >= 3 && code[start + 2] == ':';
  const char first = code[start];
  ScriptExprNode* node = nullptr;
  if (classifyCodeExpression(code, start, length) & ~1) {
    const int sign = findChainOperator(code, start, end, "+-");
    // Everything after the first '+' becomes the right side, even if it holds a '-': a+b-c is
    // built as a+(b-c), which has the same value.
    if (sign >= 0 && code[sign] == '+') {
      node = new ScriptExprNode;
      node->kind = kNodeAdd;
      node->left = buildTree(code, start, sign - start);
      node->right = buildTree(code, sign + 1, end - sign - 1);
      return node;
    }
    if (sign >= 0) {
      // a - b - c ... : a chain read from left to right.
      ScriptExprNode* head = new ScriptExprNode;
      // A subtraction cannot simply nest to the right: 10-3-2 would become 10-(3-2) = 9. Instead
      // the head holds 10, a link on child holds 3 in its left, and the last node's right holds 2,
      // so evaluation runs 10-3 = 7, then 7-2 = 5.
      head->kind = kNodeSubtract;
      head->left = buildTree(code, start, sign - start);
      ScriptExprNode* last = head;
      int segment = sign + 1;
      for (;;) {
        const int at = findChainOperator(code, segment, end, "+-");
        if (at < 0) {
          // Only the last node of the chain gets a right side; the evaluators and bindLeaves count
          // on finding it there.
          last->right = buildTree(code, segment, end - segment);
          return head;
        }
        ScriptExprNode* next = new ScriptExprNode;
        next->kind = kNodeSubtract;
        next->left = buildTree(code, segment, at - segment);
        last->child = next;
        last = next;
        // A '+' ends the chain, since the rest can be added as one tree. For a-b+c the link keeps
        // b in left, turns into kNodeAdd and takes c as right: the evaluator subtracts b first and
        // adds c last.
        if (code[at] == '+') {
          next->kind = kNodeAdd;
          next->right = buildTree(code, at + 1, end - at - 1);
          return head;
        }
        segment = at + 1;
      }
    }
    int product = -1;
    for (int i = start; i < end && product < 0; ++i) {
      if ((code[i] == '*' || code[i] == '/' || code[i] == '%') &&
          isBalancedCode(code, start, i - start)) {
        product = i;
      }
    }
    if (product >= 0) {
      node = new ScriptExprNode;
      node->kind = code[product] == '*' ? kNodeMultiply
                   : code[product] == '/' ? kNodeDivide
                                          : kNodeRemainder;
      node->left = buildTree(code, start, product - start);
      node->right = buildTree(code, product + 1, end - product - 1);
      return node;
    }
    // Operators inside an index or an argument list do not split the range, so indexed operands,
    // math calls and 'F' calls go on to the code below. Anything else cannot be read and becomes
    // an unknown node.
    if (!indexed && !isScriptMathLetter(first) && first != 'F') {
      node = new ScriptExprNode;
      node->kind = kNodeUnknown;
      return node;
    }
  }
  if (isScriptMathLetter(first)) {
    node = new ScriptExprNode;
    node->kind = kNodeMath;
    // The letter is kept as a one-character text; the evaluators read text[0] to choose the
    // function.
    node->text = copyTreeRange(code, start, 1);
    node->child = buildTree(code, start + 1, length - 1);
    return node;
  }
  node = new ScriptExprNode;
  if (first == 'F') {
    node->kind = kNodeUnknown;
    // A call is 'F', two position bytes, '(', the arguments and ')'. That makes 5 bytes around the
    // arguments, hence start + 4 and length - 5 below.
    if (length < 4 || code[start + 3] != '(') return node;
    const int position = codeFunctionPosition(code[start + 1], code[start + 2]);
    // The callee must already be in the table with its argument types set, because
    // buildArgumentList reads them to decide how each argument is parsed.
    if (position < 0 || position >= kScriptMaxFunctions || functionTable[position] == nullptr) return node;
    node->kind = kNodeCall;
    node->index = position;
    node->text = copyTreeRange(code, start + 4, length - 5);
    if (node->text != nullptr) node->child = buildArgumentList(functionTable[position], node->text);
    return node;
  }
  if (first == 'T' || first == 'G' || first == 'V' || first == 'C' || first == 'P') {
    node->kind = kNodeUnknown;
    const int number = length >= 2 ? codeIndex(code[start + 1]) : -1;
    if (number < 0) return node;
    node->index = number;
    if (indexed) {
      // The '(' stands after the letter, the number and the ':'. If no ')' is found, the index
      // runs to the end of the operand.
      const int open = start + 3;
      const int close = findCodeChar(code, open, end - open, ')');
      node->child = buildTree(code, open, (close >= 0 ? close : end - 1) - open + 1);
    }
    const int tilde = findCodeChar(code, start, length, '~');
    int member = 0;
    if (tilde >= 0) {
      // A '~' with nothing after it gives member -1, which operandKind turns into an unknown node
      // for a struct.
      member = tilde + 1 < end ? codeIndex(code[tilde + 1]) : -1;
      if (tilde + 2 < end && code[tilde + 2] == ':' && tilde + 3 < end) {
        node->child2 = buildTree(code, tilde + 3, end - tilde - 3);
      }
    }
    node->member = member;
    node->kind = operandKind(this, first, node->index, indexed, member);
    if (node->kind != kNodeUnknown) {
      // Spares treeSlot the lookup on later evaluations. It stays null for 'T' and 'C', which
      // codeVariable does not know. The pointer leads into the function's variable arrays, so
      // these must stay in place while the tree is in use.
      node->variable = codeVariable(first, static_cast<uint8_t>(code[start + 1]));
    }
    return node;
  }
  // A number.
  const int point = findCodeChar(code, start, length, '.');
  // The decimal point alone decides: "2.0" becomes a float node, "2" an int node.
  if (point >= 0) {
    node->kind = kNodeFloatValue;
    node->floatValue = static_cast<float>(parseCodeDecimal(code, start, length));
  } else {
    node->kind = kNodeIntValue;
    node->index = parseCodeInt(code, start, length);
  }
  return node;
}

// Null for an empty condition, which testTree takes as false.
ScriptExprNode* ScriptFunction::buildConditionTree(const char* code, int start, int length) {
  stripCodeGroups(code, &start, &length);
  if (length <= 0) return nullptr;
  const int end = start + length;
  const int bits = classifyCodeCondition(code, start, length);
  if (bits & 6) {
    for (int i = start; i < end; ++i) {
      // The first connective outside parentheses splits the text, whichever of the two it is, and
      // the rest is split again on the right: a&b|c becomes And(a, Or(b, c)).
      if ((code[i] == '|' || code[i] == '&') &&
          (i == start || isBalancedCode(code, start, i - start))) {
        ScriptExprNode* node = new ScriptExprNode;
        node->kind = code[i] == '|' ? kNodeOr : kNodeAnd;
        node->left = buildConditionTree(code, start, i - start);
        node->right = buildConditionTree(code, i + 1, end - i - 1);
        return node;
      }
    }
    return nullptr;
  }
  ScriptExprNode* node = new ScriptExprNode;
  const int letter = findComparisonCode(code, start, length);
  if (letter < 0) return node;
  // Indexed by the comparison letter minus 'a', so the order must match the letters: 'b' gives
  // index 1, kNodeEqual, and 'f' gives 5, kNodeGreater.
  static const int32_t kKinds[6] = {kNodeNotEqual, kNodeEqual, kNodeLessEqual,
                                    kNodeGreaterEqual, kNodeLess, kNodeGreater};
  node->kind = kKinds[code[letter] - 'a'];
  node->left = buildTree(code, start, letter - start);
  node->right = buildTree(code, letter + 1, end - letter - 1);
  return node;
}

// Makes one node per argument, linked through child, so that a node's place in the list is its
// record number. Numbers keep their tree in right, strings and structs their text;
// bindTreeArguments reads them back by the same types.
ScriptExprNode* ScriptFunction::buildArgumentList(const ScriptFunction* callee, const char* code) {
  if (code == nullptr || code[0] == '\0') return nullptr;
  ScriptExprNode* head = nullptr;
  ScriptExprNode* last = nullptr;
  const int length = static_cast<int>(strlen(code));
  int start = 0;
  // start <= length lets a trailing comma count: "1," has length 2, the second round starts at 2
  // and sees an empty argument, which is 0 for a number. Without the comma, start is already 3
  // past a length of 2 and the loop ends.
  for (int record = 0; record < kScriptMaxParameters && start <= length; ++record) {
    int depth = 0;
    bool quoted = false;
    int end = start;
    for (; end < length; ++end) {
      if (code[end] == '"') quoted = !quoted;
      if (code[end] == '(') ++depth;
      if (code[end] == ')') --depth;
      if (code[end] == ',' && depth == 0 && !quoted) break;
    }
    // Made even for an argument type none of the branches handles, so that later arguments keep
    // their record numbers.
    ScriptExprNode* node = new ScriptExprNode;
    const ScriptVariable& argument = callee->arguments[record];
    if (argument.type == kScriptInt || argument.type == kScriptFloat) {
      node->right = buildTree(code, start, end - start);
      bindLeaves(node->right);
    } else if (argument.type == kScriptString) {
      if (end - start >= 2 && (code[start] == 'G' || code[start] == 'V') &&
          codeIndex(code[start + 1]) >= 0) {
        node->index = codeIndex(code[start + 1]);
        node->text = copyTreeRange(code, start, end - start);
      } else {
        const int open = findCodeChar(code, start, end - start, '"');
        const int close = open >= 0 ? findCodeChar(code, open + 1, end - open - 1, '"') : -1;
        // Marks a literal. Variable numbers are never negative here, so the two cannot be
        // confused.
        node->index = -666;
        if (open < 0) {
          node->text = copyTreeRange(code, start, 0);
        } else {
          // If the closing quote is absent, the literal runs to the end of the argument.
          node->text = copyTreeRange(code, open + 1, (close >= 0 ? close : end) - open - 1);
        }
      }
    } else if (argument.type == kScriptStruct) {
      node->text = copyTreeRange(code, start, end - start);
    }
    if (head == nullptr) {
      head = node;
    } else {
      last->child = node;
    }
    last = node;
    start = end + 1;
  }
  return head;
}

// Gives leaves the address of their value, so that evaluation reads the current value without a
// lookup. Elements and struct members get no address of their own, because their place depends on
// an index; only their index trees are bound.
void ScriptFunction::bindLeaves(ScriptExprNode* node) {
  if (node == nullptr) return;
  ScriptVariable* v = nullptr;
  switch (node->kind) {
    case kNodeLocalInt:
    case kNodeGlobalInt:
    case kNodeParameterInt:
    case kNodeLocalFloat:
    case kNodeGlobalFloat:
    case kNodeParameterFloat: {
      const char letter = node->kind == kNodeLocalInt || node->kind == kNodeLocalFloat ? 'V'
                          : node->kind == kNodeGlobalInt || node->kind == kNodeGlobalFloat
                              ? 'G'
                              : 'P';
      v = codeVariable(letter, static_cast<uint8_t>(codeIndexByte(node->index)));
      if (v == nullptr) break;
      if (node->kind == kNodeLocalInt || node->kind == kNodeGlobalInt ||
          node->kind == kNodeParameterInt) {
        node->intRef = &v->intValue;
      } else {
        node->floatRef = &v->floatValue;
      }
      break;
    }
    case kNodeHostInt: node->intRef = bindingTable[node->index].intVariable; break;
    case kNodeHostFloat: node->floatRef = bindingTable[node->index].floatVariable; break;
    // The address lies inside the node itself, so a bound node must not be copied or moved by
    // value.
    case kNodeIntValue: node->intRef = &node->index; break;
    case kNodeFloatValue: node->floatRef = &node->floatValue; break;
    case kNodeSubtract: {
      bindLeaves(node->left);
      ScriptExprNode* last = node;
      // Walks the subtraction links in a loop, so recursion does not deepen with the length of the
      // chain. The right side is bound once, on the last link, where buildTree put it.
      for (ScriptExprNode* link = node->child; link != nullptr; link = link->child) {
        bindLeaves(link->left);
        last = link;
      }
      bindLeaves(last->right);
      break;
    }
    default:
      bindLeaves(node->left);
      bindLeaves(node->right);
      bindLeaves(node->child);
      bindLeaves(node->child2);
      break;
  }
}

}  // namespace kro
