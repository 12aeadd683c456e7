// Routing tests of the script parser: declarations, function headers,
// assignments and for headers.
#pragma once

namespace kro {

struct ScriptFunction;

// True when text holds "float", "int", "vector", "matrix", "char *" or "char*".
bool isDeclaration(const char* text);
// True when text holds "()" and one of the words void, int, float preceded by
// the start, a space or a tab and followed by a space or a tab.
bool isFunctionHeader(const char* text);
// -1 without a ';'; else the index (6 to 10) in "", "==", "<=", ">=", "<", ">",
// "++", "--", "+=", "-=", "=" of the first of "++" .. "=" that text holds, -1
// when it holds none.
int assignmentOperator(const char* text);
// The same on text with the contents of double-quoted strings left out.
int assignmentOperatorOutsideQuotes(const char* text);
// The operator table above.
const char* assignmentOperatorText(int index);
// Malloc'd copy of the blank-free text before the assignment operator.
char* leftOfAssignment(const char* text);
// Malloc'd copy of the text after the first '=', '<' or '>' (and a second '='
// behind it), ended at the first ';'.
char* rightOfAssignment(const char* text);
// Splits a blank-free for header "v=init;cond;step" into its parts (each of
// 256 bytes); false when it is blank, lacks '=' or either ';', or its step is
// neither "++" nor "--".
bool parseForHeader(const char* text, char* variable, char* initial, char* condition,
                    char* step);

// "struct type name[n];" inside a body: a struct local of function.
void parseLocalStructVariable(ScriptFunction* function, const char* line);

}  // namespace kro
