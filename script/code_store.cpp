// Stores through l-value code strings, string allocation and the memory
// intrinsics memset, memcpy and free on character-string variables.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/code_operand.h"
#include "script/code_slices.h"
#include "script/script_records.h"
#include "script/variable_access.h"

namespace kro {

namespace {

// Writes values back into the variables that code strings name, and manages the heap buffers of
// string variables. storeFloat and storeInt resolve the code to a slot and write there, while
// storePointer hands a variable a whole buffer, such as the zeroed block evalMalloc returns with
// its size. runMemoryIntrinsic then fills, copies or frees such buffers. They share the text,
// textSize and ownsStorage fields: textSize bounds each fill and copy, and ownsStorage decides
// whether a buffer is freed.
ScriptSlot lvalueSlot(ScriptFunction* f, const char* code) {
  if (code == nullptr) return {kSlotNone, nullptr};
  return codeOperandSlot(f, parseCodeOperand(f, code, 0, static_cast<int>(strlen(code))));
}

// The string variable a part names ("G" or "V" and its number), or null.
ScriptVariable* stringVariable(ScriptFunction* f, const char* part) {
  if (part[0] != 'G' && part[0] != 'V') return nullptr;
  ScriptVariable* v = f->codeVariable(part[0], static_cast<uint8_t>(part[1]));
  return v != nullptr && v->type == kScriptString ? v : nullptr;
}

}  // namespace

void ScriptFunction::storeFloat(const char* code, float value) {
  writeSlotFloat(lvalueSlot(this, code), value);
}

void ScriptFunction::storeInt(const char* code, int32_t value) {
  writeSlotInt(lvalueSlot(this, code), value);
}

bool ScriptFunction::isStringVariable(const char* code) const {
  if (code == nullptr || (code[0] != 'G' && code[0] != 'V')) return false;
  const ScriptVariable* v = codeVariable(code[0], static_cast<uint8_t>(code[1]));
  return v != nullptr && v->type == kScriptString;
}

// Takes over pointer in either case: the variable owns it afterwards, or it is freed here when the
// code names no variable. The caller must not free it again.
void ScriptFunction::storePointer(const char* code, char* pointer, int32_t size) {
  ScriptVariable* v = code != nullptr && (code[0] == 'G' || code[0] == 'V')
                          ? codeVariable(code[0], static_cast<uint8_t>(code[1]))
                          : nullptr;
  if (v == nullptr) {
    free(pointer);
    return;
  }
  // The variable owns its buffer: argument binding copies texts, so nothing
  // else points at the one replaced here.
  if (v->ownsStorage && v->text != pointer) free(v->text);
  v->text = pointer;
  v->textSize = pointer != nullptr ? size : 0;
  v->ownsStorage = true;
}

char* ScriptFunction::evalMalloc(const char* text, int start, int length, int32_t* size) {
  *size = 0;
  if (!codeStartsWith(text, start, start + length, "malloc")) return nullptr;
  // "malloc" has six letters, so for "malloc(16)" evalInt gets the slice "(16)".
  const int32_t bytes = evalInt(text, start + 6, length - 6);
  // Tested while still signed, because a negative count would turn into a huge size_t.
  if (bytes <= 0 || bytes > kScriptMaxAllocation) return nullptr;
  char* block = static_cast<char*>(calloc(static_cast<size_t>(bytes), 1));
  if (block != nullptr) *size = bytes;
  return block;
}

int32_t ScriptFunction::runMemoryIntrinsic(int number, const char* argumentText) {
  char text[2 * kScriptTextSize];
  char* parts[16] = {};
  static char empty[1] = {'\0'};
  // Arguments that are not given stay an empty text, so the code below can read parts 0 to 2
  // without null tests.
  for (char*& part : parts) part = empty;
  snprintf(text, sizeof(text), "%s", argumentText != nullptr ? argumentText : "");
  char* close = strchr(text, ')');
  if (close != nullptr) *close = '\0';
  char* open = strchr(text, '(');
  if (open != nullptr && open[1] != '\0') {
    char* at = open + 1;
    int depth = 0;
    bool quoted = false;
    int count = 0;
    parts[count++] = at;
    for (; *at != '\0' && count < 16; ++at) {
      if (*at == '"') quoted = !quoted;
      if (*at == '(') ++depth;
      if (*at == ')') --depth;
      if (*at == ',' && depth == 0 && !quoted) {
        *at = '\0';
        parts[count++] = at + 1;
      }
    }
  }
  auto evalPart = [&](const char* part) {
    return evalInt(part, 0, static_cast<int>(strlen(part)));
  };
  ScriptVariable* target = stringVariable(this, parts[0]);
  if (target == nullptr) return 0;
  if (number == 0 && target->text != nullptr) {
    const int32_t value = evalPart(parts[1]);
    const int32_t count = evalPart(parts[2]);
    // A count outside 1 to textSize leaves the buffer untouched; it is not clipped.
    if (count > 0 && count <= target->textSize) {
      memset(target->text, value & 255, static_cast<size_t>(count));
    }
  } else if (number == 1) {
    ScriptVariable* source = stringVariable(this, parts[1]);
    if (source == nullptr || source->text == nullptr || target->text == nullptr) return 0;
    const int32_t count = evalPart(parts[2]);
    if (count > 0 && count <= target->textSize && count <= source->textSize) {
      // Source and target may be the same variable, which memcpy would not allow.
      memmove(target->text, source->text, static_cast<size_t>(count));
    }
  } else if (number == 2) {
    if (target->ownsStorage) free(target->text);
    // With pointer and size cleared, a later fill or copy finds no buffer, and a second free gets
    // null, which does nothing.
    target->text = nullptr;
    target->textSize = 0;
  }
  return 0;
}

}  // namespace kro
