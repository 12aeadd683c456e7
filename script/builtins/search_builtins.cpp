// The repeated-step search, the alpha-beta search and the logging built-ins.
// logi and logi8 formatted texts that nothing read; they share fn_void's handler.
#include <cstdio>
#include <cstring>

#include "script/builtins/host_variables.h"
#include "script/builtins/language_builtins.h"
#include "script/code_slices.h"
#include "script/host_stack.h"
#include "script/interpreter.h"

namespace kro {

namespace {

// Deepest alpha-beta recursion: the search runs on the host's own stack.
constexpr int32_t kMaxSearchDepth = 256;

int functionPosition(const char* name) {
  int position = 0;
  for (const ScriptFunction* f = scriptEngine.functionList; f != nullptr; f = f->next, ++position) {
    if (name != nullptr && f->name != nullptr && strcmp(f->name, name) == 0) return position;
  }
  return -1;
}

// The position of name, or of fn_void when there is no such function.
int callbackPosition(const char* name) {
  const int position = functionPosition(name);
  return position >= 0 ? position : functionPosition("fn_void");
}

ScriptFunction* tableFunction(int position) {
  if (position < 0 || position >= kScriptMaxFunctions) return nullptr;
  return scriptEngine.functionTable[position];
}

int32_t runCallback(ScriptFunction* f) { return f != nullptr ? f->run(nullptr, nullptr) : 0; }

enum Callback { kEval, kMoves, kDoMove, kBestMove, kNoMove };

void setSearchState(int32_t color, int32_t depth, int32_t number) {
  scriptHostInts[kHostAlphaBetaColor] = color;
  scriptHostInts[kHostAlphaBetaDepth] = depth;
  scriptHostInts[kHostAlphaBetaNumber] = number;
}

}  // namespace

int32_t registerRecursive(ScriptVariable* arguments) {
  scriptEngine.recursiveTerm = callbackPosition(arguments[0].text);
  scriptEngine.recursiveStep = callbackPosition(arguments[1].text);
  return 0;
}

int32_t registerAlphaBeta(ScriptVariable* arguments) {
  for (int i = 0; i < 5; ++i) {
    scriptEngine.alphaBetaPositions[i] = callbackPosition(arguments[i].text);
    scriptEngine.alphaBetaFunctions[i] = tableFunction(scriptEngine.alphaBetaPositions[i]);
  }
  return 0;
}

// At the deepest nesting the end test cannot run and would answer 0 for ever,
// so the search ends at once there. The step counter wraps like the
// language's own int arithmetic.
int32_t callRecursiveFunction(ScriptVariable*) {
  scriptHostInts[kHostRecDepth] = 0;
  if (scriptNestingFull()) return 0;
  while (runCallback(tableFunction(scriptEngine.recursiveTerm)) == 0) {
    if (scriptBudgetExhausted()) break;
    runCallback(tableFunction(scriptEngine.recursiveStep));
    scriptHostInts[kHostRecDepth] = wrapAdd(scriptHostInts[kHostRecDepth], 1);
  }
  return 0;
}

// Scores are negated and sides stepped with the language's wrapping
// arithmetic: -(-2^31) is -2^31, the worst score for either side.
int32_t alphaBetaSearch(int32_t maxDepth, int32_t depth, int32_t color, int32_t alpha,
                        int32_t beta) {
  ScriptFunction* const* callbacks = scriptEngine.alphaBetaFunctions;
  scriptHostInts[kHostAlphaBetaDepth] = depth;
  scriptHostInts[kHostAlphaBetaColor] = color;
  // Searches started from a search's callbacks nest plies between the runs
  // that count: past the stack's room the ply answers 0 and goes no deeper.
  if (hostStackLow()) return 0;
  if (depth >= maxDepth || depth >= kMaxSearchDepth) {
    const int32_t value = runCallback(callbacks[kEval]);
    return color == 1 ? wrapSubtract(0, value) : value;
  }
  const int32_t count = runCallback(callbacks[kMoves]);
  int32_t best = alpha;
  bool moved = false;
  if (alpha < beta) {
    for (int32_t i = 0; i < count; ++i) {
      if (scriptBudgetExhausted()) break;
      setSearchState(color, depth, i);
      runCallback(callbacks[kDoMove]);
      moved = true;
      const int32_t score = wrapSubtract(
          0, alphaBetaSearch(maxDepth, depth + 1, wrapSubtract(color, 1) & 1,
                             wrapSubtract(0, beta), wrapSubtract(0, best)));
      if (score > best) {
        setSearchState(color, depth, i);
        runCallback(callbacks[kBestMove]);
        best = score;
      }
      if (best >= beta) return best;
    }
    if (moved) return best;
  }
  return runCallback(callbacks[kNoMove]);
}

int32_t callAlphaBeta(ScriptVariable* arguments) {
  return alphaBetaSearch(arguments[1].intValue, 0, arguments[0].intValue, -100000, 100000);
}

int32_t fnVoid(ScriptVariable*) { return 0; }

}  // namespace kro
