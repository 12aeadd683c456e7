// Shared pieces of the interpreter: argument binding from trees and from code
// strings, and the evaluation of float argument lists.
#pragma once

#include "script/script_records.h"

namespace kro {

struct ScriptExprNode;

// Deepest nesting of script runs; a deeper call returns 0.
constexpr int kScriptMaxRunDepth = 256;

// True when runs are nested as deep as they may be, or the host's stack has
// too little room left for another: a script function called now would
// return 0 without running.
bool scriptNestingFull();

// Test controls: from now on every run and every loop turn takes one of
// steps, and a run ends when none are left; or back to no limit, which is
// where the program always stays.
void setScriptStepBudget(int64_t steps);
void clearScriptStepBudget();
// Takes one step of the budget; true when none is left. Always false
// without a budget.
bool scriptBudgetExhausted();

// Every argument record of callee: 0, 0.0 and an empty text.
void clearArguments(ScriptFunction* callee);
// Copies source (cut at 127 characters, and at its end or sourceSize bytes,
// whichever comes first) into callee's own buffer of record. A string
// variable's text need not end inside its buffer: memset and byte stores may
// fill it.
void bindStringArgument(ScriptFunction* callee, int record, const char* source,
                        int32_t sourceSize);
// Record takes the storage of source (by reference) when it is a struct.
void bindStructArgument(ScriptFunction* callee, int record, const ScriptVariable* source);
void bindTreeArguments(ScriptFunction* caller, ScriptFunction* callee, const ScriptExprNode* list);
void bindCodeArguments(ScriptFunction* caller, ScriptFunction* callee, const char* argumentText);
// The float value of each comma-separated code of text into values (at most
// capacity of them).
void parseFloatArguments(ScriptFunction* function, float* values, int capacity, const char* text);

}  // namespace kro
