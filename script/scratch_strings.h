// The pool of 1,024 scratch strings of 128 bytes in which the translator
// builds intermediate code strings. A string that would not fit, or a pool
// with no free string, sets scratchOverflow; the translator then drops the
// statement with a compile message instead of running a cut code string.
#pragma once

namespace kro {

constexpr int kScratchStringCount = 1024;
constexpr int kScratchStringSize = 128;

extern bool scratchOverflow;

// Clears every in-use mark (the pool itself is static).
void resetScratchStrings();
// The first free string, marked in use; when none is free, a spare buffer and
// scratchOverflow set.
char* takeScratchString();
// As takeScratchString, but a full pool is cleared and its first string taken.
char* takeScratchStringRecycling();
// A new scratch string holding a followed by b (and c when given).
char* joinScratch(const char* a, const char* b, const char* c = "");
// A new scratch string holding text (at most count bytes of it when count >= 0).
char* copyScratch(const char* text, int count = -1);

}  // namespace kro
