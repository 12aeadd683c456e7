// Variables found by name, and their elements filled or copied. Indices and
// counts are checked against the storage: elements outside it are skipped, and
// a count far beyond the storage costs no more than the storage itself.
#include <algorithm>
#include <cstring>

#include "script/builtins/language_builtins.h"
#include "script/code_slices.h"
#include "script/variable_access.h"

namespace kro {

namespace {

// References below this value are local indices, those from it upward are global ones: global 3
// travels as 32771. Local indices must stay under 32768 to be told apart.
constexpr int32_t kGlobalReference = 32768;

// The index is resolved in the function running at the moment of the call, so a stored local index
// names another variable once a different function runs.
ScriptVariable* localVariable(int32_t index) {
  ScriptFunction* f = currentScriptFunction;
  if (f == nullptr || index < 0 || index >= f->localCount) return nullptr;
  return &f->locals[index];
}

ScriptVariable* globalVariable(int32_t index) {
  if (index < 0 || index >= scriptEngine.globalCount) return nullptr;
  return &scriptEngine.globals[index];
}

// Elements an indexed slot of v can reach: array elements or string bytes.
int64_t indexedStorage(const ScriptVariable* v) {
  // Float arrays are tested through ints as well, the pointer elementRun also uses for both array
  // kinds. Null storage counts as 0 elements, which leaves the callers' loops empty.
  if ((v->type == kScriptIntArray || v->type == kScriptFloatArray) && v->ints != nullptr) {
    return v->elementCount;
  }
  if (v->type == kScriptString && v->text != nullptr) return v->textSize;
  return 0;
}

// The steps i of a run of nb elements from offset (0 <= i < nb) whose element
// offset + i lies inside storage; the other steps touch nothing. In 64 bits,
// so offset + i never wraps.
struct StepRange {
  int64_t first;
  int64_t end;  // nothing to do when end <= first
};

// Offset -2 with nb 5 and storage 10 gives steps 2 to 4, which reach elements 0 to 2; offset 8
// gives steps 0 and 1, elements 8 and 9. A negative nb gives an empty range.
StepRange stepsInside(int32_t offset, int32_t nb, int64_t storage) {
  return {std::max<int64_t>(0, -static_cast<int64_t>(offset)),
          std::min<int64_t>(nb, storage - offset)};
}

// step must come from stepsInside: only then does offset + step lie inside the storage and survive
// the narrowing cast.
ScriptSlot elementSlot(ScriptVariable* v, int32_t offset, int64_t step) {
  return variableSlot(nullptr, v, true, static_cast<int32_t>(offset + step), 0, 0);
}

// Fills nb elements of an array of the given type from offset.
int32_t fillArray(ScriptVariable* v, int32_t type, int32_t offset, int32_t nb, int32_t intValue,
                  float floatValue) {
  // The type must match exactly: an integer fill leaves a float array untouched instead of
  // converting.
  if (v == nullptr || v->type != type) return 0;
  const StepRange steps = stepsInside(offset, nb, indexedStorage(v));
  for (int64_t i = steps.first; i < steps.end; ++i) {
    const ScriptSlot slot = elementSlot(v, offset, i);
    if (type == kScriptIntArray) writeSlotInt(slot, intValue);
    if (type == kScriptFloatArray) writeSlotFloat(slot, floatValue);
  }
  return 0;
}

int32_t copyArray(ScriptVariable* to, int32_t toOffset, ScriptVariable* from, int32_t fromOffset,
                  int32_t nb, int32_t type) {
  if (to == nullptr || from == nullptr || to->type != type || from->type != type) return 0;
  const StepRange target = stepsInside(toOffset, nb, indexedStorage(to));
  const StepRange source = stepsInside(fromOffset, nb, indexedStorage(from));
  // A step runs only if both sides have its element, which keeps the pairing intact: with toOffset
  // -1 and fromOffset 0, step 0 is dropped and source element 1 lands in target element 0.
  const int64_t end = std::min(target.end, source.end);
  // Steps run upward, so an overlap within one array reads what was just written: {1, 2, 3, 4}
  // copied from 0 to 1 with nb 3 becomes {1, 1, 1, 1}.
  for (int64_t i = std::max(target.first, source.first); i < end; ++i) {
    const ScriptSlot targetSlot = elementSlot(to, toOffset, i);
    const ScriptSlot sourceSlot = elementSlot(from, fromOffset, i);
    if (sourceSlot.type == kSlotNone || targetSlot.type == kSlotNone) continue;
    // Both arrays have the same type, so the 4 raw bytes are copied without conversion.
    memcpy(targetSlot.at, sourceSlot.at, 4);
  }
  return 0;
}

// The elements of a variable as copyMemory sees them: an array from its
// element offset, a scalar as one element, a string from its first byte.
struct ElementRun {
  uint8_t type;  // kSlotInt, kSlotFloat, kSlotByte; kSlotNone takes no part
  void* base;
  int64_t count;
};

ElementRun elementRun(ScriptVariable* v, int32_t offset) {
  ElementRun run = {kSlotNone, nullptr, 0};
  if (v == nullptr) return run;
  switch (v->type) {
    case kScriptInt: return {kSlotInt, &v->intValue, 1};
    case kScriptFloat: return {kSlotFloat, &v->floatValue, 1};
    case kScriptString: return {kSlotByte, v->text, v->text != nullptr ? v->textSize : 0};
    case kScriptIntArray:
    case kScriptFloatArray:
      // Unlike stepsInside, an offset outside the array drops the whole run, even a negative one
      // whose later elements would lie inside. Offset 7 in 10 elements leaves a count of 3.
      if (v->ints == nullptr || offset < 0 || offset >= v->elementCount) return run;
      return {v->type == kScriptIntArray ? kSlotInt : kSlotFloat, v->ints + offset,
              static_cast<int64_t>(v->elementCount) - offset};
    default: return run;
  }
}

ScriptSlot runSlot(const ElementRun& run, int32_t i) {
  const int size = run.type == kSlotByte ? 1 : 4;
  return {run.type, static_cast<char*>(run.base) + static_cast<int64_t>(i) * size};
}

// Stores value into a variable by its type (setMemoryi and setMemoryf).
void setMemory(ScriptVariable* v, int32_t offset, int32_t nb, int32_t intValue, float floatValue,
               bool isFloat) {
  if (v == nullptr || nb < 1) return;
  if (v->type == kScriptInt || v->type == kScriptFloat) {
    // A scalar takes the value once, whatever the offset and count, provided nb is at least 1.
    const ScriptSlot slot = variableSlot(nullptr, v, false, 0, 0, 0);
    if (isFloat) {
      writeSlotFloat(slot, floatValue);
    } else {
      writeSlotInt(slot, intValue);
    }
    return;
  }
  if (v->type != kScriptIntArray && v->type != kScriptFloatArray && v->type != kScriptString) {
    return;
  }
  const StepRange steps = stepsInside(offset, nb, indexedStorage(v));
  for (int64_t i = steps.first; i < steps.end; ++i) {
    const ScriptSlot slot = elementSlot(v, offset, i);
    if (isFloat) {
      writeSlotFloat(slot, floatValue);
    } else {
      writeSlotInt(slot, intValue);
    }
  }
}

}  // namespace

// The -1 that getPtr gives for an unknown name goes to localVariable and comes back null, which
// setMemory and elementRun treat as nothing to do.
ScriptVariable* referencedVariable(int32_t reference) {
  if (reference >= kGlobalReference) return globalVariable(reference - kGlobalReference);
  return localVariable(reference);
}

int32_t getVariableIndex(ScriptVariable* arguments) {
  ScriptFunction* f = currentScriptFunction;
  return f != nullptr && arguments[0].text != nullptr ? f->findLocal(arguments[0].text) : -1;
}

// The index comes back without kGlobalReference added, as setgMemi and the other global built-ins
// take it; referencedVariable needs the value from getPtr instead.
int32_t getVariableGlobaleIndex(ScriptVariable* arguments) {
  if (arguments[0].text == nullptr) return -1;
  for (int i = 0; i < scriptEngine.globalCount; ++i) {
    const char* name = scriptEngine.globals[i].name;
    if (name != nullptr && strcmp(name, arguments[0].text) == 0) return i;
  }
  return -1;
}

// Locals are searched first, so a local hides a global of the same name.
int32_t getPtr(ScriptVariable* arguments) {
  const int32_t local = getVariableIndex(arguments);
  if (local >= 0) return local;
  const int32_t global = getVariableGlobaleIndex(arguments);
  return global >= 0 ? global + kGlobalReference : -1;
}

// The script's order is variable, offset, value, count, so arguments 3 and 2 change places in the
// call.
int32_t setMemi(ScriptVariable* a) {
  return fillArray(localVariable(a[0].intValue), kScriptIntArray, a[1].intValue, a[3].intValue,
                   a[2].intValue, 0.0f);
}

int32_t setMemf(ScriptVariable* a) {
  return fillArray(localVariable(a[0].intValue), kScriptFloatArray, a[1].intValue, a[3].intValue,
                   0, a[2].floatValue);
}

int32_t setgMemi(ScriptVariable* a) {
  return fillArray(globalVariable(a[0].intValue), kScriptIntArray, a[1].intValue, a[3].intValue,
                   a[2].intValue, 0.0f);
}

int32_t setgMemf(ScriptVariable* a) {
  return fillArray(globalVariable(a[0].intValue), kScriptFloatArray, a[1].intValue, a[3].intValue,
                   0, a[2].floatValue);
}

// Target variable and offset come first, then source variable and offset, then the count.
int32_t copyMemi(ScriptVariable* a) {
  return copyArray(localVariable(a[0].intValue), a[1].intValue, localVariable(a[2].intValue),
                   a[3].intValue, a[4].intValue, kScriptIntArray);
}

int32_t copyMemf(ScriptVariable* a) {
  return copyArray(localVariable(a[0].intValue), a[1].intValue, localVariable(a[2].intValue),
                   a[3].intValue, a[4].intValue, kScriptFloatArray);
}

int32_t copygMemi(ScriptVariable* a) {
  return copyArray(globalVariable(a[0].intValue), a[1].intValue, globalVariable(a[2].intValue),
                   a[3].intValue, a[4].intValue, kScriptIntArray);
}

int32_t copygMemf(ScriptVariable* a) {
  return copyArray(globalVariable(a[0].intValue), a[1].intValue, globalVariable(a[2].intValue),
                   a[3].intValue, a[4].intValue, kScriptFloatArray);
}

// The reference may be local or global and the variable a scalar, an array or a string, where
// setMemi takes only local integer arrays.
int32_t setMemoryi(ScriptVariable* a) {
  setMemory(referencedVariable(a[0].intValue), a[1].intValue, a[3].intValue, a[2].intValue,
            static_cast<float>(a[2].intValue), false);
  return 0;
}

int32_t setMemoryf(ScriptVariable* a) {
  setMemory(referencedVariable(a[0].intValue), a[1].intValue, a[3].intValue,
            truncateToInt(a[2].floatValue), a[2].floatValue, true);
  return 0;
}

int32_t copyMemory(ScriptVariable* a) {
  const ElementRun to = elementRun(referencedVariable(a[0].intValue), a[1].intValue);
  const ElementRun from = elementRun(referencedVariable(a[2].intValue), a[3].intValue);
  if (to.type == kSlotNone || from.type == kSlotNone) return 0;
  // The requested count and both runs bound the loop, so the shortest wins: 10 asked from a 4-byte
  // string into an array with 6 elements left copies 4.
  for (int32_t i = 0; i < a[4].intValue && i < to.count && i < from.count; ++i) {
    const ScriptSlot source = runSlot(from, i);
    const ScriptSlot target = runSlot(to, i);
    // The source's type picks how the value is read, and the target slot carries its own type to
    // the writer. A byte 0xFF is passed on as -1.
    if (source.type == kSlotByte) {
      // Bytes widen with their sign.
      writeSlotInt(target, static_cast<int8_t>(*static_cast<uint8_t*>(source.at)));
    } else if (source.type == kSlotInt) {
      writeSlotInt(target, readSlotInt(source));
    } else {
      writeSlotFloat(target, readSlotFloat(source));
    }
  }
  return 0;
}

}  // namespace kro
