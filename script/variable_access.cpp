// Address rules of script variables.
#include "script/variable_access.h"

#include "script/binding.h"
#include "script/code_slices.h"

namespace kro {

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
  if (v->type == kScriptIntArray && v->ints != nullptr && index >= 0 && index < v->elementCount) {
    return {kSlotInt, v->ints + index};
  }
  if (v->type == kScriptFloatArray && v->floats != nullptr && index >= 0 &&
      index < v->elementCount) {
    return {kSlotFloat, v->floats + index};
  }
  if (v->type == kScriptString && v->text != nullptr && index >= 0 && index < v->textSize) {
    return {kSlotByte, v->text + index};
  }
  return none;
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

int32_t readSlotInt(ScriptSlot slot) {
  switch (slot.type) {
    case kSlotInt: return *static_cast<int32_t*>(slot.at);
    case kSlotFloat: return truncateToInt(*static_cast<float*>(slot.at));
    case kSlotByte: return *static_cast<uint8_t*>(slot.at);
    default: return 0;
  }
}

float readSlotFloat(ScriptSlot slot) {
  switch (slot.type) {
    case kSlotInt: return static_cast<float>(*static_cast<int32_t*>(slot.at));
    case kSlotFloat: return *static_cast<float*>(slot.at);
    case kSlotByte: return *static_cast<uint8_t*>(slot.at);
    default: return 0.0f;
  }
}

void writeSlotFloat(ScriptSlot slot, float value) {
  switch (slot.type) {
    case kSlotInt: *static_cast<int32_t*>(slot.at) = truncateToInt(value); break;
    case kSlotFloat: *static_cast<float*>(slot.at) = value; break;
    case kSlotByte:
      *static_cast<uint8_t*>(slot.at) = static_cast<uint8_t>(truncateToInt(value) & 255);
      break;
    default: break;
  }
}

void writeSlotInt(ScriptSlot slot, int32_t value) {
  switch (slot.type) {
    case kSlotInt: *static_cast<int32_t*>(slot.at) = value; break;
    case kSlotFloat: *static_cast<float*>(slot.at) = static_cast<float>(value); break;
    case kSlotByte: *static_cast<uint8_t*>(slot.at) = static_cast<uint8_t>(value & 255); break;
    default: break;
  }
}

void addSlotFloat(ScriptSlot slot, float amount) {
  switch (slot.type) {
    case kSlotInt: {
      int32_t* at = static_cast<int32_t*>(slot.at);
      *at = truncateToInt(static_cast<float>(*at) + amount);
      break;
    }
    case kSlotFloat: *static_cast<float*>(slot.at) += amount; break;
    case kSlotByte: {
      uint8_t* at = static_cast<uint8_t*>(slot.at);
      *at = static_cast<uint8_t>((*at + (truncateToInt(amount) & 255)) & 255);
      break;
    }
    default: break;
  }
}

}  // namespace kro
