// ScriptTextStream: the script compiler's cursor over its source text. It hands
// out lines, statements and delimited pieces and counts source lines (one per
// carriage return passed, one per line read) for the compile messages.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kro {

struct ScriptTextStream {
  int32_t mode = 0;  // 1 a C stdio file, 2 a memory buffer, 0 not open
  FILE* file = nullptr;
  char* buffer = nullptr;  // mode 2: owned by the stream
  int32_t cursor = 0;
  int32_t length = 0;
  int32_t markCursor = 0;
  int32_t sourceLength = 0;
  int32_t line = 0;
  int32_t markLine = 0;

  ScriptTextStream() = default;
  ScriptTextStream(const ScriptTextStream&) = delete;
  ScriptTextStream& operator=(const ScriptTextStream&) = delete;
  ~ScriptTextStream() { release(); }

  // Mode 2 over a copy of text in which every line feed becomes carriage
  // return and line feed; the terminating NUL is readable. False when the copy
  // cannot be allocated.
  bool openText(const char* text);
  void release();

  bool atEnd() const;
  void mark();
  void rewind();
  void skipTo(char c);
  char readChar();
  int readUntil(char c1, char c2, char* destination, int capacity);
  bool readBetween(char c1, char c2, char* destination, int capacity);
  void readLine(char* destination, int capacity);
  void readStatement(char terminator, char* destination, int capacity);
  bool endsWithSemicolon();
  void skipParenthesisedGroup();
  void skipToElse();

 private:
  char peek() const { return buffer[cursor]; }
  void pass();  // reads the byte at the cursor, counting a carriage return
};

}  // namespace kro
