// Three small text tests shared by the script compiler and the shader
// description translator; they live here, below both.
#pragma once

namespace kro {

// True when sub occurs at some position of text. An empty text never holds
// anything, not even an empty sub; a non-empty text always holds an empty sub.
bool hasSubstring(const char* text, const char* sub);

// True when text is one group in parentheses: it begins with '(' and that
// parenthesis closes at the last character, or never closes at all. A text
// shorter than two characters that begins with '(' counts as a group.
bool isParenthesisedGroup(const char* text);

// Copies count characters from text + start into out and ends out with a zero
// at out[count]. The caller provides count + 1 bytes of room; a count of zero
// or below leaves out empty.
void copySubstring(const char* text, int start, int count, char* out);

}  // namespace kro
