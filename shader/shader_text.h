// Short work texts of the shader translator: the ring of 64-character scratch
// texts that one statement's compilation draws from, and the small routines
// that take operand and expression texts apart.
#pragma once

#include <cstdint>

namespace kro {

constexpr int kScratchTextSize = 64;
constexpr int kScratchTextCount = 1024;

// The next text of the ring, emptied. When the ring is used up a spare text is
// handed out again and again, so a caller never writes outside the ring.
char* takeScratchText();
// Rewinds the ring; done before every statement.
void resetScratchTexts();
// How many texts of the ring are still free.
int scratchTextsLeft();

// "%s", "-%s" or "1-%s" of text for modifier 0, 1 or 2, in a scratch text.
char* operandText(const char* text, int modifier);
// After one leading "-" or "1-", true when the text holds none of + - * / | ( ^.
bool isSimpleOperand(const char* text);
// Splits text at its first '-' or '+' (position 0 included) whose two sides
// have balanced brackets: 1 for '-', 2 for '+', 0 when there is none. The
// halves go to left and right, each of size bytes.
int splitAdditive(const char* text, char* left, char* right, int size);
// Cuts text at every ',' into at most maxCount scratch texts; missing pieces
// are empty texts.
void splitCommaList(const char* text, char** out, int maxCount);
// The value of an array index written in decimal digits, or -1 when it has
// more than 18 digits after its leading zeros (no array has such an element,
// and 18 digits leave room in 64 bits for the row arithmetic done on them).
int64_t readIndex(const char* digits);
// The opening of an indexed constant reference (mode 1): "M[" with the index
// in brackets, or "M[A0.x+" with 0 when the index is not a number. False when
// the index is a number too long to read (readIndex).
bool beginIndexedReference(const char* name, char* out, int outSize, int64_t* index);

}  // namespace kro
