// Address rules of script variables.
#include "script/variable_access.h"

#include "script/binding.h"
#include "script/code_slices.h"

namespace kro {

// Resolves a reference to a script or host variable into a typed pointer, or into an empty slot
// when the reference does not fit the storage. Struct members are found by word arithmetic over
// the struct definition, scalars use their own field, and array elements and string bytes go
// through arrayElementSlot. Host variables come from a binding table whose length is counted
// afresh on each lookup.
ScriptSlot variableSlot(const ScriptStructDef* structs, ScriptVariable* v, bool indexed,
                        int32_t index, int32_t member, int32_t second) {
  const ScriptSlot none = {kSlotNone, nullptr};
  if (v == nullptr) return none;
  if (v->type == kScriptStruct) {
    if (structs == nullptr || v->structIndex < 0 || v->structIndex >= kScriptMaxStructs ||
        v->ints == nullptr) {
      return none;
    }
    const ScriptStructDef& def = structs[v->structIndex];
    const int32_t element = indexed ? index : 0;
    if (member < 0 || member >= def.fieldCount || element < 0 || element >= v->elementCount ||
        second < 0 || second >= def.fieldElements[member]) {
      return none;
    }
    // With a byteSize of 24, element 2, field offset 3 and second 1, the word is 6 * 2 + 3 + 1 =
    // 16, which is bytes 64 to 67. The 64-bit product keeps a large element from wrapping before
    // the size check.
    const int64_t word =
        static_cast<int64_t>(def.byteSize / 4) * element + def.fieldOffsets[member] + second;
    if ((word + 1) * 4 > v->byteSize) return none;
    const uint8_t fieldType = def.fieldTypes[member];
    if (fieldType == kScriptInt || fieldType == kScriptIntArray) return {kSlotInt, v->ints + word};
    if (fieldType == kScriptFloat || fieldType == kScriptFloatArray) {
      return {kSlotFloat, v->floats + word};
    }
    return none;
  }
  if (!indexed) {
    if (v->type == kScriptInt) return {kSlotInt, &v->intValue};
    if (v->type == kScriptFloat) return {kSlotFloat, &v->floatValue};
    return none;
  }
  return arrayElementSlot(v, index);
}

int hostVariableRows(const ScriptBinding* table) {
  int rows = 0;
  if (table != nullptr) {
    while (table[rows].kind != kBindingEnd) ++rows;
  }
  return rows;
}

ScriptSlot hostSlot(const ScriptBinding* table, int row, bool indexed, int32_t index) {
  const ScriptSlot none = {kSlotNone, nullptr};
  // Row must lie before the end marker, so table is not read past it; a null table has no rows.
  if (row < 0 || row >= hostVariableRows(table) || (indexed && index != 0)) return none;
  const ScriptBinding& binding = table[row];
  if (binding.kind == kBindingInt && binding.intVariable != nullptr) {
    return {kSlotInt, binding.intVariable};
  }
  if (binding.kind == kBindingFloat && binding.floatVariable != nullptr) {
    return {kSlotFloat, binding.floatVariable};
  }
  return none;
}

}  // namespace kro
