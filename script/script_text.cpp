// Text functions of the script compiler and translators.
#include "script/script_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text_functions.h"
#include "script/script_records.h"

namespace kro {

namespace {

// Cuts and searches script text: blanks and line ends are removed in place, delimited parts are
// copied out, and names, brackets and operators are located by index. The private helpers write
// into a buffer passed by the public function, and each extraction function has its own static
// one, so results of two different functions can be held together. The exception is
// parseVectorText, which also overwrites the last result of nextField.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Copies count bytes of text from start into buffer, cut to the buffer.
const char* copyResult(char* buffer, const char* text, int start, int count) {
  // One byte of the buffer is kept for the terminator, so at most 1023 bytes of text come through.
  if (count > kScriptTextResultSize - 1) count = kScriptTextResultSize - 1;
  copySubstring(text, start, count, buffer);
  return buffer;
}

// The bytes between the first open and its matching close, into buffer.
const char* enclosedText(const char* text, char open, char close, char* buffer) {
  const char* first = strchr(text, open);
  if (first == nullptr) return nullptr;
  // The first open is counted already. In "f(a(b)c)" the inner pair takes depth to 2 and back to
  // 1, and the last ')' brings it to 0, giving "a(b)c".
  int depth = 1;
  for (const char* at = first + 1; *at != '\0'; ++at) {
    if (*at == open) ++depth;
    if (*at == close && --depth == 0) {
      return copyResult(buffer, first + 1, 0, static_cast<int>(at - first - 1));
    }
  }
  return nullptr;
}

const char* quotedPart(const char* text, char* buffer) {
  const char* first = strchr(text, '"');
  if (first == nullptr) return nullptr;
  const char* second = strchr(first + 1, '"');
  const int count = second != nullptr ? static_cast<int>(second - first - 1)
                                      : static_cast<int>(strlen(first + 1));
  return copyResult(buffer, first + 1, 0, count);
}

// The depth changes before the comparison, so a searched ')' is found where its group closes,
// while an opening '(' in balanced text already counts as depth 1 and is passed over. For ',' in
// "f(a,b),c" the result is 6, as the comma at 3 lies at depth 1.
int findTopLevel(const char* text, char c, bool skipQuotes) {
  int depth = 0;
  bool quoted = false;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == '(') ++depth;
    if (text[i] == ')') --depth;
    if (text[i] == c && depth == 0 && !(skipQuotes && quoted)) return i;
  }
  return -1;
}

}  // namespace

void removeBlanksOutsideQuotes(char* text) {
  bool quoted = false;
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in == '"') quoted = !quoted;
    if (!quoted && isBlank(*in)) continue;
    *out++ = *in;
  }
  *out = '\0';
}

void flattenLine(char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in == '\n' || *in == '\r') continue;
    *out++ = *in == '\t' ? ' ' : *in;
  }
  *out = '\0';
}

void removeLineFeeds(char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in != '\n') *out++ = *in;
  }
  *out = '\0';
}

bool isBlankText(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n') return false;
  }
  return true;
}

bool hasOpenBrace(const char* text) { return strchr(text, '{') != nullptr; }
bool hasCloseBrace(const char* text) { return strchr(text, '}') != nullptr; }

int findSubstring(const char* text, const char* part) {
  // An empty text gives -1 even for an empty part, which strstr would find at 0.
  if (text[0] == '\0') return -1;
  const char* found = strstr(text, part);
  return found != nullptr ? static_cast<int>(found - text) : -1;
}

bool hasSubstringOutsideQuotes(const char* text, const char* part) {
  const size_t partLength = strlen(part);
  bool quoted = false;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '"') quoted = !quoted;
    if (!quoted && strncmp(at, part, partLength) == 0) return true;
  }
  return false;
}

const char* textInParens(const char* text) {
  static char buffer[kScriptTextResultSize];
  return enclosedText(text, '(', ')', buffer);
}

const char* argumentText(const char* text) {
  static char buffer[kScriptTextResultSize];
  return enclosedText(text, '(', ')', buffer);
}

const char* textInBrackets(const char* text) {
  static char buffer[kScriptTextResultSize];
  return enclosedText(text, '[', ']', buffer);
}

const char* textInQuotes(const char* text) {
  static char buffer[kScriptTextResultSize];
  return quotedPart(text, buffer);
}

const char* quotedText(const char* text) {
  static char buffer[kScriptTextResultSize];
  return quotedPart(text, buffer);
}

const char* nextField(const char* text, int* position, char separator) {
  static char buffer[kScriptTextResultSize];
  const int start = *position;
  // Two separators in a row give an empty field, but one at the very end gives no further field:
  // "a,,b" yields "a", "" and "b", while "a," yields "a" and then null.
  if (text[start] == '\0') return nullptr;
  int end = start;
  while (text[end] != '\0' && text[end] != separator) ++end;
  *position = text[end] == separator ? end + 1 : end;
  return copyResult(buffer, text, start, end - start);
}

const float* parseVectorText(const char* text) {
  static float values[3];
  values[0] = values[1] = values[2] = 0.0f;
  int position = 0;
  for (int i = 0; i < 3; ++i) {
    const char* field = nextField(text, &position, ',');
    if (field == nullptr) break;
    // A field that holds no number leaves the 0 set above, so "1,,3" gives 1, 0, 3.
    sscanf(field, "%f", &values[i]);
  }
  return values;
}

int nameStart(const char* text, char c) {
  const char* last = strrchr(text, c);
  if (last == nullptr) return -1;
  int i = static_cast<int>(last - text);
  // For "case 12:" the last ':' is at 7 and the walk stops at 5, just after the blank.
  while (i > 0 && text[i - 1] != ' ' && text[i - 1] != '\t' && text[i - 1] != '*' &&
         text[i - 1] != '=') {
    --i;
  }
  return i;
}

int lastWordStart(const char* text) {
  int start = 0;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] == ' ' || text[i] == '\t') start = i + 1;
  }
  return start;
}

char* copyText256(const char* text) {
  char* copy = static_cast<char*>(malloc(kScriptTextSize));
  if (copy != nullptr) snprintf(copy, kScriptTextSize, "%s", text);
  return copy;
}

void blankQuotedText(const char* text, char* destination, int size) {
  bool quoted = false;
  int out = 0;
  // size must be at least 1: the loop leaves one byte for the terminator, which is written even
  // when nothing was copied.
  for (const char* in = text; *in != '\0' && out < size - 1; ++in) {
    if (*in == '"') quoted = !quoted;
    if (quoted && *in != '"') continue;
    destination[out++] = *in;
  }
  destination[out] = '\0';
}

int findTopLevelChar(const char* text, char c) { return findTopLevel(text, c, false); }

int findTopLevelCharOutsideQuotes(const char* text, char c) {
  return findTopLevel(text, c, true);
}

int matchingBracket(const char* text, int index) {
  // index must be the position of the '[' itself, which takes the depth to 1. For "a[b[1]]" from
  // 1, the ']' at 5 closes the inner pair and the one at 6 is returned.
  int depth = 0;
  for (int i = index; text[i] != '\0'; ++i) {
    if (text[i] == '[') ++depth;
    if (text[i] == ']' && --depth == 0) return i;
  }
  return -1;
}

void splitIndexAndMember(const char* text, int* indexPosition, int* memberPosition) {
  const char* bracket = strchr(text, '[');
  const char* dot = strchr(text, '.');
  *indexPosition = bracket != nullptr ? static_cast<int>(bracket - text) : -1;
  *memberPosition = -1;
  if (dot == nullptr) return;
  if (bracket == nullptr) {
    *memberPosition = static_cast<int>(dot - text);
    return;
  }
  // A '.' inside the brackets belongs to the index expression, so the member is looked for after
  // the matching ']': "t[p.x].y" gives 1 and 6, not 3.
  const int close = matchingBracket(text, *indexPosition);
  if (close < 0) return;
  const char* after = strchr(text + close, '.');
  if (after != nullptr) *memberPosition = static_cast<int>(after - text);
}

bool isNumberText(const char* text) {
  for (; *text != '\0'; ++text) {
    // Signs are not accepted and dots are not counted, so "-1" is no number here while "1.2.3" is.
    if ((*text < '0' || *text > '9') && *text != '.') return false;
  }
  return true;
}

}  // namespace kro
