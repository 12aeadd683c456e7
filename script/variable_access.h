// One place for the address rules of script variables: scalars, array
// elements, string bytes and struct members, each checked against the storage
// the variable really has. A slot outside it reads as 0 and takes no write.
#pragma once

#include <cstdint>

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
// The slot of host variable row (element index when indexed; only 0 exists).
ScriptSlot hostSlot(const ScriptBinding* table, int row, bool indexed, int32_t index);

int32_t readSlotInt(ScriptSlot slot);
float readSlotFloat(ScriptSlot slot);
void writeSlotFloat(ScriptSlot slot, float value);
void writeSlotInt(ScriptSlot slot, int32_t value);
void addSlotFloat(ScriptSlot slot, float amount);

// The number of host variable rows of a binding table.
int hostVariableRows(const ScriptBinding* table);

}  // namespace kro
