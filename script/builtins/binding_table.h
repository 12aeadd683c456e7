// The binding table of the show: 34 host variables and 228 built-in functions
// in their fixed order (scripts and code strings refer to rows by position),
// and the named-constant table, which holds only its end row.
#pragma once

#include "script/binding.h"

namespace kro {

constexpr int kBindingFunctionRows = 228;

extern const ScriptBinding scriptBindingTable[];
extern const ScriptNamedConstant scriptNamedConstants[];

// The shared handler of rows whose family is not built yet: answers 0.
int32_t placeholderInt(ScriptVariable* arguments);
float placeholderFloat(ScriptVariable* arguments);

}  // namespace kro
