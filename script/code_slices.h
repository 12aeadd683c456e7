// Slice functions over code strings: a slice is (text, start, length) and
// every position they report is an absolute index into text.
#pragma once

#include <cstdint>

#include "foundation/math/float_to_int.h"

namespace kro {

// Bit 0: the slice is one group in parentheses; bits 1 to 7: '+', '-', '*',
// '/', '%', '^', '|' occur anywhere in it.
int classifyCodeExpression(const char* text, int start, int length);
// Bit 0: one group in parentheses; bit 1: '|' occurs; bit 2: '&' occurs.
int classifyCodeCondition(const char* text, int start, int length);
// Narrows the slice to the inside of every pair of parentheses that encloses
// all of it, as the code-string evaluations do by recursing: ((1)) is 1.
void stripCodeGroups(const char* text, int* start, int* length);
// Absolute position of the first c in the slice, -1 if none.
int findCodeChar(const char* text, int start, int length, char c);
// True when the text at position begins with word and the slice holds it.
bool codeStartsWith(const char* text, int position, int end, const char* word);
// The slice's bytes as decimal digits (no sign; wraps on overflow).
int32_t parseCodeInt(const char* text, int start, int length);
// Digits before and after one '.' over ten to the number of digits after it;
// NaN for an empty slice.
double parseCodeDecimal(const char* text, int start, int length);
// 1 when the slice holds as many ')' as '(' (an empty slice: 1).
int isBalancedCode(const char* text, int start, int length);
// Absolute position of the first comparison letter 'a' to 'f', -1 if none.
int findComparisonCode(const char* text, int start, int length);
// The absolute position of the ')' matching the '(' at open, or -1 when it
// does not close inside the slice ending at end.
int matchingCodeParen(const char* text, int open, int end);

// First '+' or '-' from start whose text since start is balanced; -1 if none.
int findCodeTerm(const char* text, int start, int end);
// First of operators from start whose text since start is balanced; -1 if none.
int findCodeOperator(const char* text, int start, int end, const char* operators);

// The additive rule shared by the int, float and vector evaluations of code
// strings: the slice has its first balanced '-' at sign; its terms are
// subtracted from left to right, and a later '+' adds everything after it.
template <typename T, typename Eval, typename Subtract, typename Add>
T evalSubtractionChain(const char* text, int start, int sign, int end, Eval eval,
                       Subtract subtract, Add add) {
  T value = eval(start, sign - start);
  for (int segment = sign + 1;;) {
    const int at = findCodeTerm(text, segment, end);
    if (at < 0) return subtract(value, eval(segment, end - segment));
    value = subtract(value, eval(segment, at - segment));
    if (text[at] == '+') return add(value, eval(at + 1, end - at - 1));
    segment = at + 1;
  }
}

// acos 'z', cos 'Z', sqrt 'Y', asin 'w', sin 'W', abs 'U' of x; 0 for any
// other letter.
float scriptMathFunction(char letter, float x);
bool isScriptMathLetter(char c);

// Below this magnitude every int is a float, and so is the int one step away.
constexpr int32_t kExactFloatInts = 1 << 24;

// Two's-complement int arithmetic of the interpreter.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSubtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMultiply(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// What an int division by zero gives: the code-string and the tree
// evaluations answer differently, and scripts rely on each value.
constexpr int32_t kCodeDivisionByZero = 99999999;
constexpr int32_t kTreeDivisionByZero = 999999;

// a / b and a % b for b != 0: INT_MIN / -1 gives INT_MIN, INT_MIN % -1 gives 0.
inline int32_t safeDivide(int32_t a, int32_t b) { return b == -1 ? wrapSubtract(0, a) : a / b; }
inline int32_t safeRemainder(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

}  // namespace kro
