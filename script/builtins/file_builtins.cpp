// Raw byte files for scripts: 16 slots handed out in order, never reused.
// Names are relative to the working directory and may not leave it: no
// ".." component and no link is followed on the way.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/file_bytes.h"
#include "script/builtins/confined_names.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/language_builtins.h"

namespace kro {

namespace {

constexpr int kFileSlots = 16;

FILE* fileSlots[kFileSlots];
int32_t slotsHandedOut = 0;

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

FILE* openBelowWorkingDirectory(const char* name, bool forWriting) {
  if (!isConfinedName(name)) return nullptr;
  // Each folder on the way is opened from the one before it, and the file from
  // the last, all without following a link: no link, dangling or not, can
  // lead the open (or the file a write creates) out of the working directory.
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const char* part = name;
  for (const char* slash = std::strchr(part, '/'); folder >= 0 && slash != nullptr; slash = std::strchr(part, '/')) {
    const std::string step(part, static_cast<size_t>(slash - part));
    part = slash + 1;
    if (step.empty() || step == ".") continue;
    const int next = openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(folder);
    folder = next;
  }
  if (folder < 0) return nullptr;
  // A file read must be a regular one: a pipe put in its place would hold the script up.
  const int fd = forWriting ? openat(folder, part, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666)
                            : openRegularFileAt(folder, part, O_NOFOLLOW, nullptr);
  close(folder);
  if (fd < 0) return nullptr;
  FILE* const file = fdopen(fd, forWriting ? "wb" : "rb");
  if (file == nullptr) close(fd);
  return file;
}

int32_t fileOpen(ScriptVariable* arguments) {
  const int32_t slot = slotsHandedOut;
  if (slotsHandedOut < INT_MAX) ++slotsHandedOut;
  const int32_t rw = arguments[1].intValue;
  const char* mode = rw == scriptHostInts[kHostWrite]  ? "wb"
                     : rw == scriptHostInts[kHostRead] ? "rb"
                                                       : nullptr;
  if (mode == nullptr || slot >= kFileSlots) return slot;
  fileSlots[slot] = openBelowWorkingDirectory(arguments[0].text, mode[0] == 'w');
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
