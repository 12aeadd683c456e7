// Numbers inside code strings. The translator writes a variable, member,
// constant or method number as one byte biased by 128, so that it never reads
// as a letter, digit or operator of the code around it; a function position
// takes two such bytes, the high digit first, in base 127.
#pragma once

#include <cstdint>

namespace kro {

constexpr int kCodeIndexBias = 128;
constexpr int kCodeFunctionBase = 127;

inline char codeIndexByte(int index) { return static_cast<char>(index + kCodeIndexBias); }

// A byte that holds no number: the member selector of an unknown field.
constexpr char kCodeNoIndex = 127;

// The number a code byte holds; -1 for a byte below the bias, which no
// translation writes where a number belongs.
inline int codeIndex(char byte) {
  const int value = static_cast<uint8_t>(byte);
  return value >= kCodeIndexBias ? value - kCodeIndexBias : -1;
}

// The function position of the two bytes after an "F"; -1 when either is not
// a number byte.
inline int codeFunctionPosition(char high, char low) {
  const int h = codeIndex(high);
  const int l = codeIndex(low);
  return h < 0 || l < 0 ? -1 : h * kCodeFunctionBase + l;
}

}  // namespace kro
