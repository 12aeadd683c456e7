// ScriptTextStream: reading the script source.
#include "script/text_stream.h"

#include <cstdlib>
#include <cstring>

namespace kro {

// One pass counts the line feeds to size the allocation and a second one copies. For a, line feed,
// b the 3 source bytes become 4, so length is 5 with the terminator while sourceLength stays 3.
// When the allocation fails the stream is left in mode 0.
bool ScriptTextStream::openText(const char* text) {
  release();
  const size_t source = strlen(text);
  size_t converted = source;
  for (size_t i = 0; i < source; ++i) {
    if (text[i] == '\n') ++converted;
  }
  buffer = static_cast<char*>(malloc(converted + 2));
  if (buffer == nullptr) return false;
  size_t out = 0;
  for (size_t i = 0; i < source; ++i) {
    if (text[i] == '\n') buffer[out++] = '\r';
    buffer[out++] = text[i];
  }
  buffer[out] = '\0';
  // This byte stands at index length, outside the readable range, so a peek with the cursor at the
  // end still lands inside the allocation.
  buffer[out + 1] = '\n';
  mode = 2;
  length = static_cast<int32_t>(out + 1);
  cursor = 0;
  markCursor = 0;
  sourceLength = static_cast<int32_t>(source);
  return true;
}

void ScriptTextStream::release() {
  if (mode == 1 && file != nullptr) fclose(file);
  free(buffer);
  file = nullptr;
  buffer = nullptr;
  mode = 0;
  cursor = length = markCursor = sourceLength = line = markLine = 0;
}

bool ScriptTextStream::atEnd() const {
  if (mode == 2) return cursor >= length;
  if (mode == 1) return file == nullptr || feof(file) != 0;
  return true;
}

void ScriptTextStream::mark() {
  markCursor = cursor;
  markLine = line;
}

void ScriptTextStream::rewind() {
  cursor = markCursor;
  line = markLine;
}

void ScriptTextStream::pass() {
  if (buffer[cursor] == '\r') ++line;
  ++cursor;
}

void ScriptTextStream::skipTo(char c) {
  if (mode != 2) return;
  while (!atEnd() && peek() != c) pass();
}

char ScriptTextStream::readChar() {
  if (mode != 2 || atEnd()) return '\0';
  const char c = peek();
  pass();
  return c;
}

// Returns 0 when c2 ended the piece and 1 when c1 or the end of the text did. A call that starts
// at the end gives 0 and leaves destination unwritten. Text beyond capacity - 1 is passed over but
// not stored, and the stop character is consumed.
int ScriptTextStream::readUntil(char c1, char c2, char* destination, int capacity) {
  if (mode != 2 || atEnd()) return 0;
  int count = 0;
  while (!atEnd() && peek() != c1 && peek() != c2) {
    if (count < capacity - 1) destination[count++] = peek();
    pass();
  }
  destination[count] = '\0';
  if (atEnd()) return 1;
  const char stop = peek();
  pass();
  return stop == c2 && stop != c1 ? 0 : 1;
}

// False means that c2 came before c1, with the cursor left on c2. That case and a text that ends
// before c1 both leave destination unwritten.
bool ScriptTextStream::readBetween(char c1, char c2, char* destination, int capacity) {
  if (mode != 2 || atEnd()) return true;
  while (!atEnd() && peek() != c1 && peek() != c2) pass();
  if (atEnd()) return true;
  if (peek() == c2) return false;
  ++cursor;  // past c1
  int count = 0;
  while (!atEnd() && peek() != c2) {
    if (count < capacity - 1) destination[count++] = peek();
    ++cursor;
  }
  destination[count] = '\0';
  if (!atEnd()) ++cursor;
  return true;
}

void ScriptTextStream::readLine(char* destination, int capacity) {
  if (mode == 1) {
    destination[0] = '\0';
    if (file != nullptr && fgets(destination, capacity, file) != nullptr) {
      size_t n = strlen(destination);
      while (n > 0 && (destination[n - 1] == '\r' || destination[n - 1] == '\n')) {
        destination[--n] = '\0';
      }
    }
    ++line;
    return;
  }
  int count = 0;
  while (!atEnd() && peek() != '\r') {
    if (count < capacity - 1) destination[count++] = peek();
    ++cursor;
  }
  destination[count] = '\0';
  if (!atEnd()) ++cursor;  // the carriage return, counted by the line read
  while (!atEnd() && peek() == '\n') ++cursor;
  ++line;
}

// The mark set here is the place endsWithSemicolon, skipParenthesisedGroup and skipToElse rewind
// to. Terminators and line ends inside parentheses are copied as ordinary text, so
// for(i=0;i<9;i++) stays in one piece. A closing terminator is stored, a closing line end is not.
void ScriptTextStream::readStatement(char terminator, char* destination, int capacity) {
  mark();
  int count = 0;
  int depth = 0;
  while (!atEnd()) {
    const char c = peek();
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if ((c == terminator || c == '\n' || c == '\r') && depth < 1) {
      pass();
      if (c == terminator && count < capacity) destination[count++] = c;
      break;
    }
    if (count < capacity) destination[count++] = c;
    pass();
  }
  if (count >= capacity) count = capacity - 1;
  destination[count] = '\0';
}

// The first semicolon or opening brace outside parentheses decides. The cursor ends at the mark,
// not where it stood before the call.
bool ScriptTextStream::endsWithSemicolon() {
  rewind();
  int depth = 0;
  bool semicolon = false;
  while (!atEnd()) {
    const char c = readChar();
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth < 1 && (c == ';' || c == '{')) {
      semicolon = c == ';';
      break;
    }
  }
  rewind();
  return semicolon;
}

void ScriptTextStream::skipParenthesisedGroup() {
  rewind();
  while (!atEnd() && readChar() != '(') {
  }
  // The opening parenthesis is already consumed. With (a(b)) the depth goes 1, 2, 1, 0 and the
  // cursor stops after the last one.
  int depth = 1;
  while (!atEnd() && depth > 0) {
    const char c = readChar();
    if (c == '(') ++depth;
    if (c == ')') --depth;
  }
}

// A window of the last four bytes slides along from the mark, and the cursor stops right after the
// match.
void ScriptTextStream::skipToElse() {
  rewind();
  char last[4] = {0, 0, 0, 0};
  while (!atEnd()) {
    last[0] = last[1];
    last[1] = last[2];
    last[2] = last[3];
    last[3] = readChar();
    if (memcmp(last, "else", 4) == 0) return;
  }
}

}  // namespace kro
