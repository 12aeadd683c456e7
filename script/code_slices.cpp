// Slice functions over code strings and the interpreter's integer arithmetic.
#include "script/code_slices.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace kro {

// Scans code strings from left to right without changing them, and answers with bit sets, absolute
// positions or numbers. The group test behind bit 0 rests on matchingCodeParen;
// classifyCodeCondition and stripCodeGroups take that bit from classifyCodeExpression. Splitting
// at operators goes through findCodeOperator, with findCodeTerm as its '+' and '-' case. No state
// is kept between calls, and slices must lie inside the text, since the scans do not stop at a
// terminator.
int matchingCodeParen(const char* text, int open, int end) {
  int depth = 0;
  for (int i = open; i < end; ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return -1;
}

int classifyCodeExpression(const char* text, int start, int length) {
  int bits = 0;
  const int end = start + length;
  // The first parenthesis must close at the very end: "(a)+(b)" starts and ends with parentheses,
  // but its first group closes at index 2, so bit 0 stays clear.
  if (length > 0 && text[start] == '(' && matchingCodeParen(text, start, end) == end - 1) bits |= 1;
  for (int i = start; i < end; ++i) {
    switch (text[i]) {
      case '+': bits |= 2; break;
      case '-': bits |= 4; break;
      case '*': bits |= 8; break;
      case '/': bits |= 16; break;
      case '%': bits |= 32; break;
      case '^': bits |= 64; break;
      case '|': bits |= 128; break;
      default: break;
    }
  }
  return bits;
}

int classifyCodeCondition(const char* text, int start, int length) {
  int bits = classifyCodeExpression(text, start, length) & 1;
  for (int i = start; i < start + length; ++i) {
    if (text[i] == '|') bits |= 2;
    if (text[i] == '&') bits |= 4;
  }
  return bits;
}

void stripCodeGroups(const char* text, int* start, int* length) {
  while (*length > 0 && (classifyCodeExpression(text, *start, *length) & 1)) {
    // Each round drops one character on both sides: "((1))" goes from start 0, length 5 to start
    // 2, length 1. "()" becomes empty, which ends the loop.
    ++*start;
    *length -= 2;
  }
}

int findCodeChar(const char* text, int start, int length, char c) {
  for (int i = start; i < start + length; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

bool codeStartsWith(const char* text, int position, int end, const char* word) {
  const int n = static_cast<int>(strlen(word));
  // The length test keeps a word from matching when it runs past end, even if the text goes on
  // with it.
  return position + n <= end && strncmp(text + position, word, static_cast<size_t>(n)) == 0;
}

int32_t parseCodeInt(const char* text, int start, int length) {
  uint32_t value = 0;
  for (int i = start; i < start + length; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return static_cast<int32_t>(value);
}

double parseCodeDecimal(const char* text, int start, int length) {
  if (length <= 0) return NAN;
  uint64_t numerator = 0;
  int decimals = 0;
  bool afterPoint = false;
  for (int i = start; i < start + length; ++i) {
    if (text[i] == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    numerator = numerator * 10u + static_cast<uint64_t>(static_cast<int64_t>(text[i] - '0'));
    if (afterPoint) ++decimals;
  }
  // "12.5" gives numerator 125 and one decimal, so 125 / 10.
  return static_cast<double>(numerator) / pow(10.0, decimals);
}

int isBalancedCode(const char* text, int start, int length) {
  int open = 0, close = 0;
  for (int i = start; i < start + length; ++i) {
    open += text[i] == '(';
    close += text[i] == ')';
  }
  return open == close ? 1 : 0;
}

int findComparisonCode(const char* text, int start, int length) {
  for (int i = start; i < start + length; ++i) {
    if (text[i] >= 'a' && text[i] <= 'f') return i;
  }
  return -1;
}

int findCodeTerm(const char* text, int start, int end) {
  return findCodeOperator(text, start, end, "+-");
}

int findCodeOperator(const char* text, int start, int end, const char* operators) {
  // Balance of the text since start, counted as the scan goes.
  int open = 0, close = 0;
  for (int i = start; i < end; ++i) {
    const char c = text[i];
    // strchr would also match the terminator, hence the '\0' test. In "(1+2)-3" from start 0 the
    // '+' is passed over with one group open, and the '-' at 5 is returned once both counts are 1.
    if (c != '\0' && open == close && strchr(operators, c) != nullptr) return i;
    open += c == '(';
    close += c == ')';
  }
  return -1;
}

float scriptMathFunction(char letter, float x) {
  switch (letter) {
    case 'U': return fabsf(x);
    case 'W': return sinf(x);
    case 'Z': return cosf(x);
    case 'Y': return sqrtf(x);
    case 'w': return asinf(x);
    case 'z': return acosf(x);
    default: return 0.0f;
  }
}

bool isScriptMathLetter(char c) {
  switch (c) {
    case 'z': case 'Z': case 'Y': case 'w': case 'W': case 'U': return true;
    default: return false;
  }
}

}  // namespace kro
