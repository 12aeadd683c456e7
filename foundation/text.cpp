/*
 * Scans and edits zero-terminated strings with plain byte loops and no allocation. The substring
 * search retries the prefix test at each position, and both bracket extractors share one
 * depth-counting scan that writes into a single static buffer. That buffer may be passed back in
 * to peel nested brackets, but each extraction replaces the previous content.
 */
#include "foundation/text.h"

#include <cstdio>
#include <cstring>

namespace kro {

char bracketBuffer[kBracketBufferSize];

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char* enclosedContent(const char* text, char open, char close) {
  const char* const start = std::strchr(text, open);
  if (start == nullptr) return nullptr;
  int depth = 1;
  const char* end = start + 1;
  for (; *end != '\0'; ++end) {
    if (*end == open) ++depth;
    // Depth falls only on a closing character: "a(b(c)d)e" goes 1, 2, 1, 0 and yields "b(c)d".
    if (*end == close && --depth == 0) break;
  }
  if (*end == '\0') return nullptr;
  size_t length = static_cast<size_t>(end - start - 1);
  if (length > kBracketBufferSize - 1) length = kBracketBufferSize - 1;
  // memmove: the text may be bracketBuffer itself, from an enclosing call.
  std::memmove(bracketBuffer, start + 1, length);
  bracketBuffer[length] = '\0';
  return bracketBuffer;
}

}  // namespace

char* copyString(char* dst, int dstSize, const char* src) {
  // src must not overlap dst, which snprintf leaves undefined; a dstSize of zero or below writes
  // nothing.
  if (dstSize > 0) std::snprintf(dst, static_cast<size_t>(dstSize), "%s", src);
  return dst;
}

bool isAllDigits(const char* text) {
  for (; *text != '\0'; ++text) {
    if (!isDigit(*text)) return false;
  }
  return true;
}

void toUpperCase(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

int scanThreeFloats(const char* text, float* x, float* y, float* z) {
  while (*text != '\0' && !isDigit(*text)) ++text;
  if (*text == '\0') return 0;
  // Reading stops at the first value that fails: "1 x" returns 1 and leaves y and z unwritten.
  return std::sscanf(text, "%f %f %f", x, y, z);
}

void removeBlanks(char* text) {
  int kept = 0;
  // kept never runs ahead of from, so compacting in place overwrites no unread character.
  for (const char* from = text; *from != '\0' && kept < kMaxBlanklessLength; ++from) {
    if (!isBlank(*from)) text[kept++] = *from;
  }
  text[kept] = '\0';
}

int startsWith(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++prefix, ++text) {
    if (*text != *prefix) return 0;
  }
  return 1;
}

bool matchesAt(const char* text, const char* word) { return startsWith(text, word) != 0; }

int findChar(const char* text, char c) {
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

int containsText(const char* text, const char* word) {
  const size_t textLength = std::strlen(text);
  const size_t wordLength = std::strlen(word);
  // Without this test the unsigned difference below would wrap round to a huge loop bound.
  if (wordLength > textLength) return 0;
  for (size_t i = 0; i <= textLength - wordLength; ++i) {
    if (matchesAt(text + i, word)) return 1;
  }
  return 0;
}

int bracketsBalanced(const char* text) {
  int parentheses = 0;
  int brackets = 0;
  for (; *text != '\0'; ++text) {
    if (*text == '(') ++parentheses;
    if (*text == ')') --parentheses;
    if (*text == '[') ++brackets;
    if (*text == ']') --brackets;
  }
  return parentheses == 0 && brackets == 0 ? 1 : 0;
}

char* parenthesisContent(const char* text) { return enclosedContent(text, '(', ')'); }

char* bracketContent(const char* text) { return enclosedContent(text, '[', ']'); }

}  // namespace kro
