// Text functions of the script compiler and translators: blank removal,
// quote-aware searches, delimited extraction and operator location. Results
// marked "static" live in a buffer that the next call of the same function
// overwrites; callers copy what they keep. Main thread only.
#pragma once

namespace kro {

// Room of every static result buffer; results are cut to fit.
constexpr int kScriptTextResultSize = 1024;

// In place: deletes spaces, tabs, line feeds and carriage returns outside
// double quotes; each '"' toggles inside/outside.
void removeBlanksOutsideQuotes(char* text);
// In place: deletes line feeds and carriage returns, tabs become spaces.
void flattenLine(char* text);
// In place: deletes line feeds only.
void removeLineFeeds(char* text);
// True for an empty text or one of spaces, tabs and line feeds only.
bool isBlankText(const char* text);
bool hasOpenBrace(const char* text);
bool hasCloseBrace(const char* text);
// Index of the first occurrence of part, -1 when none or for an empty text.
int findSubstring(const char* text, const char* part);
// As hasSubstring, but only positions outside double quotes are tried.
bool hasSubstringOutsideQuotes(const char* text, const char* part);
// Static: the bytes between the first '(' and its matching ')'; null when there
// is no '(' or it never closes. Two copies with separate buffers.
const char* textInParens(const char* text);
const char* argumentText(const char* text);
// Static: the same for '[' and ']'.
const char* textInBrackets(const char* text);
// Static: the bytes between the first '"' and the next (or the end); null
// without a '"'. Two copies with separate buffers.
const char* textInQuotes(const char* text);
const char* quotedText(const char* text);
// Static: from *position up to the next separator or the end; moves *position
// past it. Null when *position is at the end.
const char* nextField(const char* text, int* position, char separator);
// Static: three floats, cleared, then up to three comma-separated "%f" fields.
const float* parseVectorText(const char* text);
// Index where the word before the last c begins: from the last c backwards to
// just after a blank, '*' or '='. -1 when the text holds no c.
int nameStart(const char* text, char c);
// Index just after the last blank (the length when the text ends with one).
int lastWordStart(const char* text);
// Malloc'd 256-byte copy (cut to fit); the caller frees it.
char* copyText256(const char* text);
// Copy of text without what lies between double quotes (the quotes remain);
// destination holds size bytes.
void blankQuotedText(const char* text, char* destination, int size);
// Index of the first c at parenthesis depth 0, -1 when none.
int findTopLevelChar(const char* text, char c);
// The same, and outside double quotes.
int findTopLevelCharOutsideQuotes(const char* text, char c);
// Index of the ']' closing the '[' at index, -1 when it never closes.
int matchingBracket(const char* text, int index);
// Positions of the first index bracket and of the member '.' (see the
// compiler's operand forms); -1 for each that is absent.
void splitIndexAndMember(const char* text, int* indexPosition, int* memberPosition);
// True when every byte is a digit or '.'; true for an empty text.
bool isNumberText(const char* text);

}  // namespace kro
