// Text utilities on 8-bit, zero-terminated texts: prefix and substring tests,
// character search, blank removal, case folding, bracket matching and the
// float scanner of INIT values. The shader translator is their main user.
// parenthesisContent and bracketContent return bracketBuffer, which the next
// call of either overwrites; nothing here is reentrant (main thread only).
#pragma once

namespace kro {

// Room of the shared bracket buffer: a content holds at most 4095 characters.
constexpr int kBracketBufferSize = 4096;
extern char bracketBuffer[kBracketBufferSize];

// Longest text removeBlanks leaves.
constexpr int kMaxBlanklessLength = 1023;

// Copies src into dst, cut to fit dstSize bytes including the terminating
// zero; returns dst.
char* copyString(char* dst, int dstSize, const char* src);
template <int N>
char* copyString(char (&dst)[N], const char* src) {
  return copyString(dst, N, src);
}

// True when every character is '0'..'9'; true for an empty text.
bool isAllDigits(const char* text);
// In place: 'a'..'z' become 'A'..'Z'.
void toUpperCase(char* text);
// Skips to the first decimal digit, then reads "%f %f %f"; a sign or point in
// front of the first number is skipped with the keywords ("LIGHT TOP 1 0.5
// 0.2" gives 1, 0.5, 0.2). Returns how many values were stored, 0 for a text
// without a digit.
int scanThreeFloats(const char* text, float* x, float* y, float* z);
// In place: removes spaces, tabs, line feeds and carriage returns; at most
// kMaxBlanklessLength characters remain.
void removeBlanks(char* text);

// 1 when text begins with prefix (1 for an empty prefix), else 0; a text
// shorter than the prefix differs at its terminating zero.
int startsWith(const char* text, const char* prefix);
// The same test as a bool: the first strlen(word) characters of text equal
// word. Compared in place, so the word may have any length.
bool matchesAt(const char* text, const char* word);
// Index of the first byte c in text; -1 when there is none.
int findChar(const char* text, char c);
// 1 when word occurs at some position of text, else 0; an empty word is found
// in any text, the empty one included.
int containsText(const char* text, const char* word);

// 1 when '(' and ')' occur equally often and so do '[' and ']'; order is not
// checked, so ")(" is balanced.
int bracketsBalanced(const char* text);
// The text strictly between the first '(' and its matching ')', in
// bracketBuffer (cut to 4095 characters); null when there is no '(' or it
// never closes.
char* parenthesisContent(const char* text);
// The same for '[' and ']'.
char* bracketContent(const char* text);

}  // namespace kro
