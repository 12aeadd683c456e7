// Raw byte files for scripts: 16 slots handed out in order, never reused.
// Names are relative to the working directory and may not leave it.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/builtins/host_variables.h"
#include "script/builtins/language_builtins.h"

namespace kro {

namespace {

constexpr int kFileSlots = 16;

FILE* fileSlots[kFileSlots];
int32_t slotsHandedOut = 0;

// The canonical form of path, or an empty string when it cannot be resolved.
std::string resolved(const char* path) {
  char buffer[PATH_MAX];
  return realpath(path, buffer) != nullptr ? std::string(buffer) : std::string();
}

bool isInside(const std::string& path, const std::string& directory) {
  if (path.empty() || directory.empty()) return false;
  if (path == directory) return true;
  const std::string prefix = directory == "/" ? directory : directory + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

FILE* slotFile(int32_t slot) {
  return slot >= 0 && slot < kFileSlots ? fileSlots[slot] : nullptr;
}

void putWord(uint8_t* bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
}

uint32_t getWord(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The 4-byte words of a variable that fileRead and fileWrite move: nb
// elements of an array from offset, or a scalar's value; null when out of range.
uint32_t* variableWords(ScriptVariable* v, int32_t offset, int32_t nb, int32_t* count) {
  *count = 0;
  if (v == nullptr) return nullptr;
  if (v->type == kScriptInt || v->type == kScriptFloat) {
    *count = 1;
    return v->type == kScriptInt ? reinterpret_cast<uint32_t*>(&v->intValue)
                                 : reinterpret_cast<uint32_t*>(&v->floatValue);
  }
  if ((v->type != kScriptIntArray && v->type != kScriptFloatArray) || v->ints == nullptr ||
      nb < 1 || offset < 0 || offset > v->elementCount - nb) {
    return nullptr;
  }
  *count = nb;
  return reinterpret_cast<uint32_t*>(v->ints + offset);
}

}  // namespace

bool isWorkingDirectoryName(const char* name, bool forWriting) {
  if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
  // No ".." component, whichever separator the script used.
  for (const char* at = name; *at != '\0';) {
    const char* end = at;
    while (*end != '\0' && *end != '/' && *end != '\\') ++end;
    if (end - at == 2 && at[0] == '.' && at[1] == '.') return false;
    at = *end != '\0' ? end + 1 : end;
  }
  const std::string directory = resolved(".");
  std::string target = resolved(name);
  if (target.empty() && forWriting) {
    // A new file: its folder must lie inside.
    const std::string path(name);
    const size_t slash = path.find_last_of('/');
    target = resolved(slash == std::string::npos ? "." : path.substr(0, slash).c_str());
  }
  return isInside(target, directory);
}

int32_t fileOpen(ScriptVariable* arguments) {
  const int32_t slot = slotsHandedOut;
  if (slotsHandedOut < INT_MAX) ++slotsHandedOut;
  const int32_t rw = arguments[1].intValue;
  const char* mode = rw == scriptHostInts[kHostWrite]  ? "wb"
                     : rw == scriptHostInts[kHostRead] ? "rb"
                                                       : nullptr;
  if (mode == nullptr || slot >= kFileSlots) return slot;
  if (!isWorkingDirectoryName(arguments[0].text, mode[0] == 'w')) return slot;
  fileSlots[slot] = fopen(arguments[0].text, mode);
  return slot;
}

int32_t fileClose(ScriptVariable* arguments) {
  FILE* file = slotFile(arguments[0].intValue);
  if (file != nullptr) {
    fclose(file);
    fileSlots[arguments[0].intValue] = nullptr;
  }
  return 0;
}

int32_t fileRead(ScriptVariable* arguments) {
  FILE* file = slotFile(arguments[0].intValue);
  int32_t count = 0;
  uint32_t* words = variableWords(referencedVariable(arguments[1].intValue), arguments[2].intValue,
                                  arguments[3].intValue, &count);
  if (file == nullptr || words == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t bytes[4];
    if (fread(bytes, 1, 4, file) != 4) break;
    words[i] = getWord(bytes);
  }
  return 0;
}

int32_t fileWrite(ScriptVariable* arguments) {
  FILE* file = slotFile(arguments[0].intValue);
  ScriptVariable* v = referencedVariable(arguments[1].intValue);
  if (file == nullptr || v == nullptr) return 0;
  if (v->type == kScriptString) {
    if (v->text == nullptr) return 0;
    const size_t length = strnlen(v->text, static_cast<size_t>(v->textSize));
    // The terminating NUL goes too; a text that fills its buffer gets one.
    fwrite(v->text, 1, length, file);
    fputc(0, file);
    return 0;
  }
  int32_t count = 0;
  const uint32_t* words = variableWords(v, arguments[2].intValue, arguments[3].intValue, &count);
  for (int32_t i = 0; words != nullptr && i < count; ++i) {
    uint8_t bytes[4];
    putWord(bytes, words[i]);
    fwrite(bytes, 1, 4, file);
  }
  return 0;
}

}  // namespace kro
