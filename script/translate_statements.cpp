// ScriptFunction::translate: rewrites every statement of a script function
// into code strings, builds and binds its expression trees and stores the jump
// targets of the control statements.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text.h"
#include "script/assignment_plan.h"
#include "script/code_index.h"
#include "script/expression_tree.h"
#include "script/scratch_strings.h"
#include "script/script_messages.h"
#include "script/script_records.h"
#include "script/script_text.h"
#include "script/translate_text.h"

namespace kro {

namespace {

// Writes code into *text (allocating the 256-byte buffer when there is none).
void setText(char** text, const char* code) {
  // A failed allocation leaves the pointer null, so users of the text still have to test it.
  if (*text == nullptr) *text = static_cast<char*>(malloc(kScriptTextSize));
  if (*text != nullptr) copyString(*text, kScriptTextSize, code);
}

// The statement after the one that closes the block opened at index; the end
// of the body when the block never closes (after a failed parse).
int afterMatch(const ScriptFunction* f, int index, uint8_t open, uint8_t close,
               int* elseTarget) {
  // The opening statement itself is the first count. An else is taken only at count 1, since one
  // inside a nested block is seen at 2 or more, and only the first is kept.
  int count = 1;
  for (int i = index + 1; i < f->statementCount; ++i) {
    const uint8_t kind = f->statements[i].kind;
    if (kind == open) ++count;
    if (kind == close) --count;
    if (elseTarget != nullptr && kind == TYPE_ELSE && count == 1 && *elseTarget == 65535) {
      *elseTarget = i + 1;
    }
    if (count == 0) return i + 1;
  }
  return f->statementCount;
}

}  // namespace

void ScriptFunction::translate() {
  if (callKind != 0) return;
  for (int i = 0; i < statementCount; ++i) {
    ScriptStatement& s = statements[i];
    scriptMessageLine = statementLines[i];
    char** const texts[3] = {&s.textA, &s.textB, &s.textC};
    for (char** text : texts) {
      // Literals must be numbers before the translation starts, or the character in '+' or '<'
      // would be taken for an operator.
      if (*text != nullptr && (*text)[0] != '\0') characterLiteralsToNumbers(*text);
    }
    // Scratch strings live for one statement only. Whatever has to last is copied into the
    // statement's own buffers, and the overflow flag is tested once at the end of the loop body.
    resetScratchStrings();
    scratchOverflow = false;
    auto tree = [&](const char* code) {
      return useExpressionTrees ? buildTree(code, 0, static_cast<int>(strlen(code))) : nullptr;
    };
    auto conditionTree = [&](const char* code) {
      return useExpressionTrees ? buildConditionTree(code, 0, static_cast<int>(strlen(code)))
                                : nullptr;
    };
    switch (s.kind) {
      case TYPE_OPERATION: {
        s.structCopy = 0;
        // left and right may point into the buffers that setText overwrites, so a text must be
        // translated before its own buffer is written.
        const char* left = s.textA != nullptr ? s.textA : "";
        const char* right = s.textC != nullptr ? s.textC : "";
        // Assigning to a whole string means allocating it, and the right side is read as the size:
        // both malloc(100) and a plain 100 give malloc(100). An indexed string such as s[0] is
        // handled by the branches below.
        if (isStringName(left) && strchr(left, '[') == nullptr) {
          const char* inside = textInParens(right);
          char size[kScriptTextSize];
          copyString(size, sizeof(size), inside != nullptr ? inside : right);
          char* sizeCode = joinScratch("malloc(", translateExpression(size), ")");
          setText(&s.textA, translateExpression(left));
          setText(&s.textC, sizeCode);
        } else if (isStructValue(right)) {
          s.structCopy = 1;
          setText(&s.textA, translateExpression(left));
          setText(&s.textC, translateExpression(right));
        } else {
          setText(&s.textA, translateExpression(left));
          if (right[0] != '\0') setText(&s.textC, translateExpression(right));
          // tree1 holds the value and tree3 the destination, the order in which planAssignment
          // receives them after the switch.
          s.tree1 = tree(s.textC != nullptr ? s.textC : "");
          s.tree3 = tree(s.textA);
        }
        break;
      }
      case TYPE_CONDITION: {
        setText(&s.textB, translateCondition(s.textB));
        s.tree1 = conditionTree(s.textB);
        // 65535 marks a condition without an else. With the condition at 4, its else at 7 and its
        // end at 9, both targets are 8; without the else the jump goes to 10.
        int elseTarget = 65535;
        const int end = afterMatch(this, i, TYPE_CONDITION, TYPE_FINCONDITION, &elseTarget);
        s.elseTarget = static_cast<uint16_t>(elseTarget);
        s.jumpTarget = static_cast<uint16_t>(elseTarget != 65535 ? elseTarget : end);
        break;
      }
      case TYPE_RETOUR:
        setText(&s.textC, translateExpression(s.textC));
        // The plan is made from the translated text, so it has to follow setText.
        s.returnPlan = planReturn(this, s.textC);
        break;
      case TYPE_ACTION: {
        if (s.textB == nullptr) break;
        removeBlanksOutsideQuotes(s.textB);
        char name[kScriptTextSize];
        const char* paren = strchr(s.textB, '(');
        // Without a parenthesis the precision is 0 and the name comes out empty.
        snprintf(name, sizeof(name), "%.*s",
                 paren != nullptr ? static_cast<int>(paren - s.textB) : 0, s.textB);
        const char* inside = textInParens(s.textB);
        char arguments[kScriptTextSize];
        copyString(arguments, sizeof(arguments), inside != nullptr ? inside : "");
        const int function = findFunctionIndex(name);
        const int intrinsic = intrinsicNumber(name);
        // A script function takes precedence over an intrinsic of the same name, and method calls
        // are tried last. An index whose table entry is null falls through to those.
        if (function >= 0 && function < kScriptMaxFunctions && functionTable[function] != nullptr) {
          char* argumentCode = translateArguments(arguments);
          char code[kScriptTextSize];
          snprintf(code, sizeof(code), "F%c%c(%s)", codeIndexByte(function / kCodeFunctionBase),
                   codeIndexByte(function % kCodeFunctionBase), argumentCode);
          // This code is put together in a local buffer, so its length is checked here and fed
          // into the same overflow flag.
          if (strlen(code) >= kScratchStringSize) scratchOverflow = true;
          setText(&s.textB, code);
          if (useExpressionTrees) {
            ScriptExprNode* call = new ScriptExprNode;
            call->kind = 11;
            call->index = function;
            // The node needs its own copy of the argument code, because the scratch strings are
            // reset for the next statement.
            call->text = static_cast<char*>(malloc(strlen(argumentCode) + 1));
            if (call->text != nullptr) memcpy(call->text, argumentCode, strlen(argumentCode) + 1);
            if (argumentCode[0] != '\0') {
              call->child = buildArgumentList(functionTable[function], argumentCode);
            }
            s.tree1 = call;
          }
        } else if (intrinsic >= 0) {
          char code[kScriptTextSize];
          snprintf(code, sizeof(code), "X%d(%s)", intrinsic, translateArguments(arguments));
          if (strlen(code) >= kScratchStringSize) scratchOverflow = true;
          setText(&s.textB, code);
        } else {
          char* method = translateMethodCall(s.textB);
          if (method != nullptr) {
            setText(&s.textB, method);
          } else {
            reportScriptError("unknown use of function...", s.textB);
          }
        }
        break;
      }
      case TYPE_FOR:
        setText(&s.textD, translateCondition(s.textD));
        setText(&s.textC, translateExpression(s.textC));
        setText(&s.textB, translateExpression(s.textB));
        s.tree1 = tree(s.textB);
        s.tree2 = tree(s.textC);
        s.tree3 = conditionTree(s.textD);
        // textA is not translated in this case; the step is taken from its source form.
        s.step = forStepOf(s.textA);
        s.jumpTarget = static_cast<uint16_t>(afterMatch(this, i, TYPE_FOR, TYPE_NEXT, nullptr));
        break;
      case TYPE_NEXT: setText(&s.textB, translateExpression(s.textB)); break;
      case TYPE_SWITCH:
      case TYPE_CASE:
        setText(&s.textB, translateExpression(s.textB));
        s.tree1 = tree(s.textB);
        break;
      case TYPE_ELSE:
        // The else lies inside the block of its condition, so the count starts at 1 for that block
        // and the jump lands after its end. With the else at 7 and the end at 9 the target is 10.
        s.jumpTarget =
            static_cast<uint16_t>(afterMatch(this, i, TYPE_CONDITION, TYPE_FINCONDITION, nullptr));
        break;
      case TYPE_WHILE:
        setText(&s.textB, translateCondition(s.textB));
        s.tree1 = conditionTree(s.textB);
        s.jumpTarget =
            static_cast<uint16_t>(afterMatch(this, i, TYPE_WHILE, TYPE_ENDWHILE, nullptr));
        break;
      default: break;
    }
    if (scratchOverflow) {
      // A code string did not fit: the statement is dropped, its block kept.
      reportScriptError("expression too long...", s.textB != nullptr ? s.textB : "");
      ScriptExprNode::release(s.tree1);
      ScriptExprNode::release(s.tree2);
      ScriptExprNode::release(s.tree3);
      // The pointers are cleared because bindLeaves still runs on them below.
      s.tree1 = s.tree2 = s.tree3 = nullptr;
      char** const all[4] = {&s.textA, &s.textB, &s.textC, &s.textD};
      for (char** text : all) {
        if (*text != nullptr) (*text)[0] = '\0';
      }
      s.structCopy = 0;
      // Only statements that open or close no block lose their kind. Control statements keep
      // theirs, since afterMatch counts these kinds when it looks for the jump targets of other
      // statements.
      if (s.kind == TYPE_OPERATION || s.kind == TYPE_ACTION || s.kind == TYPE_RETOUR) s.kind = 0;
    }
    bindLeaves(s.tree1);
    bindLeaves(s.tree2);
    bindLeaves(s.tree3);
    // The plan is made after the leaves are bound. A dropped operation has kind 0 by now and gets
    // none.
    if (s.kind == TYPE_OPERATION) s.assignment = planAssignment(s.tree1, s.tree3);
  }
}

}  // namespace kro
