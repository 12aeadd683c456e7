// The translator's scratch strings.
#include "script/scratch_strings.h"

#include <cstring>

namespace kro {

// Hands out fixed 128-byte buffers for building strings without heap calls, scanning the marks
// from the start for a free one. No single string is given back; the marks are cleared all
// together, and earlier pointers may then be handed out again. Nothing here clears the overflow
// flag, and while it is set joins and copies return empty strings.
bool scratchOverflow = false;

namespace {

char pool[kScratchStringCount][kScratchStringSize];
bool inUse[kScratchStringCount];
char spare[kScratchStringSize];

}  // namespace

void resetScratchStrings() { memset(inUse, 0, sizeof(inUse)); }

char* takeScratchString() {
  for (int i = 0; i < kScratchStringCount; ++i) {
    if (!inUse[i]) {
      inUse[i] = true;
      pool[i][0] = '\0';
      return pool[i];
    }
  }
  scratchOverflow = true;
  spare[0] = '\0';
  return spare;
}

char* takeScratchStringRecycling() {
  for (int i = 0; i < kScratchStringCount; ++i) {
    if (!inUse[i]) {
      inUse[i] = true;
      pool[i][0] = '\0';
      return pool[i];
    }
  }
  // Strings taken earlier lose their marks here, so their holders may see them overwritten.
  resetScratchStrings();
  inUse[0] = true;
  pool[0][0] = '\0';
  return pool[0];
}

char* joinScratch(const char* a, const char* b, const char* c) {
  char* const out = takeScratchString();
  if (scratchOverflow) return out;
  const size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  // One byte is kept for the terminator: lengths 60, 60 and 7 fit as 127, but 128 does not.
  if (la + lb + lc >= static_cast<size_t>(kScratchStringSize)) {
    scratchOverflow = true;
    return out;
  }
  memcpy(out, a, la);
  memcpy(out + la, b, lb);
  memcpy(out + la + lb, c, lc);
  out[la + lb + lc] = '\0';
  return out;
}

char* copyScratch(const char* text, int count) {
  char* const out = takeScratchString();
  if (scratchOverflow) return out;
  const size_t length = count >= 0 ? strnlen(text, static_cast<size_t>(count)) : strlen(text);
  if (length >= static_cast<size_t>(kScratchStringSize)) {
    scratchOverflow = true;
    return out;
  }
  memcpy(out, text, length);
  out[length] = '\0';
  return out;
}

}  // namespace kro
