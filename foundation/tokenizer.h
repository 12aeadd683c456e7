// The tokenizer: hands out words, lines and delimited fields of a text one at
// a time from a position the caller keeps, and reads comma-separated float
// quadruples. Every token lands in tokenBuffer, which the next call of any of
// these routines overwrites: copy a token before asking for the next when it
// must live longer. Not reentrant; main thread only.
#pragma once

namespace kro {

// Room of the shared token buffer: a token holds at most 1023 characters; a
// longer field is cut there and the position still moves past all of it.
constexpr int kTokenBufferSize = 1024;
extern char tokenBuffer[kTokenBufferSize];
extern float floatQuadBuffer[4];

// The next word: line feeds, spaces and tabs at *pos are skipped (carriage
// returns are not), then the run up to the next space, tab, line feed or end
// is returned and *pos moves past its delimiter. Blanks alone up to the end
// give one empty word; null (pos unchanged) once *pos is at the end.
char* nextWord(const char* text, int* pos);
// The field from *pos up to the next ';' (not included); *pos moves past the
// ';', or to the end. Nothing is trimmed; a ';' at *pos gives an empty field.
// Null (pos unchanged) once *pos is at the end.
char* nextUntilSemicolon(const char* text, int* pos);
// The same up to a line feed; a carriage return before it stays in the line.
char* nextLine(const char* text, int* pos);
// The same up to the byte c.
char* nextUntilChar(const char* text, int* pos, char c);
// Up to four ','-separated numbers read with "%f" into floatQuadBuffer; a
// missing or unreadable number stays 0. Returns floatQuadBuffer.
float* parseFloat4(const char* text);

}  // namespace kro
