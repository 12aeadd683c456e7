// Running a script function: natives call their handler; script functions
// walk their statements with a program counter, evaluating through the
// expression trees. Locals and arguments live in the function record, so a
// recursive call shares them with the run it interrupts.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/code_slices.h"
#include "script/expression_tree.h"
#include "script/interpreter.h"
#include "script/script_records.h"
#include "script/script_value.h"

extern "C" {
// Defined only by test builds that must stop runaway scripts: every run and
// every loop turn takes one step, and a run ends when none are left.
extern int64_t kroScriptStepBudget __attribute__((weak));
}

namespace kro {

namespace {

constexpr int kForStackSize = 16;
constexpr int kWhileStackSize = 33;

int runDepth = 0;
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
  snprintf(work, sizeof(work), "%s", code);
  char* open = strchr(work, '(');
  if (open == nullptr || strlen(work) < 3) return;
  const int close = matchingCodeParen(work, static_cast<int>(open - work),
                                      static_cast<int>(strlen(work)));
  if (close >= 0) work[close] = '\0';
  *open = '\0';
  float arguments[16] = {};
  parseFloatArguments(f, arguments, 16, open + 1);
  const char* colon = strchr(work, ':');
  if (colon == nullptr || static_cast<uint8_t>(work[1]) < 128) return;
  float members[16];
  const int count = methodMembers(work[0], static_cast<uint8_t>(work[1]) - 128, arguments, members);
  // The path "object~m": built once, its last byte set for each member.
  char path[sizeof(work) + 4];
  const int length = snprintf(path, sizeof(path), "%s~%c", colon + 1, static_cast<char>(128));
  if (length < 2 || length >= static_cast<int>(sizeof(path))) return;
  for (int k = 0; k < count; ++k) {
    path[length - 1] = static_cast<char>(k + 128);
    f->storeFloat(path, members[k]);
  }
}

void runAction(ScriptFunction* f, const ScriptStatement& s) {
  const char* code = s.textB;
  if (code == nullptr) return;
  switch (code[0]) {
    case 'F': {
      if (static_cast<uint8_t>(code[1]) < 128 || static_cast<uint8_t>(code[2]) < 128) return;
      const int position = (static_cast<uint8_t>(code[1]) - 128) * 127 +
                           (static_cast<uint8_t>(code[2]) - 128);
      if (position >= kScriptMaxFunctions || f->functionTable[position] == nullptr) return;
      ScriptFunction* callee = f->functionTable[position];
      if (s.tree1 != nullptr && s.tree1->child != nullptr) {
        bindTreeArguments(f, callee, s.tree1->child);
      } else {
        clearArguments(callee);
      }
      callee->run(f->externalPass, nullptr);
      return;
    }
    case 'X': f->runMemoryIntrinsic(code[1] - '0', code + 2); return;
    case 'M':
    case 'N': runStructMethod(f, code); return;
    default: return;
  }
}

void runOperation(ScriptFunction* f, const ScriptStatement& s) {
  const char* op = s.textB;
  if (op == nullptr) return;
  if (op[0] == '=') {
    if (s.tree1 != nullptr) {
      f->storeTreeFloat(s.textA, f->evalTreeFloat(s.tree1), s.tree3);
    } else if (s.structCopy == 0) {
      if (s.textC == nullptr) return;
      int32_t size = 0;
      char* block = f->evalMalloc(s.textC, 0, static_cast<int>(strlen(s.textC)), &size);
      f->storePointer(s.textA, block, size);
    } else if (s.textC != nullptr) {
      f->storeValue(s.textA, f->evalValue(s.textC, 0, static_cast<int>(strlen(s.textC))));
    }
    return;
  }
  if (op[0] == '+' && op[1] == '=') {
    f->addTreeFloat(s.textA, f->evalTreeFloat(s.tree1), s.tree3);
  } else if (op[0] == '+' && op[1] == '+') {
    f->addTreeFloat(s.textA, 1.0f, s.tree3);
  } else if (op[0] == '-' && op[1] == '=') {
    f->addTreeFloat(s.textA, -f->evalTreeFloat(s.tree1), s.tree3);
  } else if (op[0] == '-' && op[1] == '-') {
    f->addTreeFloat(s.textA, -1.0f, s.tree3);
  }
}

int findForward(const ScriptFunction* f, int from, uint8_t kind) {
  for (int i = from; i < f->statementCount; ++i) {
    if (f->statements[i].kind == kind) return i;
  }
  return -1;
}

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
    const ScriptStatement& s = f->statements[pc];
    switch (s.kind) {
      case TYPE_OPERATION: runOperation(f, s); break;
      case TYPE_CONDITION:
        if (!f->testTree(s.tree1)) {
          pc = s.jumpTarget;
          continue;
        }
        break;
      case TYPE_RETOUR:
        result = s.textC != nullptr ? f->evalInt(s.textC, 0, static_cast<int>(strlen(s.textC))) : 0;
        done = true;
        break;
      case TYPE_ACTION: runAction(f, s); break;
      case TYPE_FOR:
        if (forDepth == kForStackSize) {
          pc = s.jumpTarget;
          continue;
        }
        forStack[forDepth++] = static_cast<uint16_t>(pc);
        f->storeTreeInt(s.textB, f->evalTreeInt(s.tree2), s.tree1);
        if (!f->testTree(s.tree3)) {
          --forDepth;
          pc = s.jumpTarget;
          continue;
        }
        break;
      case TYPE_NEXT: {
        if (forDepth == 0) break;
        const int head = forStack[--forDepth];
        const ScriptStatement& loop = f->statements[head];
        f->addTreeFloat(loop.textB, static_cast<float>(loop.step), loop.tree1);
        if (f->testTree(loop.tree3)) {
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
        if (!f->testTree(s.tree1)) {
          --whileDepth;
          pc = s.jumpTarget;
          continue;
        }
        break;
      case TYPE_ENDWHILE: {
        if (whileDepth == 0) break;
        const int head = whileStack[--whileDepth];
        if (f->testTree(f->statements[head].tree1)) {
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
        const int32_t value = f->evalTreeInt(s.tree1);
        int target = count;
        for (int j = pc + 1; j < count; ++j) {
          const ScriptStatement& c = f->statements[j];
          if (c.kind == TYPE_ENDSWITCH) {
            target = j + 1;
            break;
          }
          if (c.kind == TYPE_CASE && f->evalTreeInt(c.tree1) == value) {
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

bool scriptRunDepthFull() { return runDepth >= kScriptMaxRunDepth; }

bool scriptBudgetExhausted() {
  if (&kroScriptStepBudget == nullptr) return false;
  return --kroScriptStepBudget < 0;
}

int32_t ScriptFunction::run(void* external, void*) {
  if (callKind == 1 || callKind == 2) {
    const int32_t value = callKind == 1 ? callIntNative(this) : truncateToInt(callFloatNative(this));
    endRun(this);
    return value;
  }
  if (scriptRunDepthFull() || scriptBudgetExhausted()) {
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
  const int32_t result = walk(this);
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
