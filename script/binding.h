// The binding table that publishes the engine to scripts: host variable rows,
// an end row, built-in function rows (signature text and handler), an end row.
// The named-constant table has the same end-row convention.
#pragma once

#include <cstdint>

#include "script/script_records.h"

namespace kro {

constexpr int32_t kBindingInt = 1;
constexpr int32_t kBindingFloat = 2;
constexpr int32_t kBindingFunction = 5;
constexpr int32_t kBindingEnd = -1;

struct ScriptBinding {
  int32_t kind;
  const char* text;  // variable name, or the function's C signature
  int32_t* intVariable;
  float* floatVariable;
  ScriptIntHandler intHandler;
  ScriptFloatHandler floatHandler;
};

struct ScriptNamedConstant {
  int32_t kind;  // 1 int, otherwise float; -1 ends the table
  const char* name;
};

}  // namespace kro
