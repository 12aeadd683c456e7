// Helpers of the code-string translator that its tests reach directly.
#pragma once

namespace kro {

// Index of the first of operators whose left and right parts both hold as many
// '(' as ')' and as many '[' as ']'; -1 when none.
int findBalancedSplit(const char* text, const char* operators);
// In place: every 'c' literal becomes its decimal code.
void characterLiteralsToNumbers(char* text);
// 'b' "==", 'c' "<=", 'd' ">=", 'e' "<", 'f' ">", otherwise 'a'.
char comparisonOperator(const char* text);
// 0 memset, 1 memcpy, 2 free, -1 otherwise.
int intrinsicNumber(const char* name);

}  // namespace kro
