// The binding table of the show: 34 host variables and 228 built-in functions
// in their fixed order (scripts and code strings refer to rows by position),
// and the named-constant table, which holds only its end row.
#pragma once

#include "script/binding.h"

namespace kro {

constexpr int kBindingFunctionRows = 228;

extern const ScriptBinding scriptBindingTable[];
extern const ScriptNamedConstant scriptNamedConstants[];

// Handlers that answer 0, for tables that stand them in for a row (the script
// fuzz target keeps its runs away from the file built-ins with them).
int32_t placeholderInt(ScriptVariable* arguments);
float placeholderFloat(ScriptVariable* arguments);

}  // namespace kro
