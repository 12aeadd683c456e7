// Routing tests of the script parser.
#include "script/parser_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/script_records.h"
#include "script/script_text.h"

namespace kro {

namespace {

// Sorts script lines by searching their text for words and operators, and cuts assignments and for
// headers into their parts. The tests work on raw substrings, without tokens. An assignment is
// first recognised by its operator index into this table, then split by leftOfAssignment() and
// rightOfAssignment(), whose results the caller must free.
const char* const kOperators[11] = {"", "==", "<=", ">=", "<", ">", "++", "--", "+=", "-=", "="};

// Text past kScriptTextSize - 1 characters is cut off; null means the allocation failed.
char* copyRange(const char* text, size_t count) {
  if (count > kScriptTextSize - 1) count = kScriptTextSize - 1;
  char* copy = static_cast<char*>(malloc(count + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text, count);
  copy[count] = '\0';
  return copy;
}

bool isWordAt(const char* text, const char* at, const char* word) {
  const size_t n = strlen(word);
  if (strncmp(at, word, n) != 0) return false;
  const bool before = at == text || at[-1] == ' ' || at[-1] == '\t';
  return before && (at[n] == ' ' || at[n] == '\t');
}

}  // namespace

bool isDeclaration(const char* text) {
  static const char* const kWords[] = {"float", "int", "vector", "matrix", "char *", "char*"};
  for (const char* word : kWords) {
    if (strstr(text, word) != nullptr) return true;
  }
  return false;
}

bool isFunctionHeader(const char* text) {
  if (strstr(text, "()") == nullptr) return false;
  static const char* const kWords[] = {"void", "int", "float"};
  for (const char* word : kWords) {
    // Tries each occurrence, since an early one may sit inside a longer word, as "int" does in
    // "print".
    for (const char* at = strstr(text, word); at != nullptr; at = strstr(at + 1, word)) {
      if (isWordAt(text, at, word)) return true;
    }
  }
  return false;
}

int assignmentOperator(const char* text) {
  if (strchr(text, ';') == nullptr) return -1;
  // Table order decides, not position in the text: "x+=1;" holds both "+=" and "=", and gives 8
  // because "=" is tried last.
  for (int i = 6; i <= 10; ++i) {
    if (strstr(text, kOperators[i]) != nullptr) return i;
  }
  return -1;
}

// Keeps operators and semicolons inside a string from counting: s="a+=b"; gives 10, not 8.
int assignmentOperatorOutsideQuotes(const char* text) {
  char outside[1024];
  blankQuotedText(text, outside, sizeof(outside));
  return assignmentOperator(outside);
}

const char* assignmentOperatorText(int index) {
  return index >= 0 && index < 11 ? kOperators[index] : "";
}

char* leftOfAssignment(const char* text) {
  size_t i = 0;
  for (; text[i] != '\0'; ++i) {
    const char c = text[i];
    const char n = text[i + 1];
    if (c == '=' || c == '<' || c == '>') break;
    // A lone '+' or '-' belongs to the target, so "a[i+1]=2;" gives "a[i+1]".
    if (c == '+' && (n == '=' || n == '+')) break;
    if (c == '-' && (n == '=' || n == '-')) break;
  }
  return copyRange(text, i);
}

char* rightOfAssignment(const char* text) {
  const char* at = strpbrk(text, "=<>");
  // Returns an allocated empty text, so the caller frees it like any other result; "i++;" ends
  // here.
  if (at == nullptr) return copyRange("", 0);
  ++at;
  if (*at == '=') ++at;
  const char* end = strchr(at, ';');
  return copyRange(at, end != nullptr ? static_cast<size_t>(end - at) : strlen(at));
}

// "i=0;i<10;i++" gives "i", "0", "i<10" and "++". Every check comes before the first write, so a
// false return leaves all four buffers untouched.
bool parseForHeader(const char* text, char* variable, char* initial, char* condition,
                    char* step) {
  if (isBlankText(text)) return false;
  const char* equals = strchr(text, '=');
  if (equals == nullptr) return false;
  const char* first = strchr(equals, ';');
  if (first == nullptr) return false;
  const char* second = strchr(first + 1, ';');
  if (second == nullptr) return false;
  if (strstr(text, "--") != nullptr) {
    snprintf(step, kScriptTextSize, "--");
  } else if (strstr(text, "++") != nullptr) {
    snprintf(step, kScriptTextSize, "++");
  } else {
    return false;
  }
  snprintf(variable, kScriptTextSize, "%.*s", static_cast<int>(equals - text), text);
  snprintf(initial, kScriptTextSize, "%.*s", static_cast<int>(first - equals - 1), equals + 1);
  snprintf(condition, kScriptTextSize, "%.*s", static_cast<int>(second - first - 1), first + 1);
  return true;
}

}  // namespace kro
