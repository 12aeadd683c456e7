// One place for the address rules of script variables: scalars, array
// elements, string bytes and struct members, each checked against the storage
// the variable really has. A slot outside it reads as 0 and takes no write.
#pragma once

#include <cstdint>

#include "script/code_slices.h"
#include "script/script_records.h"

namespace kro {

constexpr uint8_t kSlotNone = 0;
constexpr uint8_t kSlotInt = 1;
constexpr uint8_t kSlotFloat = 2;
constexpr uint8_t kSlotByte = 3;

struct ScriptSlot {
  uint8_t type;
  void* at;
};

// The slot of v: without an index its scalar (a struct: member of element 0);
// with one, element index of an array, byte index of a string, or member of
// struct element index; second indexes an array member.
ScriptSlot variableSlot(const ScriptStructDef* structs, ScriptVariable* v, bool indexed,
                        int32_t index, int32_t member, int32_t second);
// The slot of element index of an int or float array, or of byte index of a
// string; none for any other variable or an index outside its storage.
inline ScriptSlot arrayElementSlot(ScriptVariable* v, int32_t index) {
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
  return {kSlotNone, nullptr};
}

// The slot of host variable row (element index when indexed; only 0 exists).
ScriptSlot hostSlot(const ScriptBinding* table, int row, bool indexed, int32_t index);

// The slot reads and writes sit under every variable access of a run, so
// they are inline.
inline int32_t readSlotInt(ScriptSlot slot) {
  switch (slot.type) {
    case kSlotInt: return *static_cast<int32_t*>(slot.at);
    case kSlotFloat: return truncateFloatToInt(*static_cast<float*>(slot.at));
    case kSlotByte: return *static_cast<uint8_t*>(slot.at);
    default: return 0;
  }
}

inline float readSlotFloat(ScriptSlot slot) {
  switch (slot.type) {
    case kSlotInt: return static_cast<float>(*static_cast<int32_t*>(slot.at));
    case kSlotFloat: return *static_cast<float*>(slot.at);
    case kSlotByte: return *static_cast<uint8_t*>(slot.at);
    default: return 0.0f;
  }
}

inline void writeSlotFloat(ScriptSlot slot, float value) {
  switch (slot.type) {
    case kSlotInt: *static_cast<int32_t*>(slot.at) = truncateFloatToInt(value); break;
    case kSlotFloat: *static_cast<float*>(slot.at) = value; break;
    case kSlotByte:
      *static_cast<uint8_t*>(slot.at) = static_cast<uint8_t>(truncateToInt(value) & 255);
      break;
    default: break;
  }
}

inline void writeSlotInt(ScriptSlot slot, int32_t value) {
  switch (slot.type) {
    case kSlotInt: *static_cast<int32_t*>(slot.at) = value; break;
    case kSlotFloat: *static_cast<float*>(slot.at) = static_cast<float>(value); break;
    case kSlotByte: *static_cast<uint8_t*>(slot.at) = static_cast<uint8_t>(value & 255); break;
    default: break;
  }
}

inline void addSlotFloat(ScriptSlot slot, float amount) {
  switch (slot.type) {
    case kSlotInt: {
      // A step of one from an int a float holds exactly is the int step.
      int32_t* at = static_cast<int32_t*>(slot.at);
      if ((amount == 1.0f || amount == -1.0f) && *at > -kExactFloatInts && *at < kExactFloatInts) {
        *at += static_cast<int32_t>(amount);
      } else {
        *at = truncateFloatToInt(static_cast<float>(*at) + amount);
      }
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

// The number of host variable rows of a binding table.
int hostVariableRows(const ScriptBinding* table);

}  // namespace kro
