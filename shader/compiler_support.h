// Small helpers shared by the expression compiler, the built-in functions and
// the statement compiler.
#pragma once

namespace kro {

// Room of an expression and of its working copies: 1023 characters.
constexpr int kExpressionSize = 1024;
// Argument texts of built-in functions with two or more arguments are limited
// to one scratch text; longer ones are refused.
constexpr int kMaxArgumentLength = 63;

// A copy of name in a scratch text.
const char* copyName(const char* name);
// "r%d" of temp, or "r%d.x" in scalar form, in a scratch text.
const char* tempName(int temp, bool scalar);

}  // namespace kro
