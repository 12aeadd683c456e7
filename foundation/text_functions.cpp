// Three small text tests shared by the script compiler and the shader translator.
#include "foundation/text_functions.h"

#include <cstring>

namespace kro {

bool hasSubstring(const char* text, const char* sub) {
  const size_t subLength = strlen(sub);
  for (const char* at = text; *at != '\0'; ++at) {
    // strncmp stops at the end of text, so a tail shorter than sub simply compares unequal.
    if (strncmp(at, sub, subLength) == 0) return true;
  }
  return false;
}

bool isParenthesisedGroup(const char* text) {
  if (text[0] != '(') return false;
  const size_t length = strlen(text);
  if (length < 2) return true;
  int depth = 1;
  for (size_t i = 1; i < length; ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')') --depth;
    // "(a)(b)" reaches depth 0 at index 2 of 5 and fails.
    if (depth == 0 && i != length - 1) return false;
  }
  return true;
}

void copySubstring(const char* text, int start, int count, char* out) {
  if (count <= 0) {
    out[0] = '\0';
    return;
  }
  // memcpy ignores terminators, so count bytes from start must be readable and out must not
  // overlap them.
  memcpy(out, text + start, static_cast<size_t>(count));
  out[count] = '\0';
}

}  // namespace kro
