// Built-ins of the language itself: the repeated-step and alpha-beta searches
// that call back into script functions by name, the do-nothing logging
// functions, variables found by name and their elements filled or copied,
// and raw byte files read into and written from variables.
#pragma once

#include <cstdint>
#include <cstdio>

#include "script/script_records.h"

namespace kro {

// Search callbacks.
int32_t registerRecursive(ScriptVariable* arguments);
int32_t registerAlphaBeta(ScriptVariable* arguments);
int32_t callRecursiveFunction(ScriptVariable* arguments);
int32_t callAlphaBeta(ScriptVariable* arguments);
// Negamax with alpha-beta cut-off over the registered callbacks.
int32_t alphaBetaSearch(int32_t maxDepth, int32_t depth, int32_t color, int32_t alpha,
                        int32_t beta);

// Logging: fn_void, log, logi and logi8 do nothing and answer 0.
int32_t fnVoid(ScriptVariable* arguments);

// Variables by name and their memory. A variable reference below 32768 names a
// local of the calling script function, 32768 and above global (value - 32768).
int32_t getVariableIndex(ScriptVariable* arguments);
int32_t getVariableGlobaleIndex(ScriptVariable* arguments);
int32_t getPtr(ScriptVariable* arguments);
int32_t setMemi(ScriptVariable* arguments);
int32_t setMemf(ScriptVariable* arguments);
int32_t setgMemi(ScriptVariable* arguments);
int32_t setgMemf(ScriptVariable* arguments);
int32_t copyMemi(ScriptVariable* arguments);
int32_t copyMemf(ScriptVariable* arguments);
int32_t copygMemi(ScriptVariable* arguments);
int32_t copygMemf(ScriptVariable* arguments);
int32_t setMemoryi(ScriptVariable* arguments);
int32_t setMemoryf(ScriptVariable* arguments);
int32_t copyMemory(ScriptVariable* arguments);
// The variable a reference names, or null.
ScriptVariable* referencedVariable(int32_t reference);

// Raw byte files in 16 slots handed out in order and never reused. Names stay
// inside the working directory.
int32_t fileOpen(ScriptVariable* arguments);
int32_t fileClose(ScriptVariable* arguments);
int32_t fileRead(ScriptVariable* arguments);
int32_t fileWrite(ScriptVariable* arguments);
// Opens name ("wb" when forWriting, else "rb") below the working directory:
// null for a name that is not confined (script/builtins/confined_names.h), one
// that passes through a link or names one, and a file that does not open.
FILE* openBelowWorkingDirectory(const char* name, bool forWriting);

}  // namespace kro
