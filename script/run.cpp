// Running a script function: natives call their handler; script functions
// walk their statements with a program counter, evaluating through the
// expression trees, or the code strings in a translation without trees.
// Locals and arguments live in the function record, so a recursive call
// shares them with the run it interrupts.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/assignment_plan.h"
#include "script/code_index.h"
#include "script/code_operand.h"
#include "script/code_slices.h"
#include "script/expression_tree.h"
#include "script/host_stack.h"
#include "script/interpreter.h"
#include "script/script_records.h"
#include "script/script_value.h"
#include "script/variable_access.h"

namespace kro {

namespace {

constexpr int kForStackSize = 16;
constexpr int kWhileStackSize = 33;

int runDepth = 0;
// The step budget of tests that must stop runaway scripts: null in the
// program, else the steps left.
int64_t* stepBudget = nullptr;
int64_t stepsLeft = 0;
// The script function whose statements are being walked; int built-ins see it
// as currentScriptFunction.
ScriptFunction* walkingFunction = nullptr;

void endRun(ScriptFunction* f) {
  for (int i = 0; i < f->parameterCount && i < kScriptMaxParameters; ++i) {
    ScriptVariable& a = f->arguments[i];
    a.text = nullptr;
    a.ints = nullptr;
    a.floats = nullptr;
    a.textSize = 0;
    a.elementCount = 0;
    a.byteSize = 0;
  }
}

int32_t callIntNative(ScriptFunction* f) {
  ScriptFunction* const saved = currentScriptFunction;
  currentScriptFunction = walkingFunction;
  const int32_t value = f->intHandler != nullptr ? f->intHandler(f->arguments) : 0;
  currentScriptFunction = saved;
  return value;
}

float callFloatNative(ScriptFunction* f) {
  return f->floatHandler != nullptr ? f->floatHandler(f->arguments) : 0.0f;
}

void resetLocals(ScriptFunction* f) {
  for (int i = 0; i < f->localCount; ++i) {
    ScriptVariable& v = f->locals[i];
    switch (v.type) {
      case kScriptInt: v.intValue = v.initialInt; break;
      case kScriptFloat: v.floatValue = v.initialFloat; break;
      case kScriptIntArray:
      case kScriptFloatArray:
        if (v.initialData != nullptr && v.ints != nullptr && v.initialSize <= v.byteSize) {
          memcpy(v.ints, v.initialData, static_cast<size_t>(v.initialSize));
        }
        break;
      default: break;
    }
  }
}

// Members written by the struct methods, in the order they are stored.
int methodMembers(char letter, int method, const float* a, float* members) {
  if (letter == 'N') {
    if (method == 0) {
      members[0] = members[1] = members[2] = 0.0f;
      return 3;
    }
    if (method == 1) {
      members[0] = a[0];
      members[1] = a[1];
      members[2] = a[2];
      return 3;
    }
    return 0;
  }
  if (letter != 'M' || method < 0 || method > 3) return 0;
  for (int i = 0; i < 16; ++i) members[i] = i % 5 == 0 ? 1.0f : 0.0f;
  if (method == 1) {
    const float ca = cosf(a[0]), sa = sinf(a[0]);
    const float cb = cosf(a[1]), sb = sinf(a[1]);
    const float cc = cosf(a[2]), sc = sinf(a[2]);
    const float rotation[12] = {cc * cb,
                                -sc * cb,
                                sb,
                                0.0f,
                                sc * ca + sa * cc * sb,
                                cc * ca - sa * sc * sb,
                                -sa * cb,
                                0.0f,
                                sc * sa - ca * cc * sb,
                                cc * sa + ca * sc * sb,
                                ca * cb,
                                0.0f};
    memcpy(members, rotation, sizeof(rotation));
  } else if (method == 2) {
    members[12] = a[0];
    members[13] = a[1];
    members[14] = a[2];
  } else if (method == 3) {
    members[0] = a[0];
    members[5] = a[1];
    members[10] = a[2];
  }
  return 16;
}

void runStructMethod(ScriptFunction* f, const char* code) {
  char work[512];
  const size_t workLength = strnlen(code, sizeof(work) - 1);
  memcpy(work, code, workLength);
  work[workLength] = '\0';
  char* open = strchr(work, '(');
  if (open == nullptr || workLength < 3) return;
  const int close =
      matchingCodeParen(work, static_cast<int>(open - work), static_cast<int>(workLength));
  if (close >= 0) work[close] = '\0';
  *open = '\0';
  float arguments[16] = {};
  parseFloatArguments(f, arguments, 16, open + 1);
  const char* colon = strchr(work, ':');
  const int method = codeIndex(work[1]);
  if (colon == nullptr || method < 0) return;
  float members[16];
  const int count = methodMembers(work[0], method, arguments, members);
  // The path "object~m": built once, its last byte set for each member.
  char path[sizeof(work) + 4];
  const size_t objectLength = strlen(colon + 1);
  memcpy(path, colon + 1, objectLength);
  path[objectLength] = '~';
  path[objectLength + 1] = codeIndexByte(0);
  path[objectLength + 2] = '\0';
  const int length = static_cast<int>(objectLength) + 2;
  // An object without an index reads nothing while its path is parsed: the
  // path is parsed once and only its member changes.
  if (objectLength == 2) {
    CodeOperand target = parseCodeOperand(f, path, 0, length);
    for (int k = 0; k < count; ++k) {
      target.member = k;
      writeSlotFloat(codeOperandSlot(f, target), members[k]);
    }
    return;
  }
  for (int k = 0; k < count; ++k) {
    path[length - 1] = codeIndexByte(k);
    f->storeFloat(path, members[k]);
  }
}

int32_t evalIntCode(ScriptFunction* f, const char* code) {
  return code != nullptr ? f->evalInt(code, 0, static_cast<int>(strlen(code))) : 0;
}

float evalFloatCode(ScriptFunction* f, const char* code) {
  return code != nullptr ? f->evalFloatText(code) : 0.0f;
}

bool testCodeText(ScriptFunction* f, const char* code) {
  return code != nullptr && f->testCode(code, 0, static_cast<int>(strlen(code)));
}

// "=" into a character-string variable: the right side is the translator's
// "malloc(size)" code, and the variable takes a new buffer of that size.
void allocateString(ScriptFunction* f, const ScriptStatement& s) {
  if (s.textC == nullptr) return;
  int32_t size = 0;
  char* block = f->evalMalloc(s.textC, 0, static_cast<int>(strlen(s.textC)), &size);
  f->storePointer(s.textA, block, size);
}

// "=" of a whole struct value (vector and matrix expressions).
void assignStructValue(ScriptFunction* f, const ScriptStatement& s) {
  if (s.textC == nullptr) return;
  f->storeValue(s.textA, f->evalValue(s.textC, 0, static_cast<int>(strlen(s.textC))));
}

// What the tree walk and the code-string walk do differently: how values are
// computed, conditions tested, loop variables and assignment targets written
// and call arguments bound. The walk itself (jumps, loop and while stacks,
// switch and break) is one template over these rules, so the tree walk
// compiles to the same code it would have on its own.

// Stores and additions through an l-value tree; a scalar variable's slot is
// taken here without a call.
void storeThroughTree(ScriptFunction* f, const ScriptStatement& s, float value) {
  const ScriptSlot scalar =
      s.tree3 != nullptr ? scalarLeafSlot(s.tree3) : ScriptSlot{kSlotNone, nullptr};
  if (scalar.type != kSlotNone) {
    writeSlotFloat(scalar, value);
  } else {
    f->storeTreeFloat(s.textA, value, s.tree3);
  }
}

void storeIntThroughTree(ScriptFunction* f, const ScriptStatement& s, int32_t value) {
  const ScriptSlot scalar =
      s.tree3 != nullptr ? scalarLeafSlot(s.tree3) : ScriptSlot{kSlotNone, nullptr};
  if (scalar.type != kSlotNone) {
    writeSlotInt(scalar, value);
  } else {
    f->storeTreeInt(s.textA, value, s.tree3);
  }
}

// A plain assignment through its trees, in the form its plan chose. An int
// value float holds exactly is stored as the float evaluation would store it.
void assignThroughTree(ScriptFunction* f, const ScriptStatement& s) {
  if (s.assignment == kAssignInt) {
    const int64_t value = exactOperand(s.tree1);
    if (exactWhole(value)) {
      storeIntThroughTree(f, s, static_cast<int32_t>(value));
      return;
    }
  } else if (s.assignment == kAssignAccumulate) {
    f->accumulateTree(s.tree3, s.tree1->right);
    return;
  }
  storeThroughTree(f, s, f->evalTreeFloat(s.tree1));
}

void addThroughTree(ScriptFunction* f, const char* code, const ScriptExprNode* target,
                    float amount) {
  const ScriptSlot scalar =
      target != nullptr ? scalarLeafSlot(target) : ScriptSlot{kSlotNone, nullptr};
  if (scalar.type != kSlotNone) {
    addSlotFloat(scalar, amount);
  } else {
    f->addTreeFloat(code, amount, target);
  }
}

// A condition tree; an ordering of two bound leaves, the common loop
// condition, is tested here without a call.
bool testConditionTree(ScriptFunction* f, const ScriptExprNode* node) {
  if (node != nullptr && isOrderingKind(node->kind) && isBoundLeaf(node->left) &&
      isBoundLeaf(node->right)) {
    return compareTreeFloats(node->kind, boundLeafFloat(node->left), boundLeafFloat(node->right));
  }
  return f->testTree(node);
}

// Statements evaluated through their expression trees.
struct TreeRules {
  // The condition of a TYPE_CONDITION or TYPE_WHILE statement.
  static bool condition(ScriptFunction* f, const ScriptStatement& s) {
    return testConditionTree(f, s.tree1);
  }
  static bool loopCondition(ScriptFunction* f, const ScriptStatement& loop) {
    return testConditionTree(f, loop.tree3);
  }
  static void startLoop(ScriptFunction* f, ScriptStatement& loop) {
    f->storeTreeInt(loop.textB, f->evalTreeInt(loop.tree2), loop.tree1);
  }
  static void stepLoop(ScriptFunction* f, const ScriptStatement& loop) {
    addThroughTree(f, loop.textB, loop.tree1, static_cast<float>(loop.step));
  }
  // The value of a TYPE_SWITCH or TYPE_CASE statement.
  static int32_t value(ScriptFunction* f, const ScriptStatement& s) {
    return f->evalTreeInt(s.tree1);
  }

  static void operation(ScriptFunction* f, const ScriptStatement& s) {
    const char* op = s.textB;
    if (op == nullptr) return;
    if (op[0] == '=') {
      if (s.tree1 != nullptr) {
        assignThroughTree(f, s);
      } else if (s.structCopy == 0) {
        allocateString(f, s);
      } else {
        assignStructValue(f, s);
      }
      return;
    }
    if (op[0] == '+' && op[1] == '=') {
      addThroughTree(f, s.textA, s.tree3, f->evalTreeFloat(s.tree1));
    } else if (op[0] == '+' && op[1] == '+') {
      addThroughTree(f, s.textA, s.tree3, 1.0f);
    } else if (op[0] == '-' && op[1] == '=') {
      addThroughTree(f, s.textA, s.tree3, -f->evalTreeFloat(s.tree1));
    } else if (op[0] == '-' && op[1] == '-') {
      addThroughTree(f, s.textA, s.tree3, -1.0f);
    }
  }

  // The callee of an "F" action with its arguments bound; null when the code
  // names no function.
  static ScriptFunction* call(ScriptFunction* f, const ScriptStatement& s) {
    const char* code = s.textB;
    const int position = codeFunctionPosition(code[1], code[2]);
    if (position < 0 || position >= kScriptMaxFunctions || f->functionTable[position] == nullptr) return nullptr;
    ScriptFunction* callee = f->functionTable[position];
    if (s.tree1 != nullptr && s.tree1->child != nullptr) {
      bindTreeArguments(f, callee, s.tree1->child);
    } else {
      clearArguments(callee);
    }
    return callee;
  }
};

// Statements evaluated from their code strings, for a translation without
// trees. Loop variables and "++" / "--" go through int values, plain and
// compound assignments through float values.
struct CodeRules {
  static bool condition(ScriptFunction* f, const ScriptStatement& s) {
    return testCodeText(f, s.textB);
  }
  static bool loopCondition(ScriptFunction* f, const ScriptStatement& loop) {
    return testCodeText(f, loop.textD);
  }
  // The step is taken from the step text every time the loop starts.
  static void startLoop(ScriptFunction* f, ScriptStatement& loop) {
    loop.step = forStepOf(loop.textA);
    f->storeInt(loop.textB, evalIntCode(f, loop.textC));
  }
  static void stepLoop(ScriptFunction* f, const ScriptStatement& loop) {
    f->storeInt(loop.textB, wrapAdd(evalIntCode(f, loop.textB), loop.step));
  }
  static int32_t value(ScriptFunction* f, const ScriptStatement& s) {
    return evalIntCode(f, s.textB);
  }

  static void operation(ScriptFunction* f, const ScriptStatement& s) {
    const char* op = s.textB;
    if (op == nullptr || s.textA == nullptr) return;
    if (op[0] == '=') {
      if (s.structCopy != 0) {
        assignStructValue(f, s);
      } else if (f->isStringVariable(s.textA) && strchr(s.textA, ':') == nullptr) {
        // Only the whole variable takes a new buffer; "s[i] = v" (its code
        // carries an index) stores a byte like any other element.
        allocateString(f, s);
      } else {
        f->storeFloat(s.textA, evalFloatCode(f, s.textC));
      }
      return;
    }
    if (op[0] == '+' && op[1] == '=') {
      f->storeFloat(s.textA, evalFloatCode(f, s.textA) + evalFloatCode(f, s.textC));
    } else if (op[0] == '+' && op[1] == '+') {
      f->storeInt(s.textA, wrapAdd(evalIntCode(f, s.textA), 1));
    } else if (op[0] == '-' && op[1] == '=') {
      f->storeFloat(s.textA, evalFloatCode(f, s.textA) - evalFloatCode(f, s.textC));
    } else if (op[0] == '-' && op[1] == '-') {
      f->storeInt(s.textA, wrapSubtract(evalIntCode(f, s.textA), 1));
    }
  }

  static ScriptFunction* call(ScriptFunction* f, const ScriptStatement& s) {
    return prepareCodeCall(f, s.textB, 0, static_cast<int>(strlen(s.textB)));
  }
};

template <typename Rules>
void runAction(ScriptFunction* f, const ScriptStatement& s) {
  const char* code = s.textB;
  if (code == nullptr) return;
  switch (code[0]) {
    case 'F': {
      ScriptFunction* callee = Rules::call(f, s);
      if (callee != nullptr) callee->run(f->externalPass, nullptr);
      return;
    }
    case 'X': f->runMemoryIntrinsic(code[1] - '0', code + 2); return;
    case 'M':
    case 'N': runStructMethod(f, code); return;
    default: return;
  }
}

int findForward(const ScriptFunction* f, int from, uint8_t kind) {
  for (int i = from; i < f->statementCount; ++i) {
    if (f->statements[i].kind == kind) return i;
  }
  return -1;
}

template <typename Rules>
int32_t walk(ScriptFunction* f) {
  int pc = 0;
  int32_t result = 0;
  bool done = false;
  uint16_t forStack[kForStackSize];
  int forDepth = 0;
  uint16_t whileStack[kWhileStackSize];
  int whileDepth = 0;
  int switchMark = 0;
  const int count = f->statementCount;
  while (pc < count && !done) {
    ScriptStatement& s = f->statements[pc];
    switch (s.kind) {
      case TYPE_OPERATION: Rules::operation(f, s); break;
      case TYPE_CONDITION:
        if (!Rules::condition(f, s)) {
          pc = s.jumpTarget;
          continue;
        }
        break;
      case TYPE_RETOUR:
        result = s.returnPlan.ready ? returnPlanValue(s.returnPlan) : evalIntCode(f, s.textC);
        done = true;
        break;
      case TYPE_ACTION: runAction<Rules>(f, s); break;
      case TYPE_FOR:
        if (forDepth == kForStackSize) {
          pc = s.jumpTarget;
          continue;
        }
        forStack[forDepth++] = static_cast<uint16_t>(pc);
        Rules::startLoop(f, s);
        if (!Rules::loopCondition(f, s)) {
          --forDepth;
          pc = s.jumpTarget;
          continue;
        }
        break;
      case TYPE_NEXT: {
        if (forDepth == 0) break;
        const int head = forStack[--forDepth];
        const ScriptStatement& loop = f->statements[head];
        Rules::stepLoop(f, loop);
        if (Rules::loopCondition(f, loop)) {
          if (scriptBudgetExhausted()) return 0;
          forStack[forDepth++] = static_cast<uint16_t>(head);
          pc = head + 1;
          continue;
        }
        break;
      }
      case TYPE_WHILE:
        if (whileDepth == kWhileStackSize) {
          pc = s.jumpTarget;
          continue;
        }
        whileStack[whileDepth++] = static_cast<uint16_t>(pc);
        if (!Rules::condition(f, s)) {
          --whileDepth;
          pc = s.jumpTarget;
          continue;
        }
        break;
      case TYPE_ENDWHILE: {
        if (whileDepth == 0) break;
        const int head = whileStack[--whileDepth];
        if (Rules::condition(f, f->statements[head])) {
          if (scriptBudgetExhausted()) return 0;
          whileStack[whileDepth++] = static_cast<uint16_t>(head);
          pc = head + 1;
          continue;
        }
        break;
      }
      case TYPE_BREAK:
        if (switchMark > forDepth) {
          const int end = findForward(f, pc + 1, TYPE_ENDSWITCH);
          switchMark = 0;
          pc = end < 0 ? count : end + 1;
          continue;
        }
        if (forDepth > 0) {
          const int next = findForward(f, pc + 1, TYPE_NEXT);
          --forDepth;
          pc = next < 0 ? count : next + 1;
          continue;
        }
        break;
      case TYPE_SWITCH: {
        const int32_t value = Rules::value(f, s);
        int target = count;
        for (int j = pc + 1; j < count; ++j) {
          const ScriptStatement& c = f->statements[j];
          if (c.kind == TYPE_ENDSWITCH) {
            target = j + 1;
            break;
          }
          if (c.kind == TYPE_CASE && Rules::value(f, c) == value) {
            target = j + 1;
            switchMark = forDepth + 1;
            break;
          }
        }
        pc = target;
        continue;
      }
      case TYPE_ENDSWITCH: switchMark = 0; break;
      case TYPE_ELSE: pc = s.jumpTarget; continue;
      default: break;
    }
    ++pc;
  }
  return result;
}

}  // namespace

bool scriptNestingFull() { return runDepth >= kScriptMaxRunDepth || hostStackLow(); }

void setScriptStepBudget(int64_t steps) {
  stepsLeft = steps;
  stepBudget = &stepsLeft;
}

void clearScriptStepBudget() { stepBudget = nullptr; }

bool scriptBudgetExhausted() {
  if (stepBudget == nullptr) return false;
  return --*stepBudget < 0;
}

int32_t ScriptFunction::run(void* external, void*) {
  if (callKind == 1 || callKind == 2) {
    const int32_t value = callKind == 1 ? callIntNative(this) : truncateToInt(callFloatNative(this));
    endRun(this);
    return value;
  }
  if (scriptNestingFull() || scriptBudgetExhausted()) {
    endRun(this);
    return 0;
  }
  externalInts = static_cast<int32_t*>(external);
  externalFloats = static_cast<float*>(external);
  externalPass = external;
  resetLocals(this);
  ++runDepth;
  ScriptFunction* const outer = walkingFunction;
  walkingFunction = this;
  const int32_t result = useExpressionTrees ? walk<TreeRules>(this) : walk<CodeRules>(this);
  walkingFunction = outer;
  --runDepth;
  endRun(this);
  return result;
}

float ScriptFunction::runFloat(void* external, void* unused) {
  if (callKind == 2) {
    const float value = callFloatNative(this);
    endRun(this);
    return value;
  }
  return static_cast<float>(run(external, unused));
}

int32_t ScriptFunction::invoke(void* external, void* unused) { return run(external, unused); }

}  // namespace kro
