#include "foundation/tokenizer.h"

#include <cstdio>
#include <cstring>

namespace kro {

char tokenBuffer[kTokenBufferSize];
float floatQuadBuffer[4];

namespace {

// Copies text[from, to) into tokenBuffer, cut to the buffer's room, and moves
// *pos past the delimiter at text[to] (or onto the end). The position is taken
// first because text may be tokenBuffer itself: a caller may tokenize the
// previous token.
char* storeToken(const char* text, int from, int to, int* pos) {
  *pos = text[to] == '\0' ? to : to + 1;
  int length = to - from;
  if (length > kTokenBufferSize - 1) length = kTokenBufferSize - 1;
  std::memmove(tokenBuffer, text + from, static_cast<size_t>(length));
  tokenBuffer[length] = '\0';
  return tokenBuffer;
}

bool isWordBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

char* nextWord(const char* text, int* pos) {
  int at = *pos;
  if (text[at] == '\0') return nullptr;
  while (isWordBlank(text[at])) ++at;
  const int start = at;
  while (text[at] != '\0' && !isWordBlank(text[at])) ++at;
  return storeToken(text, start, at, pos);
}

char* nextUntilChar(const char* text, int* pos, char c) {
  const int start = *pos;
  if (text[start] == '\0') return nullptr;
  int at = start;
  while (text[at] != '\0' && text[at] != c) ++at;
  return storeToken(text, start, at, pos);
}

char* nextUntilSemicolon(const char* text, int* pos) { return nextUntilChar(text, pos, ';'); }

char* nextLine(const char* text, int* pos) { return nextUntilChar(text, pos, '\n'); }

float* parseFloat4(const char* text) {
  for (float& value : floatQuadBuffer) value = 0.0f;
  int pos = 0;
  for (float& value : floatQuadBuffer) {
    const char* const field = nextUntilChar(text, &pos, ',');
    if (field == nullptr) break;
    std::sscanf(field, "%f", &value);
  }
  return floatQuadBuffer;
}

}  // namespace kro
